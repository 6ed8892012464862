#pragma once
// The shop's detectors, kept beside the results in the same database: the register (one row per
// serial number with what the detector carried when last seen), each detector's history (the
// program operations run on it) and the production log (every factory write, failed ones
// included). Both engines run the same statements; each table keeps its own row in KestaSchema.
//
// The installed programs are one JSON text column of the register row rather than a child table:
// the register is always read and written a detector at a time, so a single upsert keeps the update
// at attach one statement in one short transaction, and two workstations writing the same detector
// can never leave a mix of their two lists behind.
//
// Times are UTC, "yyyy-MM-ddThh:mm:ssZ": workstations sharing a server may sit in different zones,
// and the text sorts as the time does.
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TFleetProgram {
    int Id = 0;
    QString Name; // for people (UTF-8)
    int Version = 0;
};

struct TFleetEntry {
    int64_t Serial = 0;
    int HardwareVersion = 0;
    QString ManufactureDate;          // yyyy-MM-dd
    std::optional<int> SystemVersion; // hundredths; none without a system program
    std::optional<int> FpgaVersion;
    int64_t Memory0Size = 0, Memory1Size = 0;
    // None when the list could not be read: the register keeps the one it had.
    std::optional<std::vector<TFleetProgram>> Programs;
    QString FirstSeen, LastSeen, LastSync; // LastSync empty: never (or, when recording, not now)
    QString Workstation, User;
};

// One finished operation on a detector.
struct TFleetEvent {
    int64_t Serial = 0;
    QString Time, Workstation, User;
    QString Operation; // "install", "update", "remove", ... as kestactl names them
    int ProgramId = 0;
    QString Program;
    std::optional<int> OldVersion, NewVersion;
    bool Succeeded = false;
};

struct TProductionPackage {
    QString File;
    QString Sha256; // hex; empty when the file could not be read
};

struct TProductionRow {
    QString Time, Workstation, User;
    int64_t Serial = 0;
    QString ManufactureDate; // yyyy-MM-dd, empty when not known
    int HardwareVersion = 0;
    QString Operation; // "identity", "flash-system", "flash-fpga", "flash-program"
    std::vector<TProductionPackage> Packages;
    QString MemoryTest; // "passed", "failed", empty: not run
    bool Succeeded = false;
    QString Error;
};

struct TProductionFilter {
    QString From, To; // UTC times as stored; empty: open
    std::optional<int64_t> Serial;
    int Limit = -1; // the newest rows only, when >= 0
};

class TFleetRegister {
public:
    static constexpr int SchemaVersion = 1;
    static const QStringList& TableNames();

    explicit TFleetRegister(QSqlDatabase db);

    // Makes the tables that are missing (a database from before the register) under the schema
    // lock. Looks only once per object; throws TKestaError when the engine refuses.
    void Prepare();
    // Whether the tables are there; a reader never makes them.
    bool Present();

    // Writes what was seen of one detector in one short transaction: a new serial gets its row,
    // a known one keeps its FirstSeen (and its LastSync and programs when entry brings none).
    // event, when given, goes into the history in the same transaction.
    void Record(const TFleetEntry& entry, const TFleetEvent* event = nullptr);
    void AddEvent(const TFleetEvent& event);
    void AddProduction(const TProductionRow& row);

    // Ordered by serial number.
    std::vector<TFleetEntry> Detectors();
    std::optional<TFleetEntry> Detector(int64_t serial);
    // Oldest first.
    std::vector<TFleetEvent> History(int64_t serial);
    // Oldest first (of the newest Limit rows, with a limit).
    std::vector<TProductionRow> Production(const TProductionFilter& filter);
    bool HasDetectors();

    static QString NowText();

private:
    QSqlDatabase Db;
    bool Ready = false;
};

// The programs as the register's JSON text and back; text that is not such a list reads as none.
QString ProgramsJson(const std::vector<TFleetProgram>& programs);
std::vector<TFleetProgram> ProgramsFromJson(const QString& text);
QString PackagesJson(const std::vector<TProductionPackage>& packages);
std::vector<TProductionPackage> PackagesFromJson(const QString& text);
