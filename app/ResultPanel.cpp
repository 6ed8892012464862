#include "ResultPanel.h"

#include "CscanImage.h"
#include "Error.h"
#include "ResultsFilterBar.h"
#include "Texts.h"

#include <QCheckBox>
#include <QDateTime>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A stored time (UTC) as the grid's dates read, in local time; the text as it is when damaged.
QString LocalTime(const QString& stored) {
    const QDateTime at = TResultsTable::StoredTime(stored);
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : stored;
}

} // namespace

TResultPanel::TResultPanel(QWidget* parent)
    : QWidget(parent), DBGrid1(new QTableView), ConclusionBox(new QGroupBox), DBMemo1(new QPlainTextEdit),
      Splitter(new QSplitter(Qt::Horizontal)), Model(new TResultsModel(this)),
      Sorted(new TResultsSortModel(Model, this)) {
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(Sorted);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected for their protocols; the current row stays the one shown.
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The table's order until a header is clicked.
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DBGrid1->setSortingEnabled(true);
    DBGrid1->verticalHeader()->setVisible(true);
    DBGrid1->installEventFilter(this);
    const int widths[] = {34, 170, -1, 93, 51, 145};
    for (int c = 0; c < TResultsModel::ColumnCount; ++c)
        if (widths[c] > 0)
            DBGrid1->setColumnWidth(c, widths[c]);

    ConclusionBox->setObjectName("ConclusionBox");
    ConclusionBox->setFixedHeight(ConclusionHeight);
    DBMemo1->setObjectName("DBMemo1");
    ConclusionInfo = new QLabel;
    ConclusionInfo->setObjectName("ConclusionInfo");
    ConclusionInfo->setWordWrap(true);
    ConclusionInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ConclusionInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ConclusionInfo->setFixedWidth(150);
    auto* boxLayout = new QHBoxLayout(ConclusionBox);
    boxLayout->addWidget(DBMemo1, 1);
    boxLayout->addWidget(ConclusionInfo);

    // Grid and conclusion in one column; the grid takes the height the box leaves.
    auto* left = new QWidget;
    left->setObjectName("GridColumn");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(DBGrid1, 1);
    leftLayout->addWidget(ConclusionBox);

    // The picture with the width caption above its right end and the height caption below its left.
    auto* right = new QWidget;
    right->setObjectName("CscanColumn");
    CscanImage = new TCscanImage(right);
    CaptXLabel = new QLabel(right);
    CaptXLabel->setObjectName("CaptXLabel");
    CaptXLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CaptXLabel->setFixedSize(72, 13);
    CaptYLabel = new QLabel(right);
    CaptYLabel->setObjectName("CaptYLabel");
    CaptYLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    CaptYLabel->setFixedSize(82, 13);
    // The captions follow the map as it scales: they are placed, not laid out.
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, CscanTop, 0, 0);
    rightLayout->addWidget(CscanImage, 1);
    CscanImage->installEventFilter(this);
    right->setMinimumWidth(PanelWidth - CscanLeft);
    connect(CscanImage, &TCscanImage::CaptionsChanged, this, [this](const QString& x, const QString& y) {
        CaptXLabel->setText(x);
        CaptYLabel->setText(y);
    });
    connect(CscanImage, &TCscanImage::PointerReadout, this, &TResultPanel::PointerReadout);
    CaptXLabel->setText(CscanImage->View().CaptX());
    CaptYLabel->setText(CscanImage->View().CaptY());
    CaptXLabel->raise();
    CaptYLabel->raise();

    // Both sides grow with the window, in the proportion the user left the splitter in.
    Splitter->setObjectName("ResultSplitter");
    Splitter->addWidget(left);
    Splitter->addWidget(right);
    Splitter->setChildrenCollapsible(false);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({GridWidth, PanelWidth - GridWidth});
    // The filter bar over the whole width: the picture column needs no room of its height.
    FilterBar = new TResultsFilterBar(this);
    connect(FilterBar, &TResultsFilterBar::FilterChanged, this, &TResultPanel::ApplyFilter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FilterBar);
    layout->addWidget(Splitter, 1);
    setTabOrder(FilterBar->NoConclusionCheck, DBGrid1);

    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex&) { ShowCurrentCscan(); });

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (Returning)
                    return;
                if (!Save()) {
                    // The conclusion the table refused stays in the box with its own row current,
                    // so it is neither lost nor put on another row.
                    QModelIndex back = ViewIndex(Model->RowOf(EditedSeq));
                    if (back.isValid() && back.row() != current.row()) {
                        Returning = true;
                        DBGrid1->setCurrentIndex(back);
                        Returning = false;
                    }
                    return;
                }
                ShowConclusion();
                emit CurrentRowChanged();
            });
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (Filling)
            return;
        Dirty = true;
    });
    ApplyTexts();
}

void TResultPanel::ApplyTexts() {
    ConclusionBox->setTitle(Tr("IDS_ConclusionBox"));
    ShowConclusionInfo();
    Model->RetranslateHeaders();
    FitHeaders();
}

void TResultPanel::FitHeaders() {
    // The set widths are the least; a title with the sort mark that needs more gets more.
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int c = 0; c < TResultsModel::ColumnCount; ++c)
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
}

void TResultPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QWidget::changeEvent(event);
}

void TResultPanel::hideEvent(QHideEvent* event) {
    Save();
    QWidget::hideEvent(event);
}

void TResultPanel::Bind(TResultsTable* table) {
    Save();
    Model->Load(table);
    CscanTable = nullptr;
    CscanSeq = -1;
    SelectRow(0);
    ShowCount();
    emit RowsChanged(RowCount());
    TellReplaced();
}

void TResultPanel::Reload() {
    Save();
    Model->Load(Model->Table());
    // The newest row, wherever the sort puts it.
    QModelIndex last = ViewIndex(Model->rowCount() - 1);
    SelectRow(last.isValid() ? last.row() : -1);
    ShowCount();
    emit RowsChanged(RowCount());
    TellReplaced();
}

void TResultPanel::TellReplaced() {
    if (!Table() || Watch.Empty())
        return;
    const std::vector<TReplacedConclusion> replaced = Watch.Check(Table()->Name(), Model->AllRows());
    if (replaced.empty())
        return;
    QStringList texts;
    for (const TReplacedConclusion& r : replaced)
        texts << TrFormat("IDS_ConclusionReplaced", {r.Number, r.Name, LocalTime(r.OursAt),
                                                     r.TheirsBy.isEmpty() ? QStringLiteral("?") : r.TheirsBy,
                                                     LocalTime(r.TheirsAt), r.Ours});
    // The user's own words are in the message, selectable, to be saved again or copied.
    QMessageBox box(QMessageBox::Warning, Tr("IDS_MainCaption"), texts.join("\n\n"), QMessageBox::Ok, this);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void TResultPanel::ApplyFilter(const TResultsFilter& filter) {
    // An edited conclusion the table refuses keeps its row: the rows stay as they are.
    if (!Save()) {
        FilterBar->ShowProblem(Tr("IDS_FilterNotApplied"));
        return;
    }
    Model->SetFilter(filter);
    if (!Table())
        return;
    Model->Load(Table());
    SelectRow(0);
    ShowCurrentCscan();
    ShowCount();
    emit RowsChanged(RowCount());
}

void TResultPanel::ShowCount() {
    if (!LoadError().Id.empty())
        FilterBar->ShowProblem(MessageText(LoadError()), true);
    else
        FilterBar->ShowCount(RowCount(), Model->TableRows());
}

TResultsSort TResultPanel::ShownOrder() const {
    static const char* const columns[TResultsModel::ColumnCount] = {"Number",    "Name",      "DeviceNumber",
                                                                    "ProbeName", "SliderNum", "DateTime"};
    const int column = Sorted->sortColumn();
    if (column < 0 || column >= TResultsModel::ColumnCount)
        return {};
    return {columns[column], Sorted->sortOrder() == Qt::DescendingOrder};
}

void TResultPanel::PlaceCaptions() {
    // Width caption right-aligned above the map's right end, height caption below its left end
    // (under the key).
    const TCscanPlot plot = CscanImage->Plot();
    const QPoint origin = CscanImage->pos();
    const int right = origin.x() + plot.Map().right() + 1;
    CaptXLabel->move(std::max(0, right - CaptXLabel->width()), 0);
    CaptYLabel->move(origin.x() + plot.Map().left(), origin.y() + plot.Key().bottom() + 1);
}

void TResultPanel::ShowCurrentCscan() {
    const TResultRow* row = CurrentRow();
    // The grid's rows leave the cells out; they are read for the one row drawn.
    CscanImage->ShowCurrentCscan(row, row && row->Image.isEmpty() ? CurrentImage() : QByteArray());
    PlaceCaptions();
    CscanTable = row ? Table() : nullptr;
    CscanSeq = row ? row->Seq : -1;
}

QImage TResultPanel::CurrentRowPicture() const {
    const TResultRow* row = CurrentRow();
    if (!row || CscanTable != Table() || CscanSeq != row->Seq)
        return {};
    return CscanImage->Picture();
}

QModelIndex TResultPanel::ViewIndex(int modelRow) const {
    return modelRow >= 0 ? Sorted->mapFromSource(Model->index(modelRow, 0)) : QModelIndex();
}

bool TResultPanel::SelectSeq(int64_t seq) {
    QModelIndex at = ViewIndex(Model->RowOf(seq));
    if (!at.isValid())
        return false;
    DBGrid1->setCurrentIndex(at);
    return true;
}

void TResultPanel::RestoreLayout(const QSettings& settings) {
    const QStringList values = settings.value("ResultsPage/Splitter").toStringList();
    QList<int> sizes;
    for (const QString& v : values) {
        bool ok = false;
        int size = v.trimmed().toInt(&ok);
        if (!ok || size <= 0)
            return;
        sizes << size;
    }
    if (sizes.size() == Splitter->count())
        Splitter->setSizes(sizes);
}

void TResultPanel::SaveLayout(QSettings& settings) const {
    QStringList values;
    for (int size : Splitter->sizes())
        values << QString::number(size);
    settings.setValue("ResultsPage/Splitter", values);
}

void TResultPanel::SelectRow(int row) {
    if (row >= 0 && row < RowCount())
        DBGrid1->setCurrentIndex(Sorted->index(row, 0));
    ShowConclusion();
    emit CurrentRowChanged();
}

std::vector<int64_t> TResultPanel::SelectedSeqs() const {
    QModelIndexList rows = DBGrid1->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int64_t> seqs;
    for (const QModelIndex& index : rows)
        if (const TResultRow* row = Model->Row(Sorted->mapToSource(index).row()))
            seqs.push_back(row->Seq);
    return seqs;
}

std::vector<int64_t> TResultPanel::ShownSeqs() const {
    std::vector<int64_t> seqs;
    for (int r = 0; r < Sorted->rowCount(); ++r)
        if (const TResultRow* row = Model->Row(Sorted->mapToSource(Sorted->index(r, 0)).row()))
            seqs.push_back(row->Seq);
    return seqs;
}

const TResultRow* TResultPanel::CurrentRow() const {
    QModelIndex current = Sorted->mapToSource(DBGrid1->currentIndex());
    return current.isValid() ? Model->Row(current.row()) : nullptr;
}

QByteArray TResultPanel::CurrentImage() const {
    const TResultRow* row = CurrentRow();
    if (!row || !Table())
        return {};
    try {
        return Table()->Image(row->Seq);
    } catch (const TKestaError&) {
        return {};
    }
}

void TResultPanel::ShowConclusion() {
    const TResultRow* row = CurrentRow();
    Filling = true;
    DBMemo1->setPlainText(row ? row->ConclusionText : QString());
    Filling = false;
    EditedSeq = row ? row->Seq : -1;
    Dirty = false;
    DBMemo1->setReadOnly(!row || !Table() || !Table()->Writable());
    ShowConclusionInfo();
}

void TResultPanel::ShowConclusionInfo() {
    const TResultRow* row = CurrentRow();
    QString text;
    QString tip;
    if (row && !row->ConclusionBy.isEmpty())
        text = TrFormat("IDS_ConclusionWriter", {row->ConclusionBy, LocalTime(row->ConclusionAt)});
    if (row && (!row->ReplacedAt.isEmpty() || !row->ReplacedText.isEmpty())) {
        text += (text.isEmpty() ? "" : "\n") +
                TrFormat("IDS_ConclusionReplacedNote",
                         {row->ReplacedBy.isEmpty() ? QStringLiteral("?") : row->ReplacedBy,
                          LocalTime(row->ReplacedAt)});
        tip = row->ReplacedText;
    }
    ConclusionInfo->setText(text);
    ConclusionInfo->setToolTip(tip);
}

bool TResultPanel::Save() {
    if (!Dirty || EditedSeq < 0 || !Table() || !Table()->Writable())
        return true;
    const int at = Model->RowOf(EditedSeq);
    const TResultRow* row = Model->Row(at);
    TConclusionWrite write;
    write.Text = DBMemo1->toPlainText();
    write.Writer = Writer ? Writer() : QString();
    // The revision the user read the conclusion at: a save over a newer one keeps it.
    write.Basis = row ? row->ConclusionRev : TConclusionWrite::AnyRevision;
    TConclusionSaved saved;
    try {
        if (!Table()->SetConclusionBySeq(EditedSeq, write, &saved)) {
            // Deleted elsewhere meanwhile: nowhere to keep the words but in front of the user,
            // who can copy them from the message; the panel then moves on.
            QMessageBox box(QMessageBox::Warning, Tr("IDS_MainCaption"),
                            TrFormat("IDS_ConclusionRowGone", {write.Text}), QMessageBox::Ok, this);
            box.setTextInteractionFlags(Qt::TextSelectableByMouse);
            box.exec();
            Dirty = false;
            return true;
        }
    } catch (const TKestaError& e) {
        // Still edited: the text stays in the box to be saved again or copied elsewhere.
        QMessageBox::critical(this, Tr("IDS_MainCaption"), MessageText(e.Message));
        return false;
    }
    Dirty = false;
    Watch.Saved(Table()->Name(), saved.Seq, saved.Rev, write.Text, saved.At);
    Model->SetConclusion(at, write.Text, saved);
    if (row && CurrentRow() && CurrentRow()->Seq == EditedSeq)
        ShowConclusionInfo();
    return true;
}

void TResultPanel::DeleteCurrentRow() {
    const TResultRow* row = CurrentRow();
    if (!row || !Table() || !Table()->Writable())
        return;
    int at = DBGrid1->currentIndex().row();
    if (QMessageBox::question(this, Tr("IDS_MainCaption"), TrFormat("IDS_DeleteResultRow", {row->Number}),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    Save();
    try {
        Table()->DeleteRowBySeq(row->Seq);
    } catch (const TKestaError& e) {
        QMessageBox::critical(this, Tr("IDS_MainCaption"), MessageText(e.Message));
    }
    Model->Load(Table());
    SelectRow(std::min(at, RowCount() - 1));
    // The picture showed the deleted row: it follows the row now current, or goes.
    ShowCurrentCscan();
    ShowCount();
    emit RowsChanged(RowCount());
}

bool TResultPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CscanImage && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceCaptions();
    // Moving through the rows with the keyboard shows the picture once the key is let go.
    if (watched == DBGrid1 && event->type() == QEvent::KeyRelease && Model->columnCount() > 0)
        ShowCurrentCscan();
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            DeleteCurrentRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
