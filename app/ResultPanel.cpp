#include "ResultPanel.h"

#include "CscanImage.h"
#include "Error.h"
#include "Texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

TResultPanel::TResultPanel(QWidget* parent)
    : QWidget(parent), DBGrid1(new QTableView), ConclusionBox(new QGroupBox), DBMemo1(new QPlainTextEdit),
      Model(new TResultsModel(this)) {
    setFixedWidth(PanelWidth);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(Model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->setVisible(true);
    DBGrid1->installEventFilter(this);
    const int widths[] = {34, 170, -1, 93, 51, 145};
    for (int c = 0; c < TResultsModel::ColumnCount; ++c)
        if (widths[c] > 0)
            DBGrid1->setColumnWidth(c, widths[c]);

    ConclusionBox->setObjectName("ConclusionBox");
    ConclusionBox->setFixedHeight(ConclusionHeight);
    DBMemo1->setObjectName("DBMemo1");
    auto* boxLayout = new QVBoxLayout(ConclusionBox);
    boxLayout->addWidget(DBMemo1);

    // Grid and conclusion in a column of the grid's width; the picture's column has its fixed
    // places and stays at the top as the panel grows.
    auto* left = new QWidget(this);
    left->setFixedWidth(GridWidth);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(DBGrid1, 1);
    leftLayout->addWidget(ConclusionBox);

    auto* right = new QWidget(this);
    right->setObjectName("CscanColumn");
    CscanImage = new TCscanImage(right);
    CscanImage->move(0, CscanTop);
    CaptXLabel = new QLabel(right);
    CaptXLabel->setObjectName("CaptXLabel");
    CaptXLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CaptXLabel->setGeometry(698 - CscanLeft, 0, 72, 13);
    CaptYLabel = new QLabel(right);
    CaptYLabel->setObjectName("CaptYLabel");
    CaptYLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    CaptYLabel->setGeometry(0, 330, 82, 13);
    right->setFixedSize(PanelWidth - CscanLeft, 343);
    connect(CscanImage, &TCscanImage::CaptionsChanged, this, [this](const QString& x, const QString& y) {
        CaptXLabel->setText(x);
        CaptYLabel->setText(y);
    });
    CaptXLabel->setText(CscanImage->View().CaptX());
    CaptYLabel->setText(CscanImage->View().CaptY());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(CscanLeft - GridWidth);
    layout->addWidget(left);
    layout->addWidget(right, 0, Qt::AlignTop);

    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex&) { ShowCurrentCscan(); });

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (Returning)
                    return;
                if (!Save()) {
                    // The conclusion the table refused stays in the box with its own row current,
                    // so it is neither lost nor put on another row.
                    int back = Model->RowOf(EditedSeq);
                    if (back >= 0 && back != current.row()) {
                        Returning = true;
                        DBGrid1->setCurrentIndex(Model->index(back, 0));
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
        LimitConclusion();
        Dirty = true;
    });
    ApplyTexts();
}

void TResultPanel::ApplyTexts() {
    ConclusionBox->setTitle(Tr("IDS_ConclusionBox"));
    Model->RetranslateHeaders();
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
    emit RowsChanged(RowCount());
}

void TResultPanel::Reload() {
    Save();
    Model->Load(Model->Table());
    SelectRow(RowCount() - 1);
    emit RowsChanged(RowCount());
}

void TResultPanel::ShowCurrentCscan() {
    const TResultRow* row = CurrentRow();
    // The grid's rows leave the cells out; they are read for the one row drawn.
    CscanImage->ShowCurrentCscan(row, row && row->Image.isEmpty() ? CurrentImage() : QByteArray());
    CscanTable = row ? Table() : nullptr;
    CscanSeq = row ? row->Seq : -1;
}

QImage TResultPanel::CurrentRowPicture() const {
    const TResultRow* row = CurrentRow();
    if (!row || CscanTable != Table() || CscanSeq != row->Seq)
        return {};
    return CscanImage->Picture();
}

void TResultPanel::SelectRow(int row) {
    if (row >= 0 && row < RowCount())
        DBGrid1->setCurrentIndex(Model->index(row, 0));
    ShowConclusion();
    emit CurrentRowChanged();
}

const TResultRow* TResultPanel::CurrentRow() const {
    QModelIndex current = DBGrid1->currentIndex();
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
    DBMemo1->setPlainText(row ? row->Conclusion : QString());
    Filling = false;
    EditedSeq = row ? row->Seq : -1;
    Dirty = false;
    DBMemo1->setReadOnly(!row || !Table() || !Table()->Writable());
}

void TResultPanel::LimitConclusion() {
    QString text = DBMemo1->toPlainText();
    if (text.size() <= TResultsTable::ConclusionSize)
        return;
    Filling = true;
    DBMemo1->setPlainText(text.left(TResultsTable::ConclusionSize));
    DBMemo1->moveCursor(QTextCursor::End);
    Filling = false;
}

bool TResultPanel::Save() {
    if (!Dirty || EditedSeq < 0 || !Table() || !Table()->Writable())
        return true;
    QString text = DBMemo1->toPlainText();
    try {
        Table()->SetConclusionBySeq(EditedSeq, text);
    } catch (const TKestaError& e) {
        // Still edited: the text stays in the box to be saved again or copied elsewhere.
        QMessageBox::critical(this, Tr("IDS_MainCaption"), MessageText(e.Message));
        return false;
    }
    Dirty = false;
    Model->SetConclusion(Model->RowOf(EditedSeq), TResultsTable::Cut(text, TResultsTable::ConclusionSize));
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
    emit RowsChanged(RowCount());
}

bool TResultPanel::eventFilter(QObject* watched, QEvent* event) {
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
