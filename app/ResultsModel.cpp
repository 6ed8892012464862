#include "ResultsModel.h"

#include "Error.h"
#include "Texts.h"

void TResultsModel::Load(TResultsTable* table) {
    beginResetModel();
    Source = table;
    Rows.clear();
    Failed = TMessage();
    if (table && table->State() != TTableState::Unavailable) {
        try {
            Rows = table->Rows(false);
        } catch (const TKestaError& e) {
            // A table that stopped answering midway shows no rows rather than some of them.
            Rows.clear();
            Failed = e.Message;
        }
    }
    endResetModel();
}

const TResultRow* TResultsModel::Row(int row) const {
    return row >= 0 && size_t(row) < Rows.size() ? &Rows[size_t(row)] : nullptr;
}

int TResultsModel::RowOf(int64_t seq) const {
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Seq == seq)
            return int(i);
    return -1;
}

void TResultsModel::SetConclusion(int row, const QString& text) {
    if (row >= 0 && size_t(row) < Rows.size())
        Rows[size_t(row)].Conclusion = text;
}

int TResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(Rows.size());
}

int TResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
    const TResultRow* r = Row(index.row());
    if (!r || role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColNumber:
        return r->Number;
    case ColName:
        return r->Name;
    case ColDevice:
        return r->DeviceNumber;
    case ColProbe:
        return r->ProbeName;
    case ColSlider:
        return r->SliderNum;
    case ColDate:
        return r->DateTime;
    }
    return {};
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[ColumnCount] = {"IDS_ResColNumber", "IDS_ResColName",
                                                    "IDS_ResColDevice", "IDS_ResColProbe",
                                                    "IDS_ResColSlider", "IDS_ResColDate"};
    return section >= 0 && section < ColumnCount ? Tr(titles[section]) : QVariant();
}

Qt::ItemFlags TResultsModel::flags(const QModelIndex& index) const {
    // Cells are shown, never edited.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TResultsModel::RetranslateHeaders() {
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}
