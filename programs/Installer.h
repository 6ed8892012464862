#pragma once
// Installing, updating and removing the detector's programs: the version rules, the carry-over
// of settings and archives, the space tests, the write of a package's streams at the tail of
// memory 1 (each record read back and compared), and removal. Every record about to be removed
// is first saved to a backup file.
#include "LanguageId.h"
#include "ProgramHeader.h"
#include "Progress.h"
#include "Prompter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct TOperationJournal;

class TUSBConnection;
class TUDataSource;
class TProgramList;
class TPackItems;
class TDefragWaiter;
class TChainWriter;

enum TVersionDecision { DecisionInstall = 3, DecisionRefused = 4, DecisionUpdate = 5, DecisionDeclined = 6 };

enum class TInstallOutcome {
    Installed,
    Refused,  // not written; the file dialog opens again
    Abandoned // not written; the operation ends
};

struct TInstallEnv {
    TUSBConnection& Usb;
    TProgramList& Programs;     // ProgramView and StoreView over memory 1
    TUDataSource& SystemMemory; // memory 0, holding the system program's record
    int32_t SystemRecordAddress = 0;
    uint32_t PageSize1 = 0;
    uint32_t Serial = 0; // names backup files
    TPrompter& Prompter;
    TDefragWaiter& DefragWaiter;
    std::function<void()> Reload; // LoadProgramStore: new accessors and views, refreshed display
    TLanguageId Language = TLanguageId::Russian;
    bool Verify = true; // read every written record back
    std::string BackupFolder;
    // Where the journal of an operation in progress is kept; empty: no journal.
    std::string JournalFolder = {};
    // Told when an operation with a journal ends (true: it completed).
    std::function<void(const TOperationJournal&, bool)> JournalFinished = {};
    // Told what the system record holds once a system update has written it: the new version,
    // or none when the write stopped part way and the record may be cut.
    std::function<void(std::optional<uint16_t>)> SystemRecordWritten = {};
};

// Compares package header h with what is installed: index -1 the system program, else the
// program list (index receives the program number found). keepData carries the update dialog's
// "keep settings and archives" box.
TVersionDecision CheckVersion(TInstallEnv& env, const TProgramHeader& h, int& index, bool& keepData);

// Removes every memory 1 record of program number index (-1: the system program) with its
// ProgramId and Version, after saving them to a backup file. Returns the backup's path.
std::string RemoveProgramRecords(TInstallEnv& env, int index);

// Appends every stream at the tail of memory 1 through writer (which reads each back when it
// verifies) and commits them together; item shows each record's progress, the prompter's total
// bar the streams done.
void WriteStreams(TInstallEnv& env, TPackItems& package, TChainWriter& writer, const TProgress& item = {});

// One package file through the version rules, carry-over, space tests and the write; sends
// CmdProgramsChanged and reloads after a write. The caller brackets the exchange. When it fails
// part way, the records it wrote are taken back, CmdProgramsChanged still goes out when memory 1
// may have changed, and the user is told where the backup of removed records is. Without a read
// program list it throws TKestaError (IDS_NoProgramList) before anything is sent.
TInstallOutcome InstallPackage(TInstallEnv& env, const std::string& path);

// Asks, then removes program number index. False when declined or there is nothing to remove.
bool RemoveProgram(TInstallEnv& env, int index);

// The install as the tool button runs it: inside one exchange, packages from nextFile (empty
// when the user cancels) until one is written or the operation ends. Returns true when a
// package was written.
bool RunInstall(TInstallEnv& env, const std::function<std::string()>& nextFile);
// The removal as the tool button runs it, inside one exchange.
bool RunRemove(TInstallEnv& env, int index);

// Writes the records of a backup file back at the tail of memory 1 and reloads. When it fails
// part way, the records it wrote are taken back and CmdProgramsChanged still goes out when
// memory 1 changed. The caller brackets the exchange; RunRestore does so itself.
void RestoreBackup(TInstallEnv& env, const std::string& path);
void RunRestore(TInstallEnv& env, const std::string& path);

// Sends CmdStartDefrag, waits for the device and reloads (also when the wait failed).
void DefragmentAndReload(TInstallEnv& env);
