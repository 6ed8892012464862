#pragma once
// The results of the selected detector page: the grid DBGrid1 over one results table (whole rows
// selected, cells never edited, a row deleted only after confirmation) and below it the
// conclusion box with DBMemo1, which edits the current row's conclusion (any length, several
// lines), and beside it who saved it and when. An edited conclusion is written when another row
// becomes current, on Save() and when the panel is hidden. Reading the rows again tells the user
// of any conclusion of theirs that another workstation has replaced since. To the right the
// C-scan picture of the current row with its width caption above and height caption below.
// Above both the filter bar: the grid shows the rows it lets through, found by the database.
#include "ConclusionWatch.h"
#include "ResultsModel.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QWidget>

#include <functional>

class QLabel;
class QSettings;
class QSplitter;
class TCscanImage;
class TResultsFilterBar;

class TResultPanel : public QWidget {
    Q_OBJECT
public:
    // The grid's column at the panel's first showing; the splitter moves it.
    static constexpr int GridWidth = 459;
    static constexpr int ConclusionHeight = 99;
    // The smallest picture column: the 305-pixel picture's width and its caption's right end.
    static constexpr int CscanLeft = 465;
    // Room above the picture for the width caption.
    static constexpr int CscanTop = 19;
    static constexpr int PanelWidth = 770;

    explicit TResultPanel(QWidget* parent = nullptr);

    // Shows the table's rows (none for null) with the first row current. A table that cannot be
    // written keeps its conclusions and rows as they are.
    void Bind(TResultsTable* table);
    TResultsTable* Table() const { return Model->Table(); }
    // Why the bound table's rows could not be read (none are shown then); an empty Id otherwise.
    const TMessage& LoadError() const { return Model->LoadError(); }
    // Reads the rows anew, after a synchronisation: the last row becomes current.
    void Reload();
    // Shows the rows the filter lets through, the first of them current with its C-scan.
    void ApplyFilter(const TResultsFilter& filter);
    // Whether the rows shown are filtered.
    bool Filtered() const { return !Model->RowFilter().Empty(); }
    // The rows shown in the order shown: the filter, and the column last clicked (table order
    // before any click).
    const TResultsFilter& RowFilter() const { return Model->RowFilter(); }
    TResultsSort ShownOrder() const;
    int RowCount() const { return Model->rowCount(); }
    // The current row, or null.
    const TResultRow* CurrentRow() const;
    // The current row's C-scan, read from the table when asked for.
    QByteArray CurrentImage() const;
    // Writes an edited conclusion to its row, under Writer's name. False when the table refused it
    // (the user was told); the text then stays in the box, still edited, and its row stays
    // current. A row another workstation deleted meanwhile cannot take it: the user is shown the
    // words to copy, and the panel moves on.
    bool Save();
    // Asks, then deletes the current row.
    void DeleteCurrentRow();
    // Draws the current row's C-scan (the empty picture without one). Only a click on the grid, a
    // key released in it and a page change call it: reloading the rows leaves the picture alone.
    void ShowCurrentCscan();
    // The C-scan picture as last drawn, when it shows the current row; a null image otherwise.
    QImage CurrentRowPicture() const;
    // Makes the row holding seq current; false when no row shown holds it.
    bool SelectSeq(int64_t seq);
    // The Seq of the rows selected in the grid, and of every row it shows, in the grid's order.
    std::vector<int64_t> SelectedSeqs() const;
    std::vector<int64_t> ShownSeqs() const;

    // The splitter's sizes in the settings file ([ResultsPage] Splitter); sizes that are not two
    // positive widths are left alone.
    void RestoreLayout(const QSettings& settings);
    void SaveLayout(QSettings& settings) const;

    QTableView* DBGrid1;
    QGroupBox* ConclusionBox;
    QPlainTextEdit* DBMemo1;
    TResultsFilterBar* FilterBar;
    TCscanImage* CscanImage;
    QLabel* CaptXLabel;
    QLabel* CaptYLabel;
    QSplitter* Splitter;
    // Beside the memo: who saved the conclusion and when, and one it replaced unseen.
    QLabel* ConclusionInfo;
    // The name a conclusion is saved under, asked at each save (the settings may change).
    std::function<QString()> Writer;

signals:
    // Another row became current (or none).
    void CurrentRowChanged();
    // The grid shows another set of rows (bound, reloaded or a row deleted).
    void RowsChanged(int count);
    // What lies under the pointer on the C-scan, for the status bar; empty when it left.
    void PointerReadout(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ApplyTexts();
    // row counts in the grid's order, as the user sees it.
    void SelectRow(int row);
    QModelIndex ViewIndex(int modelRow) const;
    void ShowConclusion();
    void ShowConclusionInfo();
    // Tells the user of their conclusions that a later save elsewhere replaced.
    void TellReplaced();
    // Widens the columns whose titles the active language would cut.
    void FitHeaders();
    void PlaceCaptions();
    // The count of rows shown in the bar, or why none could be read.
    void ShowCount();

    TResultsModel* Model;
    TResultsSortModel* Sorted;
    int64_t EditedSeq = -1; // the row whose conclusion the memo holds
    // The row the picture was drawn for: the protocol copies the picture only while it is current.
    const TResultsTable* CscanTable = nullptr;
    int64_t CscanSeq = -1;
    bool Dirty = false;
    bool Filling = false;
    bool Returning = false; // putting the row of a refused conclusion back
    // This workstation's saves, until the rows are read again.
    TConclusionWatch Watch;
};
