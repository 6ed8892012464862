#pragma once
// The two results pages (impedance and eddy-current programs) and what they share: the one
// result panel that moves onto whichever page is active, the results database of the window, the
// synchronisation of the detector's archives and the import of an older workstation's tables.
#include "ResultsDbSession.h"

#include <QObject>
#include <QPrinterInfo>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QToolButton;
class TPageContext;
struct TProtocolData;
class TProtocolBatchDialog;
class TResultPanel;
class TSameObjectDialog;

class TResultPage : public QWidget {
    Q_OBJECT
public:
    // tag - 100 is the index of the program definition whose results the page shows.
    TResultPage(const char* name, int tag, QWidget* parent = nullptr);
    int Tag() const { return PageTag; }
    int DefIndex() const { return PageTag - 100; }
    // Why the page's table is read-only or cannot be shown; empty hides it.
    void ShowProblem(const QString& text);

    QLabel* ProblemLabel;
    // Reads the page's rows again (F5), for what other workstations wrote to a shared database.
    QToolButton* RefreshButton;
    // The protocols of several rows, and the other inspections of the current row's part.
    QToolButton* BatchButton;
    QToolButton* SameObjectButton;

protected:
    void changeEvent(QEvent* event) override;

private:
    int PageTag;
};

class TResultPages : public QObject {
    Q_OBJECT
public:
    TResultPages(TPageContext& ctx, TResultPage* impedance, TResultPage* eddyCurrent);
    // The panel outlives this object: it lets go of the table before the database closes.
    ~TResultPages() override;

    // At the window's first showing, before the first page change.
    void Open();
    // At the window's closing: an edited conclusion is written, then the database closed.
    void Close();
    // Puts the panel on page and binds its table; the number of rows shown (0 off the results pages).
    int PageChange(QWidget* page);
    // The page shown last, or null.
    TResultPage* ActivePage() const { return Active; }

    // The user command: question, archive loading window, then the grid shows the new rows.
    void SyncToolButClick();
    // Tools menu: rows of an older workstation's Paradox table into the active page's table.
    void ImportParadoxMenuItemClick();
    // The refresh button and F5: the active page's rows read again, the current row kept; a
    // database that could not be opened (locked, a lost server connection) is opened anew first.
    void RefreshResults();

    // The protocol of the current row: the modal preview, one copy on the default printer, or a
    // PDF file the user names. The tool bar is disabled while each runs.
    void PrintPreviewToolButClick();
    void PrintToolButClick();
    void ExportPdfClick();
    // The protocols of the selected rows or of every row shown, one per page: one PDF file, the
    // default printer or the preview, with a progress window that can cancel.
    void BatchProtocolsClick();
    // The other rows of the current row's name, the two C-scans side by side.
    void SameObjectClick();
    // File -> Export...: the rows shown (filter and order as in the grid) as a CSV file the user
    // names, with progress and Cancel on a big table; a file is there only once it is whole.
    void ExportCsvClick();

    TResultPanel* Panel3;
    QAction* RefreshAction;
    QAction* BatchAction;
    QAction* SameObjectAction;
    // The export command; the window puts it in its File menu. Enabled while rows are shown.
    QAction* ExportCsvAction;
    TResultsDbSession Session;
    // Disabled while a protocol is produced; the window sets it.
    QWidget* ToolBar = nullptr;
    // The printer a protocol is printed on; tests put a missing one here.
    std::function<QPrinterInfo()> DefaultPrinter = [] { return QPrinterInfo::defaultPrinter(); };
    // Run the dialogs modally (exec when empty); tests answer them here.
    std::function<bool(TProtocolBatchDialog&)> RunBatchDialog;
    std::function<void(TSameObjectDialog&)> RunSameObjectDialog;

signals:
    // Whether the page shown has a current row to make a protocol of: the preview, print and
    // export commands follow it.
    void ProtocolAvailable(bool available);
    // A synchronisation ran (some archives may have been left out).
    void Synchronised();

private:
    void ShowTable(TResultPage* page);
    // The protocol of the shown page's current row, its edited conclusion written first. False
    // when there is no row or the conclusion could not be written (the user was told).
    bool CurrentProtocol(TProtocolData& data);
    void ShowProblems();
    // Why the database is not open, for the user; an empty Id when it is.
    TMessage DatabaseProblem();

    TPageContext& Ctx;
    TResultPage* Pages[2];
    TResultPage* Active = nullptr;
    bool OnResultsPage = false;
};
