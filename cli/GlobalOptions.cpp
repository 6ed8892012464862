/*
 * Pulls kestactl's global options out of the whole argument list and hands every other word to the
 * verb. Flags set their field at once. Valued options take "--name=VALUE" or the next word. Any
 * word that is not a known option is appended to Rest in the order it came. A repeated option
 * keeps its last value. Parsing stops at the first bad value, reporting it through Fail. Two
 * cross-checks after the loop apply wherever the options stood on the line.
 */
#include "GlobalOptions.h"

#include "Language.h"

#include <algorithm>
#include <iterator>

namespace {

// Copies why and line into the out-strings before returning, so callers can pass pointers into
// strings built in the call itself. It returns false so every refusal reads `return Fail(...)`.
bool Fail(std::string& error, std::string& usage, const char* why, const char* line) {
    error = why;
    usage = line;
    return false;
}

} // namespace

bool ParseGlobalOptions(const std::vector<std::string>& args, TGlobalOptions& options, std::string& error,
                        std::string& usage) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Everything after "--" reaches the verb untouched: `kestactl -- --json` gives the verb
        // the word "--json".
        if (a == "--") {
            options.Rest.insert(options.Rest.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        if (a == "--json") {
            options.Json = true;
            continue;
        }
        if (a == "--no-verify") {
            options.Verify = false;
            continue;
        }
        if (a == "--record-mask-serial") {
            options.RecordMaskSerial = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            options.Help = true;
            continue;
        }
        // Once a verb is in Rest, "--version" and the number after it are not known options, so
        // both go to Rest for the FPGA verbs.
        if (a == "--version" && options.Rest.empty()) {
            options.Version = true;
            continue;
        }
        // The options with a value: "--name VALUE" or "--name=VALUE".
        size_t eq = a.find('=');
        // With no '=', substr(0, npos) is the whole word. "--lang=ru" gives name "--lang" and
        // value "ru".
        std::string name = a.substr(0, eq);
        static const char* const dbOptions[] = {"--db-driver", "--db-host", "--db-port", "--db-name",
                                                "--db-user"};
        bool db = std::find(std::begin(dbOptions), std::end(dbOptions), name) != std::end(dbOptions);
        static const char* const valued[] = {"--simulator", "--lang",   "--backup-dir",
                                             "--bases",     "--record", "--replay"};
        // The verb, its arguments and any option unknown here keep their order in Rest.
        if (!db && std::find(std::begin(valued), std::end(valued), name) == std::end(valued)) {
            options.Rest.push_back(a);
            continue;
        }
        std::string value;
        // The next word is taken as the value even when it looks like an option: "--simulator
        // --json" names a folder called "--json". An option standing last, or written "--name=",
        // gets an empty value, and every branch below refuses that.
        if (eq != std::string::npos)
            value = a.substr(eq + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        if (db) {
            if (name == "--db-driver") {
                if (value != "sqlite" && value != "postgres")
                    return Fail(error, usage, "--db-driver is sqlite or postgres",
                                "--db-driver sqlite|postgres VERB ...");
                options.DbDriver = value;
            } else if (name == "--db-port") {
                // At most five digits are checked before std::stoi, so stoi neither throws nor
                // overflows. The range test then refuses "0" and "99999". "08080" passes and is
                // stored as typed.
                bool digits =
                    !value.empty() && value.size() <= 5 &&
                    std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (!digits || std::stoi(value) < 1 || std::stoi(value) > 65535)
                    return Fail(error, usage, "--db-port is a port number", "--db-port PORT VERB ...");
                options.DbPort = value;
            } else if (value.empty()) {
                return Fail(error, usage, (name + " needs a value").c_str(),
                            "--db-host HOST --db-name NAME --db-user USER VERB ...");
            } else {
                (name == "--db-host"   ? options.DbHost
                 : name == "--db-name" ? options.DbName
                                       : options.DbUser) = value;
            }
        } else if (name == "--simulator") {
            if (value.empty())
                return Fail(error, usage, "--simulator needs a folder", "--simulator DIR VERB ...");
            options.SimulatorDir = value;
        } else if (name == "--record" || name == "--replay") {
            if (value.empty())
                return Fail(error, usage, (name + " needs a file").c_str(),
                            (name + " FILE VERB ...").c_str());
            (name == "--record" ? options.RecordFile : options.ReplayFile) = value;
        } else if (name == "--lang") {
            if (value != "ru" && value != "en")
                return Fail(error, usage, "--lang is ru or en", "--lang ru|en VERB ...");
            // Language stays unset unless --lang is given. Any other value is refused.
            options.Language = value == "ru" ? TLanguageId::Russian : TLanguageId::English;
        } else if (name == "--bases") {
            if (value.empty())
                return Fail(error, usage, "--bases needs a folder", "--bases DIR VERB ...");
            options.BasesFolder = value;
        } else {
            if (value.empty())
                return Fail(error, usage, "--backup-dir needs a folder", "--backup-dir DIR VERB ...");
            options.BackupFolder = value;
        }
    }
    // A replay is the detector: there is no simulated one beside it.
    if (!options.ReplayFile.empty() && !options.SimulatorDir.empty())
        return Fail(error, usage, "--replay and --simulator exclude each other", "--replay FILE VERB ...");
    // This check runs after the loop, so "--record-mask-serial" may come before or after
    // "--record".
    if (options.RecordMaskSerial && options.RecordFile.empty())
        return Fail(error, usage, "--record-mask-serial needs --record",
                    "--record FILE --record-mask-serial VERB ...");
    return true;
}
