#pragma once
// A note of a program operation in progress, kept beside the settings: written before the
// operation first writes to the detector and removed when it ends. One left behind means the
// operation was cut off (the program killed, the detector pulled out, a crash), and the next
// attach of that detector says what was interrupted and where the backup of its removed records
// is. A plain key=value text file per detector, named by its serial.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TJournalOperation {
    Unknown,
    Install,
    Update,
    Removal,
    Restore,
    SystemUpdate,
    FpgaWrite,
    FactoryWrite, // the factory's complete system write: identity, system record, memory 1 anew
    ProgramImage  // a developer's program image written straight into a memory
};

struct TJournalRecord {
    uint32_t Address = 0;
    uint32_t Length = 0;
};

struct TOperationJournal {
    TJournalOperation Operation = TJournalOperation::Unknown;
    uint32_t Serial = 0;
    uint16_t ProgramId = 0;
    uint16_t Version = 0;    // written by an install, update or restore; removed by a removal
    uint16_t OldVersion = 0; // the version an update replaces
    std::string NameRu;      // the program's names for people (UTF-8)
    std::string NameEn;
    std::string Source; // the package or backup file written from
    std::vector<TJournalRecord> ToRemove;
    uint32_t RecordsToWrite = 0;
    uint64_t BytesToWrite = 0;
    std::string Backup;  // the removed records' backup file, once it is complete
    std::string Started; // PC time, "2026-12-13 00:41:07"
    // A system update: the file holding the system record memory 0 had before the update, so a
    // repeated update still carries its settings over when the first one left memory 0 half written.
    std::string SystemRecord = {};
    // A factory write: the identity record read before its memory test overwrote it (its geometry
    // is what a repeated write must use) and the serial number being written.
    std::vector<uint8_t> Identity;
    uint32_t NewSerial = 0;
    // A program image: the memory and address written.
    uint16_t MemID = 0;
    uint32_t Address = 0;
    std::string File; // where it was found; not part of the text
};

// A program record's names item (Windows-1251: the Russian name, a NUL, the English name) as
// the journal's names.
void SetJournalNames(TOperationJournal& journal, const std::string& names);

// "install", "update", "remove", "restore", "update-system", "flash-fpga", "flash-system",
// "flash-program" (the kestactl verbs), "unknown".
const char* OperationName(TJournalOperation operation);

std::string JournalText(const TOperationJournal& journal);
// Unknown keys and malformed numbers are passed over; a file without an operation reads as
// TJournalOperation::Unknown rather than as no journal.
TOperationJournal ParseJournal(const std::string& text);

std::string JournalPath(const std::string& folder, uint32_t serial);
// Writes the journal whole (a partial file, flushed to disk, renamed over the old one), folder
// created when missing; Started is stamped when empty. Throws TKestaError (IDS_JournalFailed).
void BeginJournal(const std::string& folder, TOperationJournal journal);
// Removes the detector's journal; a missing one is no error.
void EndJournal(const std::string& folder, uint32_t serial);
// The journal an operation on that detector left behind, if any.
std::optional<TOperationJournal> FindUnfinished(const std::string& folder, uint32_t serial);
// The factory write's journal for a detector that reports serial: one written under that serial
// or naming it as the serial being written. A detector whose identity cannot be trusted
// (anySerial) takes the latest factory journal in the folder, whatever serial it names.
std::optional<TOperationJournal> FindFactoryJournal(const std::string& folder, uint32_t serial,
                                                    bool anySerial);
// Adds the backup file to the journal of the operation in progress (nothing without one).
void NoteJournalBackup(const std::string& folder, uint32_t serial, const std::string& backup);

// Where an operation keeps its journal: no folder, no journal.
struct TJournalPlace {
    std::string Folder;
    uint32_t Serial = 0;
    // Asked when the operation fails: a detector no longer on the bus leaves the journal behind.
    std::function<bool()> DetectorGone;
    // Any failure leaves the journal behind, detector there or not: for writes whose half-done
    // state only running them again mends (the system record, the FPGA image).
    bool KeepOnFailure = false;
    // Told when the operation ends, however it ends (true: it completed), with the journal it
    // began: the history kept elsewhere follows the journal without the journal waiting for it.
    std::function<void(const TOperationJournal&, bool)> Finished = {};
};

// Begins the journal on construction and ends it when the operation ends: normally, or by a
// failure the operation handled with the detector still there. A failure with the detector gone
// (or any failure, for a place that keeps it) leaves it for the next attach, as a killed program does.
class TJournalScope {
public:
    TJournalScope(const TJournalPlace& place, TOperationJournal journal);
    ~TJournalScope();
    TJournalScope(const TJournalScope&) = delete;
    TJournalScope& operator=(const TJournalScope&) = delete;

    // The journal stays however the operation ends, a refusal on the way included, until Done:
    // for a write run again over the half-done state an earlier one left behind.
    void KeepUntilDone() { Kept = true; }
    void Done() { Kept = false; }
    // The operation did all it set out to do. Without it, an end without an exception (declined
    // on the way, abandoned) is told to whoever listens as not completed, never as a success.
    void Complete() { Completed = true; }

private:
    TJournalPlace Place;
    TOperationJournal Note;
    int Unwinding;
    bool Completed = false;
    bool Kept = false;
};
