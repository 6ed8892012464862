/*
 * Builds the dialog that compares the current row with earlier and later rows of the same name.
 * The constructor has the table visit every row whose name matches the current row's, ordered by
 * DateTime. It keeps all of them except the current row, fills the list, and puts the current
 * row's C-scan in slot 0 of the pair. Choosing a list row calls ShowOther, which reads only that
 * row's image into slot 1.
 */
#include "SameObjectDialog.h"

#include "CscanPair.h"
#include "Error.h"
#include "Texts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Caption(const char* id, const TResultRow& row) {
    // The caption id's placeholders receive the row's number, date and device, in that order.
    return TrFormat(id, {row.Number, row.DateTime, row.DeviceNumber});
}

} // namespace

TSameObjectDialog::TSameObjectDialog(TResultsTable& table, const TResultRow& current, QWidget* parent)
    : QDialog(parent), RowsList(new QTableWidget), NoneLabel(new QLabel), Pair(new TCscanPair), Table(table),
      Current(current) {
    setObjectName("SameObjectDialog");
    setWindowTitle(TrFormat("IDS_SameObjectTitle", {current.Name}));
    RowsList->setObjectName("SameObjectList");
    NoneLabel->setObjectName("SameObjectNone");

    // In the database, with the name bound: the table may hold years of rows.
    TResultsFilter sameName;
    sameName.SameName = current.Name;
    TResultsSort byDate;
    byDate.Column = QStringLiteral("DateTime");
    table.VisitRows(sameName, byDate, false, [this](const TResultRow& r) {
        // Rows with the current row's seq are dropped, so the list holds only other inspections
        // and can be empty.
        if (r.Seq != Current.Seq)
            Rows.push_back(r);
    });

    const QStringList headers = {Tr("IDS_ResColNumber"), Tr("IDS_ResColDate"), Tr("IDS_ResColDevice"),
                                 Tr("IDS_ResColProbe"), Tr("IDS_ResColSlider")};
    RowsList->setColumnCount(int(headers.size()));
    RowsList->setHorizontalHeaderLabels(headers);
    RowsList->setRowCount(int(Rows.size()));
    RowsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RowsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RowsList->setSelectionMode(QAbstractItemView::SingleSelection);
    RowsList->verticalHeader()->setVisible(false);
    RowsList->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < int(Rows.size()); ++i) {
        const TResultRow& r = Rows[size_t(i)];
        // The cells follow the order of the headers above, so both lists must change together.
        const QString cells[] = {r.Number, r.DateTime, r.DeviceNumber, r.ProbeName, r.SliderNum};
        for (int c = 0; c < int(headers.size()); ++c)
            RowsList->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    RowsList->resizeColumnsToContents();
    NoneLabel->setText(TrFormat("IDS_SameObjectNone", {current.Name}));
    NoneLabel->setVisible(Rows.empty());
    RowsList->setVisible(!Rows.empty());

    // Only a row that arrived without its image has it read from the table here. Otherwise the
    // array passed on is empty.
    QByteArray image = current.Image.isEmpty() ? table.Image(current.Seq) : QByteArray();
    Pair->Show(0, &Current, image, Caption("IDS_SameObjectCurrent", Current));
    // currentCellChanged passes the new row first, so the lambda gets the row index. It gets -1
    // when nothing is current.
    connect(RowsList, &QTableWidget::currentCellChanged, this, [this](int row) { ShowOther(row); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(RowsList);
    splitter->addWidget(Pair);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NoneLabel);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    resize(860, 640);
    if (!Rows.empty())
        RowsList->setCurrentCell(0, 0);
}

void TSameObjectDialog::ShowOther(int index) {
    if (index < 0 || index >= int(Rows.size())) {
        // An index outside the list empties slot 1.
        Pair->Show(1, nullptr, {}, QString());
        return;
    }
    // Rows is not changed after the constructor, so the pointer handed to Pair stays valid.
    const TResultRow& row = Rows[size_t(index)];
    try {
        Pair->Show(1, &row, Table.Image(row.Seq), Caption("IDS_SameObjectOther", row));
    } catch (const TKestaError& e) {
        // A row whose cells cannot be read shows why instead of another row's picture.
        Pair->Show(1, nullptr, {}, MessageText(e.Message));
    }
}
