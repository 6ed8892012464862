#pragma once
// The results of the selected detector page: the grid DBGrid1 over one results table (whole rows
// selected, cells never edited, a row deleted only after confirmation) and below it the
// conclusion box with DBMemo1, which edits the current row's Conclusion. An edited conclusion is
// written when another row becomes current, on Save() and when the panel is hidden.
#include "ResultsModel.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QWidget>

class TResultPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int GridWidth = 459;
    static constexpr int ConclusionHeight = 99;

    explicit TResultPanel(QWidget* parent = nullptr);

    // Shows the table's rows (none for null) with the first row current. A table that cannot be
    // written keeps its conclusions and rows as they are.
    void Bind(TResultsTable* table);
    TResultsTable* Table() const { return Model->Table(); }
    // Reads the rows anew, after a synchronisation: the last row becomes current.
    void Reload();
    int RowCount() const { return Model->rowCount(); }
    // The current row, or null.
    const TResultRow* CurrentRow() const;
    // The current row's C-scan, read from the table when asked for.
    QByteArray CurrentImage() const;
    // Writes an edited conclusion to its row. False when the table refused it (the user was told).
    bool Save();
    // Asks, then deletes the current row.
    void DeleteCurrentRow();

    QTableView* DBGrid1;
    QGroupBox* ConclusionBox;
    QPlainTextEdit* DBMemo1;

signals:
    // Another row became current (or none): the C-scan beside the grid follows it.
    void CurrentRowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ApplyTexts();
    void SelectRow(int row);
    void ShowConclusion();
    void LimitConclusion();

    TResultsModel* Model;
    int64_t EditedSeq = -1; // the row whose conclusion the memo holds
    bool Dirty = false;
    bool Filling = false;
};
