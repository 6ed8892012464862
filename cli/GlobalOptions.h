#pragma once
// kestactl's global options. They are taken wherever they stand on the command line, before
// the verb or after it (`kestactl check-pkg FILE --json`), as people type them; everything else
// is the verb and its own arguments, in their order. "--" ends the options: what follows goes
// to the verb as it stands.
#include "LanguageId.h"

#include <optional>
#include <string>
#include <vector>

struct TGlobalOptions {
    std::string SimulatorDir; // empty: the real USB bus
    std::string ReplayFile;   // a recorded session to answer from instead of a detector
    std::string RecordFile;   // where the session's transfers are written; empty: not recorded
    bool RecordMaskSerial = false;
    bool Json = false;
    std::optional<TLanguageId> Language;
    bool Verify = true;
    std::string BackupFolder; // empty: not given
    std::string BasesFolder;  // empty: not given
    // The results database, over what the settings file's [Database] section says.
    std::optional<std::string> DbDriver, DbHost, DbPort, DbName, DbUser;
    bool Help = false;
    // Only before the verb: after it, "--version N" is the FPGA verbs' own option.
    bool Version = false;
    std::vector<std::string> Rest; // the verb, then its arguments
};

// False with the reason and the usage line when an option lacks its value or has a bad one.
bool ParseGlobalOptions(const std::vector<std::string>& args, TGlobalOptions& options, std::string& error,
                        std::string& usage);
