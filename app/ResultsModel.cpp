/*
 * Loads one results table's rows for the grid and orders them for display. Load resets the model,
 * asks the table for every row or only those the filter set by SetFilter lets through, and keeps
 * the table's row count beside them. The grid reads the six columns through data.
 * TResultsSortModel reorders them by handing the source rows to SortLess, which compares numbers
 * and dates by value. A filter set after Load changes nothing until the next Load.
 */
#include "ResultsModel.h"

#include "Error.h"
#include "Texts.h"

#include <QDate>
#include <QTime>

namespace {

// A whole number of a number column; false for an empty or damaged text.
bool NumberKey(const QString& text, int64_t& key) {
    // Surrounding blanks are trimmed before reading: " 12 " gives 12, while "12a" or an empty text
    // gives false.
    bool ok = false;
    key = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

void TResultsModel::Load(TResultsTable* table) {
    // The reset brackets the swap of Rows so views drop every index into the old rows before the
    // vector changes.
    beginResetModel();
    Source = table;
    Rows.clear();
    Failed = TMessage();
    Total = 0;
    // A missing or unavailable table leaves no rows and a zero count, with no error for LoadError
    // to report.
    if (table && table->State() != TTableState::Unavailable) {
        try {
            // Only the rows found travel; their C-scans stay in the table.
            Rows = Filter.Empty() ? table->Rows(false) : table->FindRows(Filter, TResultsSort(), false);
            // With no filter the rows read are the whole table, so their count is the total. With
            // a filter, the total comes from the table itself, which lets the bar show "found of
            // total".
            Total = Filter.Empty() ? int64_t(Rows.size()) : table->RowCount();
        } catch (const TKestaError& e) {
            // A table that stopped answering midway shows no rows rather than some of them.
            Rows.clear();
            Total = 0;
            // Failed is set only here and cleared at the top of each Load, so it always describes
            // the latest attempt.
            Failed = e.Message;
        }
    }
    endResetModel();
}

const TResultRow* TResultsModel::Row(int row) const {
    // Out-of-range rows, -1 included, give nullptr rather than an index error. Data, lessThan and
    // SetConclusion all rely on this check.
    return row >= 0 && size_t(row) < Rows.size() ? &Rows[size_t(row)] : nullptr;
}

int TResultsModel::RowOf(int64_t seq) const {
    // This is a linear scan that returns the first row with that seq.
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Seq == seq)
            return int(i);
    return -1;
}

void TResultsModel::SetConclusion(int row, const QString& text, const TConclusionSaved& saved) {
    if (row < 0 || size_t(row) >= Rows.size())
        return;
    TResultRow& r = Rows[size_t(row)];
    // Conclusion gets the text as Cut shapes it for ConclusionSize, while ConclusionText keeps the
    // whole text. Neither is a grid column, so the cells shown stay the same.
    r.Conclusion = TResultsTable::Cut(text, TResultsTable::ConclusionSize);
    r.ConclusionText = text;
    r.ConclusionBy = saved.By;
    r.ConclusionAt = saved.At;
    r.ConclusionRev = saved.Rev;
    r.ReplacedText = saved.ReplacedText;
    r.ReplacedBy = saved.ReplacedBy;
    r.ReplacedAt = saved.ReplacedAt;
}

int TResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(Rows.size());
}

int TResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
    const TResultRow* r = Row(index.row());
    // Only DisplayRole gets values, so the grid has no tooltips, alignment or colours from here.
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
    // A first click on a header sorts upwards, whatever the style's habit.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The ids are indexed by TColumn, so they must stay in the enum's order.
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
    // Views ask headerData again, and Tr then answers in the new language.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

bool TResultsModel::DateKey(const QString& text, int64_t& key) {
    if (text.size() != 19 || text[10] != u' ')
        return false;
    // Fields are read one by one, without the time zone or locale: the text names a local
    // wall-clock time, and a date in a daylight-saving gap is still a date.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return false;
    // As an example, "01.01.2000 00:00:10" gives Julian day 2451545 × 86400 + 10 = 211813488010.
    // The sum is in int64, so it cannot overflow.
    key = date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
    return true;
}

bool TResultsModel::SortLess(const TResultRow& a, const TResultRow& b, int column) {
    using TKey = bool (*)(const QString&, int64_t&);
    const QString* x = nullptr;
    const QString* y = nullptr;
    TKey key = nullptr;
    switch (column) {
    case ColNumber:
        x = &a.Number, y = &b.Number, key = NumberKey;
        break;
    case ColName:
        x = &a.Name, y = &b.Name;
        break;
    case ColDevice:
        x = &a.DeviceNumber, y = &b.DeviceNumber, key = NumberKey;
        break;
    case ColProbe:
        x = &a.ProbeName, y = &b.ProbeName;
        break;
    case ColSlider:
        x = &a.SliderNum, y = &b.SliderNum, key = NumberKey;
        break;
    case ColDate:
        x = &a.DateTime, y = &b.DateTime, key = DateKey;
        break;
    default:
        return false;
    }
    if (key) {
        int64_t kx = 0, ky = 0;
        const bool ox = key(*x, kx), oy = key(*y, ky);
        // When exactly one side is readable, a is less only if b is the readable one. For example,
        // "" against "5" gives true, which puts empty values first.
        if (ox != oy)
            return oy;
        // Equal keys fall through to the text compare, so "007" and "7" are ordered as text.
        if (ox && kx != ky)
            return kx < ky;
    }
    // Text columns, equal values and two unreadable ones: as text.
    return QString::localeAwareCompare(*x, *y) < 0;
}

TResultsSortModel::TResultsSortModel(TResultsModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), Source(source) {
    setSourceModel(source);
}

bool TResultsSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // QSortFilterProxyModel passes source indices here, so Row reads the model's own rows
    // directly.
    const TResultRow* a = Source->Row(left.row());
    const TResultRow* b = Source->Row(right.row());
    // A missing row never counts as smaller.
    return a && b && TResultsModel::SortLess(*a, *b, left.column());
}
