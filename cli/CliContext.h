#pragma once
// What every kestactl verb gets: the parsed global options, the detector (real or simulated)
// and the output conventions.
#include "Detector.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

    TDetector Detector;
    TUSBConnection& Usb = Detector.Usb;

    // Opens the link (simulator or libusb) and attaches the detector: state, identity and program
    // list. Prints the reason and returns the exit code when it is not there, else ExitDone.
    int Attach();
    // Attach, then insists on a ready detector with a system program and a readable program list.
    int AttachPrograms();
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
};

// Parses a decimal or 0x-prefixed number; false on anything else.
bool ParseNumber(const std::string& text, int64_t& value);
