#pragma once
// The "Detectors" page: the shop's register as a sortable grid with a filter, and the history of
// the detector selected below it. The page's owner keeps the register up to date: at every attach,
// after every program operation and synchronisation, and through the operation journal's end.
#include <QObject>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TFleetRecorder;
class TPageContext;
class TResultsDbSession;

class TFleetPage : public QWidget {
    Q_OBJECT
public:
    explicit TFleetPage(QWidget* parent = nullptr);

    // Reads the register anew, keeping the detector selected; false when it holds no row.
    bool Show(TFleetRecorder* fleet);
    // The history of the selected detector.
    void ShowHistory();

    QLineEdit* FilterEdit;
    QTableView* DetectorGrid;
    QTableView* HistoryGrid;
    QStandardItemModel* Detectors;
    QSortFilterProxyModel* Sorted;
    QStandardItemModel* History;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();
    QLabel* HistoryLabel;
    TFleetRecorder* Fleet = nullptr;
};

// The register's side of the window: one recorder over the results database, fed by the attach,
// the operations and the synchronisation, and the page that shows it.
class TFleetPages : public QObject {
    Q_OBJECT
public:
    TFleetPages(TPageContext& ctx, TResultsDbSession& session, QObject* parent = nullptr);
    ~TFleetPages() override;

    // The detector was attached or read anew; synced after a synchronisation.
    void DetectorSeen(bool synced = false);
    // The page shows the register; its tab is shown once the register holds a row.
    void Refresh();

    TFleetPage* Page;
    std::unique_ptr<TFleetRecorder> Recorder;

signals:
    // Whether the register holds a row (the page's tab is shown only then).
    void HasRows(bool any);

private:
    // The recorder over the database as the session now has it (opened late, reopened).
    TFleetRecorder* Current();
    void Warn(const struct TMessage& message);

    TPageContext& Ctx;
    TResultsDbSession& Session;
};
