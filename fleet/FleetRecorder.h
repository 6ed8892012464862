#pragma once
// The one routine every path calls when it has read or changed a detector: the window at attach,
// after a program operation and after a synchronisation; kestactl at every attach that reads an
// identity and after its operations; anything that runs several operations in a row. It writes
// the detector's row (and the operation's history entry) in one short transaction.
//
// A register that cannot be written never stops or holds up work on the detector: the device
// operation has already happened, so the routine only hands back a warning for the caller to show
// on one line.
#include "FleetRegister.h"
#include "LanguageId.h"
#include "Message.h"
#include "OperationJournal.h"

#include <QString>

#include <functional>

#include <memory>
#include <optional>

class TDetector;
class TResultsDatabase;

// Who is working: the workstation's host name and the user logged in.
struct TFleetWho {
    QString Workstation;
    QString User;
    static TFleetWho Here();
};

// What the attached detector carries now, as the register keeps it. None when there is no
// identity to file it under: nothing read yet, or an erased or cut record without a serial.
std::optional<TFleetEntry> SnapshotOf(TDetector& detector, TLanguageId language);

// The history entry of an operation its journal describes.
TFleetEvent EventOf(const TOperationJournal& journal, bool succeeded);

class TFleetRecorder {
public:
    TFleetRecorder(TFleetWho who, TLanguageId language);
    ~TFleetRecorder();

    // The database to write to; null or not open: every call answers with the warning.
    void SetDatabase(TResultsDatabase* db);
    // Asked before each write or read, for an owner whose database is opened late or anew.
    std::function<TResultsDatabase*()> DatabaseSource;

    // The detector was read (attach) or synchronised: its row is written with what it carries now.
    TMessage DetectorSeen(TDetector& detector, bool synced = false);
    // A program or system operation on a detector ended (succeeded or not): its history entry.
    // Called as the operation ends, so it reads nothing from the detector; what the detector
    // carries afterwards is written by DetectorSeen once the operation has reloaded it.
    TMessage OperationFinished(const TOperationJournal& journal, bool succeeded);
    TMessage ProductionWrite(TProductionRow row);

    // The register of the database set, for reading; null when there is none.
    TFleetRegister* Register();
    const TFleetWho& Who() const { return Person; }

private:
    TMessage Write(const std::function<void(TFleetRegister&)>& write);

    TFleetWho Person;
    TLanguageId Language;
    TResultsDatabase* Db = nullptr;
    std::unique_ptr<TFleetRegister> Reg;
};
