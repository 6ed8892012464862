// kestactl: the workstation's device operations for scripts and production lines.
#include "Error.h"
#include "GlobalOptions.h"
#include "Language.h"
#include "TerminalPrompter.h"
#include "Verbs.h"

#include <QGuiApplication>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// Shared by --help, which prints to stdout and exits 0, and by a missing or unknown verb, which
// prints to stderr and exits with the usage code.
void PrintHelp(std::ostream& out) {
    out << "usage: kestactl [--simulator DIR | --replay FILE] [--record FILE] [--json] VERB [ARGS]\n"
           "  (the options below may also follow the verb; -- ends them)\n\n"
           "  --simulator DIR  work with the simulated detector kept in DIR instead of the USB bus\n"
           "  --replay FILE    work with a detector that answers from the session recorded in FILE\n"
           "  --record FILE    write every USB transfer of this run to FILE (for a bug report)\n"
           "  --record-mask-serial  write zeros for the detector's serial number in the recording\n"
           "  --json           print results as JSON\n"
           "  --version        print the version (before a verb only)\n"
           "  --lang ru|en     language of messages (default: from LANG)\n"
           "  --no-verify      do not read written records back\n"
           "  --backup-dir DIR where records are saved before they are removed from the detector\n"
           "  --bases DIR      the folder of the inspection results database\n"
           "  --db-driver sqlite|postgres  the results database engine (default: the window's\n"
           "                   settings, else sqlite in the Bases folder)\n"
           "  --db-host HOST, --db-port PORT, --db-name NAME, --db-user USER\n"
           "                   the PostgreSQL server of a shared results database; the password\n"
           "                   comes from PGPASSWORD or ~/.pgpass\n\nverbs:\n";
    // Rows come in the table's order: the name and usage on one line, then the summary indented on
    // the next.
    for (const TVerb& v : Verbs())
        out << "  " << v.Name << " " << v.Usage << "\n      " << v.Summary << "\n";
    out << "\nexit codes: 0 done, 1 failed, 2 usage, 3 no detector\n";
}

// True when the verb draws text: the protocol and the map's legend.
bool NeedsGui(int argc, char** argv) {
    // Parses the global options once before any Qt application exists, because its kind must be
    // chosen at construction. A parse error here simply gives false, and main's own parse reports
    // it. For kestactl --json map ... the rest starts with map, so the answer is true.
    TGlobalOptions options;
    std::string error, usage;
    return ParseGlobalOptions(TArgs(argv + 1, argv + argc), options, error, usage) && !options.Rest.empty() &&
           (options.Rest[0] == "report" || options.Rest[0] == "map");
}

} // namespace

int main(int argc, char** argv) {
    // Text on the PDF protocol needs the fonts of a GUI application; kestactl never shows a
    // window, so it needs no display either. Other verbs keep the plain application.
    std::unique_ptr<QCoreApplication> app;
    if (NeedsGui(argc, argv)) {
        // A platform the user set in QT_QPA_PLATFORM is left as it is; only an unset or empty one
        // becomes offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The window's name, so an installed kestactl shares the user's Bases and Backups with it.
    QCoreApplication::setApplicationName("kesta-awp");
    TCliContext ctx;
    const char* lang = std::getenv("LANG");
    // A LANG such as ru_RU.UTF-8 selects Russian; an unset LANG or any other value selects
    // English. --lang replaces either choice below.
    ctx.Language = lang && std::strncmp(lang, "ru", 2) == 0 ? TLanguageId::Russian : TLanguageId::English;
    TGlobalOptions options;
    std::string error, usage;
    if (!ParseGlobalOptions(TArgs(argv + 1, argv + argc), options, error, usage))
        return ctx.Usage(error, usage);
    // Help and version return before the context takes any option, so they start no recording and
    // run no verb.
    if (options.Help) {
        PrintHelp(std::cout);
        return ExitDone;
    }
    if (options.Version) {
        std::cout << "kestactl " KESTA_VERSION "\n";
        return ExitDone;
    }
    ctx.SimulatorDir = options.SimulatorDir;
    ctx.ReplayFile = options.ReplayFile;
    ctx.Json = options.Json;
    SetDialogueToStderr(options.Json);
    if (options.Language)
        ctx.Language = *options.Language;
    ctx.Verify = options.Verify;
    // An empty folder option leaves the context's own default in place.
    if (!options.BackupFolder.empty())
        ctx.BackupFolder = options.BackupFolder;
    if (!options.BasesFolder.empty())
        ctx.BasesFolder = options.BasesFolder;
    ctx.DbDriver = options.DbDriver;
    ctx.DbHost = options.DbHost;
    ctx.DbPort = options.DbPort;
    ctx.DbName = options.DbName;
    ctx.DbUser = options.DbUser;
    const TArgs& rest = options.Rest;
    if (rest.empty()) {
        PrintHelp(std::cerr);
        return ExitUsage;
    }
    TLanguage language;
    language.Apply(int(ctx.Language));
    // Recording over the session being replayed would empty it before it is read.
    std::error_code same;
    // The error_code form does not throw. A record file that does not exist yet compares as not
    // the same, so a fresh recording passes.
    if (!options.RecordFile.empty() && !options.ReplayFile.empty() &&
        std::filesystem::equivalent(options.RecordFile, options.ReplayFile, same))
        return ctx.Usage("--record and --replay name the same file",
                         "--replay FILE --record OTHER-FILE VERB ...");
    // Recording starts before the verb runs, so its first transfer is captured. If recording
    // cannot start, no verb runs and the run fails.
    if (!options.RecordFile.empty() && !ctx.StartRecording(options.RecordFile, options.RecordMaskSerial))
        return ExitFailed;
    // The first row whose name equals the verb wins.
    for (const TVerb& v : Verbs()) {
        if (rest[0] != v.Name)
            continue;
        TArgs args(rest.begin() + 1, rest.end());
        try {
            // ctx.Finish runs on this path and on both failure paths before the code goes through
            // ctx.Conclude.
            int code = v.Run(ctx, args);
            ctx.Finish();
            return ctx.Conclude(code);
        } catch (const TKestaError& e) {
            ctx.Error(TerminalText(e.Message));
            ctx.Finish();
            return ctx.Conclude(ExitFailed);
        } catch (const std::exception& e) {
            ctx.Error(e.what());
            ctx.Finish();
            return ctx.Conclude(ExitFailed);
        }
    }
    ctx.Error("unknown verb '" + rest[0] + "'");
    PrintHelp(std::cerr);
    return ExitUsage;
}
