/*
 * Shows the fleet register read through a TFleetRecorder. The upper grid holds one row per
 * detector, filtered and sortable, and the lower grid shows the event history of the detector
 * selected above it. TFleetPage rebuilds both models from the register each time Show runs,
 * keeping the selection by serial, and ShowHistory follows the grid's current row. TFleetPages
 * owns the recorder and publishes it in the page context. It records each finished operation
 * through the detector's OperationFinished callback and records the detector again after program
 * changes. It then re-reads the page and emits HasRows with the outcome.
 */
#include "FleetPage.h"

#include "Detector.h"
#include "Error.h"
#include "FleetRecorder.h"
#include "PageContext.h"
#include "ResultsDbSession.h"
#include "Texts.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

enum TDetectorColumn {
    ColSerial,
    ColHw,
    ColMade,
    ColSystem,
    ColFpga,
    ColPrograms,
    ColLastSeen,
    ColLastSync,
    ColWorkstation,
    ColUser,
    ColFirstSeen,
    DetectorColumns
};

// Versions are held as major times 100 plus minor: 305 shows as "3.05" and 1210 as "12.10". A
// missing value shows as empty text.
QString Version(const std::optional<int>& v) {
    return v ? QString("%1.%2").arg(*v / 100).arg(*v % 100, 2, 10, QChar('0')) : QString();
}

// Register times are ISO text and are shown in local time. Text that does not parse is shown
// exactly as stored.
QString LocalTime(const QString& utc) {
    QDateTime t = QDateTime::fromString(utc, Qt::ISODate);
    return t.isValid() ? t.toLocalTime().toString("yyyy-MM-dd hh:mm:ss") : utc;
}

QStandardItem* Cell(const QString& text, const QVariant& sortKey = QVariant()) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    // Numbers sort as numbers, times as their text (which sorts as the time does).
    item->setData(sortKey.isValid() ? sortKey : QVariant(text), Qt::UserRole);
    return item;
}

} // namespace

TFleetPage::TFleetPage(QWidget* parent) : QWidget(parent) {
    setObjectName("FleetSheet");
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName("FleetFilterEdit");
    FilterEdit->setClearButtonEnabled(true);
    Detectors = new QStandardItemModel(0, DetectorColumns, this);
    Sorted = new QSortFilterProxyModel(this);
    Sorted->setSourceModel(Detectors);
    // Sorting reads the UserRole keys set by Cell, so serials and versions compare as numbers. The
    // filter (key column -1) matches the displayed text of every column, ignoring case.
    Sorted->setSortRole(Qt::UserRole);
    Sorted->setFilterKeyColumn(-1);
    Sorted->setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(FilterEdit, &QLineEdit::textChanged, Sorted, &QSortFilterProxyModel::setFilterFixedString);
    DetectorGrid = new QTableView(this);
    DetectorGrid->setObjectName("FleetGrid");
    DetectorGrid->setModel(Sorted);
    DetectorGrid->setSortingEnabled(true);
    DetectorGrid->sortByColumn(ColSerial, Qt::AscendingOrder);
    DetectorGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DetectorGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DetectorGrid->verticalHeader()->hide();
    DetectorGrid->horizontalHeader()->setStretchLastSection(true);
    // Seven columns, matching the seven titles in ApplyTexts and the seven cells each history row
    // gets in ShowHistory.
    History = new QStandardItemModel(0, 7, this);
    HistoryGrid = new QTableView(this);
    HistoryGrid->setObjectName("FleetHistoryGrid");
    HistoryGrid->setModel(History);
    HistoryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HistoryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    HistoryGrid->verticalHeader()->hide();
    HistoryGrid->horizontalHeader()->setStretchLastSection(true);
    HistoryLabel = new QLabel(this);
    // Every change of the current detector row reloads that detector's history.
    connect(DetectorGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowHistory(); });

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(HistoryLabel);
    lowerLayout->addWidget(HistoryGrid);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DetectorGrid);
    split->addWidget(lower);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FilterEdit);
    layout->addWidget(split, 1);
    ApplyTexts();
}

void TFleetPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QWidget::changeEvent(event);
}

void TFleetPage::ApplyTexts() {
    FilterEdit->setPlaceholderText(Tr("IDS_FleetFilter"));
    HistoryLabel->setText(Tr("IDS_FleetHistory"));
    // Titles are listed in TDetectorColumn order; the array size ties the two together.
    const char* titles[DetectorColumns] = {"IDS_FleetSerial",   "IDS_FleetHardware", "IDS_FleetMade",
                                           "IDS_FleetSystem",   "IDS_FleetFpga",     "IDS_FleetPrograms",
                                           "IDS_FleetLastSeen", "IDS_FleetLastSync", "IDS_FleetWorkstation",
                                           "IDS_FleetUser",     "IDS_FleetFirstSeen"};
    for (int c = 0; c < DetectorColumns; ++c)
        Detectors->setHeaderData(c, Qt::Horizontal, Tr(titles[c]));
    const char* history[] = {"IDS_FleetTime",      "IDS_FleetWorkstation", "IDS_FleetUser",
                             "IDS_FleetOperation", "IDS_FleetProgram",     "IDS_FleetVersions",
                             "IDS_FleetResult"};
    for (int c = 0; c < 7; ++c)
        History->setHeaderData(c, Qt::Horizontal, Tr(history[c]));
}

bool TFleetPage::Show(TFleetRecorder* fleet) {
    Fleet = fleet;
    QModelIndex current = DetectorGrid->currentIndex();
    // The selection is remembered by serial, not by row, because the rows are removed and refilled
    // below and sorting may place them differently. The value is -1 when nothing was selected.
    qlonglong selected =
        current.isValid() ? Sorted->index(current.row(), ColSerial).data(Qt::UserRole).toLongLong() : -1;
    Detectors->removeRows(0, Detectors->rowCount());
    TFleetRegister* reg = fleet ? fleet->Register() : nullptr;
    std::vector<TFleetEntry> all;
    if (reg) {
        try {
            // A read error leaves the list empty, so the grid shows no rows and Show returns
            // false.
            all = reg->Detectors();
        } catch (const TKestaError&) {
            // Shown as empty; the owner reports what the database said when it last wrote.
        }
    }
    for (const TFleetEntry& e : all) {
        QString programs;
        // Builds a list such as "A 1.02, B 2.00". A missing program list leaves the cell empty.
        if (e.Programs)
            for (const TFleetProgram& p : *e.Programs)
                programs += (programs.isEmpty() ? "" : ", ") + p.Name + " " + Version(p.Version);
        Detectors->appendRow(
            {Cell(QString("%1").arg(e.Serial, 5, 10, QChar('0')), QVariant::fromValue(e.Serial)),
             Cell(QString::number(e.HardwareVersion), e.HardwareVersion), Cell(e.ManufactureDate),
             Cell(Version(e.SystemVersion), e.SystemVersion ? *e.SystemVersion : -1),
             Cell(Version(e.FpgaVersion), e.FpgaVersion ? *e.FpgaVersion : -1), Cell(programs),
             Cell(LocalTime(e.LastSeen), e.LastSeen), Cell(LocalTime(e.LastSync), e.LastSync),
             Cell(e.Workstation), Cell(e.User), Cell(LocalTime(e.FirstSeen), e.FirstSeen)});
    }
    // Restores the remembered detector if the register still has it, looking it up by serial among
    // the proxy's sorted rows.
    for (int r = 0; r < Sorted->rowCount(); ++r)
        if (Sorted->index(r, ColSerial).data(Qt::UserRole).toLongLong() == selected)
            DetectorGrid->setCurrentIndex(Sorted->index(r, ColSerial));
    // Called even when no row was reselected, in which case it empties the history.
    ShowHistory();
    // Counts the register's rows regardless of the filter text.
    return !all.empty();
}

void TFleetPage::ShowHistory() {
    History->removeRows(0, History->rowCount());
    QModelIndex current = DetectorGrid->currentIndex();
    TFleetRegister* reg = Fleet ? Fleet->Register() : nullptr;
    // With no selected row or no register, the history stays empty; a read error below also leaves
    // it empty.
    if (!current.isValid() || !reg)
        return;
    qlonglong serial = Sorted->index(current.row(), ColSerial).data(Qt::UserRole).toLongLong();
    std::vector<TFleetEvent> events;
    try {
        events = reg->History(serial);
    } catch (const TKestaError&) {
        return;
    }
    for (const TFleetEvent& ev : events) {
        // For example, 104 and 105 show as "1.04 → 1.05". A missing old version shows as " →
        // 1.05".
        QString versions = Version(ev.OldVersion) + " → " + Version(ev.NewVersion);
        History->appendRow({Cell(LocalTime(ev.Time)), Cell(ev.Workstation), Cell(ev.User), Cell(ev.Operation),
                            Cell(ev.Program), Cell(versions),
                            Cell(Tr(ev.Succeeded ? "IDS_FleetSucceeded" : "IDS_FleetFailed"))});
    }
}

TFleetPages::TFleetPages(TPageContext& ctx, TResultsDbSession& session, QObject* parent)
    : QObject(parent), Page(new TFleetPage), Ctx(ctx), Session(session) {
    Recorder = std::make_unique<TFleetRecorder>(TFleetWho::Here(), ctx.Language);
    // The recorder reaches the database through this function, asking the session each time it
    // calls it.
    Recorder->DatabaseSource = [this] { return Session.Database(); };
    Ctx.Fleet = Recorder.get();
    // Each operation's history entry as it ends, succeeded or not, before anything is reloaded.
    Ctx.Detector.OperationFinished = [this](const TOperationJournal& journal, bool succeeded) {
        if (TFleetRecorder* fleet = Current())
            Warn(fleet->OperationFinished(journal, succeeded));
    };
    // After every program operation: what the detector now carries.
    connect(&Ctx, &TPageContext::ProgramsChanged, this, [this] { DetectorSeen(); });
    connect(&Ctx, &TPageContext::ProductionLogged, this, [this] { Refresh(); });
}

// The callback and the context pointer both lead back to this object. Clearing them stops the
// detector and the context from reaching it after it is gone.
TFleetPages::~TFleetPages() {
    Ctx.Detector.OperationFinished = nullptr;
    Ctx.Fleet = nullptr;
}

TFleetRecorder* TFleetPages::Current() {
    return Recorder.get();
}

// A message with an empty id has nothing to report and shows no status line.
void TFleetPages::Warn(const TMessage& message) {
    if (!message.Id.empty())
        emit Ctx.StatusMessage(MessageText(message));
}

void TFleetPages::DetectorSeen(bool synced) {
    TDetector& d = Ctx.Detector;
    // Skipped while the detector has no identity yet or is busy with an operation; in that case
    // the page is not refreshed either.
    if (!d.HasIdentity() || d.Busy())
        return;
    Warn(Current()->DetectorSeen(d, synced));
    Refresh();
}

void TFleetPages::Refresh() {
    emit HasRows(Page->Show(Current()));
}
