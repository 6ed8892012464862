// kestactl: the workstation's device operations for scripts and production lines.
#include "Error.h"
#include "Language.h"
#include "TerminalPrompter.h"
#include "Verbs.h"

#include <QCoreApplication>

#include <cstring>
#include <iostream>

namespace {

void PrintHelp(std::ostream& out) {
    out << "usage: kestactl [--simulator DIR] [--json] VERB [ARGS]\n\n"
           "  --simulator DIR  work with the simulated detector kept in DIR instead of the USB bus\n"
           "  --json           print results as JSON\n"
           "  --lang ru|en     language of messages (default: from LANG)\n"
           "  --no-verify      do not read written records back\n"
           "  --backup-dir DIR where records are saved before they are removed from the detector\n"
           "  --bases DIR      the folder of the inspection results database\n\nverbs:\n";
    for (const TVerb& v : Verbs())
        out << "  " << v.Name << " " << v.Usage << "\n      " << v.Summary << "\n";
    out << "\nexit codes: 0 done, 1 failed, 2 usage, 3 no detector\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TCliContext ctx;
    const char* lang = std::getenv("LANG");
    ctx.Language = lang && std::strncmp(lang, "ru", 2) == 0 ? TLanguage::Russian : TLanguage::English;
    TArgs rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (rest.empty() && a == "--simulator") {
            if (i + 1 >= argc)
                return ctx.Usage("--simulator needs a folder", "--simulator DIR VERB ...");
            ctx.SimulatorDir = argv[++i];
        } else if (rest.empty() && a.rfind("--simulator=", 0) == 0) {
            ctx.SimulatorDir = a.substr(12);
        } else if (rest.empty() && a == "--json") {
            ctx.Json = true;
        } else if (rest.empty() && a == "--no-verify") {
            ctx.Verify = false;
        } else if (rest.empty() && a == "--lang" && i + 1 < argc) {
            std::string l = argv[++i];
            if (l != "ru" && l != "en")
                return ctx.Usage("--lang is ru or en", "--lang ru|en VERB ...");
            ctx.Language = l == "ru" ? TLanguage::Russian : TLanguage::English;
        } else if (rest.empty() && a == "--backup-dir" && i + 1 < argc) {
            ctx.BackupFolder = argv[++i];
        } else if (rest.empty() && a == "--bases" && i + 1 < argc) {
            ctx.BasesFolder = argv[++i];
        } else if (rest.empty() && (a == "--help" || a == "-h")) {
            PrintHelp(std::cout);
            return ExitDone;
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty()) {
        PrintHelp(std::cerr);
        return ExitUsage;
    }
    TLanguage language;
    language.Apply(ctx.Language);
    for (const TVerb& v : Verbs()) {
        if (rest[0] != v.Name)
            continue;
        TArgs args(rest.begin() + 1, rest.end());
        try {
            int code = v.Run(ctx, args);
            ctx.Finish();
            return code;
        } catch (const TKestaError& e) {
            ctx.Error(TerminalText(e.Message));
            ctx.Finish();
            return ExitFailed;
        } catch (const std::exception& e) {
            ctx.Error(e.what());
            ctx.Finish();
            return ExitFailed;
        }
    }
    ctx.Error("unknown verb '" + rest[0] + "'");
    PrintHelp(std::cerr);
    return ExitUsage;
}
