#pragma once
// "Same object": the other rows of the current row's name (any device, any date) in the order of
// the inspections, and the current row's C-scan beside the one chosen in the list, at one scale.
// The rows are found in the database; only the chosen row's cells are read.
#include "ResultsTable.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;
class TCscanPair;

class TSameObjectDialog : public QDialog {
    Q_OBJECT
public:
    // Throws TKestaError when the table cannot be read.
    TSameObjectDialog(TResultsTable& table, const TResultRow& current, QWidget* parent = nullptr);

    const std::vector<TResultRow>& Others() const { return Rows; }
    // Shows the row at index of the list on the right; the first is shown at the start.
    void ShowOther(int index);

    QTableWidget* RowsList;
    QLabel* NoneLabel;
    TCscanPair* Pair;

private:
    TResultsTable& Table;
    TResultRow Current;
    std::vector<TResultRow> Rows;
};
