#pragma once
// What every kestactl verb gets: the parsed global options, the USB link (real or simulated)
// and the output conventions.
#include "UsbConnection.h"

#include <memory>
#include <string>
#include <vector>

class TSimSession;

enum TExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitNoDetector = 3 };

struct TCliContext {
    TCliContext();
    ~TCliContext();

    std::string SimulatorDir; // empty: the real USB bus
    bool Json = false;
    int Language = 2;         // 1 Russian, 2 English: the messages' language
    bool Verify = true;       // read written records back
    std::string BackupFolder; // empty: beside the program, or the user's data folder
    std::string BasesFolder;  // the results database's folder; empty: where the window keeps it
    std::string Program = "kestactl";

    TUSBConnection Usb;
    std::unique_ptr<TSimSession> Sim;

    // Picks the call table (simulator or libusb) and checks for the detector. Prints the reason
    // and returns the exit code when it is not there, else ExitDone.
    int Attach();
    // Saves the simulated detector's state, if any.
    void Finish();

    // Where records removed from the detector are saved first.
    std::string BackupDir() const;

    // Errors go to stderr, prefixed with the program name.
    void Error(const std::string& text) const;
    // Usage error: prints text and the usage line, returns ExitUsage.
    int Usage(const std::string& text, const std::string& usage) const;
};

// Parses a decimal or 0x-prefixed number; false on anything else.
bool ParseNumber(const std::string& text, int64_t& value);
