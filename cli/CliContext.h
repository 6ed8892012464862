#pragma once
// What every kestactl verb gets: the parsed global options, the detector (real or simulated)
// and the output conventions.
#include "Detector.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFleetRecorder;
struct TLoggedWrite;
class TResultsDatabase;

enum TExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitNoDetector = 3 };

struct TCliContext {
    TCliContext();
    ~TCliContext();

    std::string SimulatorDir; // empty: the real USB bus
    std::string ReplayFile;   // answer from this recorded session instead
    bool Json = false;
    TLanguageId Language = TLanguageId::English; // of the messages
    bool Verify = true;                          // read written records back
    std::string BackupFolder;                    // empty: beside the program, or the user's data folder
    std::string BasesFolder; // the results database's folder; empty: where the window keeps it
    // --db-driver, --db-host, --db-port, --db-name, --db-user: over the settings file's [Database].
    std::optional<std::string> DbDriver, DbHost, DbPort, DbName, DbUser;
    std::string Program = "kestactl";
    // False: the register is left alone (the verbs that only read it, tests of the rest).
    bool FleetRecording = true;

    TDetector Detector;
    TUSBConnection& Usb = Detector.Usb;

    // Opens the link (simulator or libusb) and attaches the detector: state, identity and program
    // list. Prints the reason and returns the exit code when it is not there, else ExitDone.
    int Attach();
    // Attach, then insists on a ready detector with a system program and a readable program list.
    int AttachPrograms();
    // The shop's register in the results database: the detector as read at attach, each operation's
    // history entry as it ends, and the detector again at Finish once something changed it. A
    // database that cannot be written only costs a warning line. Null until first asked for; null
    // again when the database cannot be opened.
    TFleetRecorder* Fleet();
    void NoteDetectorSeen(bool synced = false);
    // Something changed the detector (an operation, a synchronisation, a factory write): Finish
    // writes its row again.
    bool FleetChanged = false;
    bool FleetSynced = false;
    void Warn(const TMessage& message) const;
    // Runs a factory write and adds its row to the production log, failed or not (see
    // RunLoggedWrite); the row's texts in the chosen language.
    bool LoggedWrite(TLoggedWrite write);

    // Lets the detector go and saves the simulated one's state, if any.
    void Finish();
    // Records every transfer of this run to path. Prints the reason and returns false when the
    // file cannot be written.
    bool StartRecording(const std::string& path, bool maskSerial);
    // The exit code once the verb returned code: a replay that stopped at a transfer the program
    // sent differently, or a recording that could not be written to its end, is a failure, and
    // is said so.
    int Conclude(int code);

    // Where records removed from the detector are saved first.
    std::string BackupDir() const;

    // Errors go to stderr, prefixed with the program name.
    void Error(const std::string& text) const;
    // Usage error: prints text and the usage line, returns ExitUsage.
    int Usage(const std::string& text, const std::string& usage) const;

private:
    std::unique_ptr<TResultsDatabase> FleetDb;
    std::unique_ptr<TFleetRecorder> FleetRec;
    bool FleetTried = false;
};

// Parses a decimal or 0x-prefixed number; false on anything else.
bool ParseNumber(const std::string& text, int64_t& value);
