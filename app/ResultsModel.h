#pragma once
// The rows of one results table for the grid: the six columns the grid shows, read-only; the
// C-scans stay in the table until a row asks for its own.
#include "ResultsTable.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <vector>

class TResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColNumber, ColName, ColDevice, ColProbe, ColSlider, ColDate, ColumnCount };

    explicit TResultsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Reads the table's rows anew, those the filter lets through, found by the database (none
    // without a table, or when they cannot be read: LoadError then says why, and no part of the
    // rows is kept).
    void Load(TResultsTable* table);
    const TMessage& LoadError() const { return Failed; }
    // Which rows Load reads; an empty filter reads them all.
    void SetFilter(const TResultsFilter& filter) { Filter = filter; }
    const TResultsFilter& RowFilter() const { return Filter; }
    // The rows the table holds, filtered or not, as of the last Load.
    int64_t TableRows() const { return Total; }
    TResultsTable* Table() const { return Source; }
    const TResultRow* Row(int row) const;
    // The row holding seq, or -1.
    int RowOf(int64_t seq) const;
    // Keeps an edited conclusion in the shown rows after it was written to the table.
    void SetConclusion(int row, const QString& text, const TConclusionSaved& saved);
    const std::vector<TResultRow>& AllRows() const { return Rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Titles follow the active language.
    void RetranslateHeaders();

    // Whether row a comes before row b in column: numbers and dates by their value, text as the
    // user's language orders it. A value that cannot be read as its column's kind (an empty
    // number, a date that is no date) is below every readable one: first going up, last going
    // down, and such rows stay together.
    static bool SortLess(const TResultRow& a, const TResultRow& b, int column);
    // Seconds of "dd.mm.yyyy hh:mm:ss" from the start of the Julian day count; false when the text
    // is not such a date.
    static bool DateKey(const QString& text, int64_t& key);

private:
    TResultsTable* Source = nullptr;
    std::vector<TResultRow> Rows;
    TMessage Failed;
    TResultsFilter Filter;
    int64_t Total = 0;
};

// The grid's rows in the order of the header clicked last; the table's order until then.
class TResultsSortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TResultsSortModel(TResultsModel* source, QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    TResultsModel* Source;
};
