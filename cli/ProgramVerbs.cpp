// kestactl install, remove, defrag, restore and update-system: the device page's program operations.
#include "AppPaths.h"
#include "Archive.h"
#include "Cp1251.h"
#include "Defragmentation.h"
#include "DeviceCommands.h"
#include "Format.h"
#include "Installer.h"
#include "JournalReport.h"
#include "Json.h"
#include "RecordBackup.h"
#include "SystemUpdate.h"
#include "TerminalPrompter.h"
#include "Texts.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

// Polls every half second, one redrawn line of progress.
class TTerminalDefragWaiter : public TDefragWaiter {
public:
    // Prints the message once, then polls the watch with the milliseconds elapsed since the start
    // until it reports Done. Progress is drawn before the Done check, so the final percentages are
    // shown once. On a terminal, one line with the total and file percentages is redrawn in place
    // using a carriage return.
    void Wait(const TMessage& message, TDefragWatch& watch) override {
        Dialogue() << TerminalText(message) << "\n" << std::flush;
        auto start = std::chrono::steady_clock::now();
        while (true) {
            auto now = std::chrono::steady_clock::now();
            TDefragProgress p =
                watch.Poll(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
            if (isatty(STDERR_FILENO)) {
                std::fprintf(
                    stderr, "\r  %s  %s",
                    TrFormat("IDS_DefragTotalPers", {QString::number(p.Total)}).toLocal8Bit().constData(),
                    TrFormat("IDS_DefragFilePers", {QString::number(p.File)}).toLocal8Bit().constData());
                std::fflush(stderr);
            }
            if (watch.Done())
                break;
            // Sleeps the watch's own interval between polls.
            std::this_thread::sleep_for(std::chrono::milliseconds(TDefragWatch::PollIntervalMs));
        }
        // Ends the redrawn progress line so later output starts on a fresh line.
        if (isatty(STDERR_FILENO))
            std::fprintf(stderr, "\n");
    }
};

// The detector attached, ready and carrying a system program, with everything an operation needs.
struct TSession {
    TCliContext& Ctx;
    TDetector& Detector;
    TTerminalPrompter Prompter;
    TTerminalDefragWaiter Waiter;

    explicit TSession(TCliContext& ctx) : Ctx(ctx), Detector(ctx.Detector) {}

    // Attaches and loads the program list. Each verb returns any code other than ExitDone
    // unchanged as its result.
    int Open() { return Ctx.AttachPrograms(); }

    // Built from the session's prompter and waiter with the context's language, verify setting and
    // backup folder. Each verb calls it only after Open succeeds.
    TInstallEnv Env() {
        return Detector.InstallEnv(Prompter, Waiter, Ctx.Language, Ctx.Verify, Ctx.BackupDir());
    }

    // The figures after the operation; under --json with list's names for them.
    void PrintSpace() {
        // Under --json the figures are printed through AddSpaceFigures, so they carry list's
        // member names. Otherwise they are printed as one localized sentence.
        if (Ctx.Json) {
            TJsonObject o;
            std::cout << AddSpaceFigures(o, Detector.Programs).Text() << "\n";
            return;
        }
        TSpaceFigures s = Detector.Programs.Space();
        std::cout << TerminalText(TMessage("IDS_ProgramSpace",
                                           {std::to_string(Detector.Programs.Count()), FormatKB(s.Capacity),
                                            FormatKB(s.Occupied), FormatKB(s.Free)}))
                  << "\n";
    }
};

// Takes the answers given beforehand (--yes, --keep-data or --no-keep-data) and the verb's own
// options out of args, leaving its words; false with why for anything else that looks like an
// option.
bool TakeAnswers(TArgs& args, TTerminalPrompter& prompter, std::string& why,
                 std::vector<TVerbOption> own = {}) {
    // --yes or -y writes straight into prompter.AssumeYes. KeepData is set only when one of the
    // keep options is given, so the prompter's own setting stands otherwise; for example,
    // --no-keep-data sets it to false. Giving both keep options is refused.
    bool keep = false, noKeep = false;
    own.push_back({"--yes", nullptr, nullptr, &prompter.AssumeYes, "-y"});
    own.push_back({"--keep-data", nullptr, nullptr, &keep});
    own.push_back({"--no-keep-data", nullptr, nullptr, &noKeep});
    if (!TakeVerbArgs(args, own, why))
        return false;
    if (keep && noKeep) {
        why = "--keep-data and --no-keep-data exclude each other";
        return false;
    }
    if (keep || noKeep)
        prompter.KeepData = keep;
    return true;
}

} // namespace

int InstallVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "install PKG [--keep-data|--no-keep-data] [--yes]";
    TSession s(ctx);
    TArgs args = input;
    std::string why;
    if (!TakeAnswers(args, s.Prompter, why))
        return ctx.Usage(why, usage);
    if (args.size() != 1)
        return ctx.Usage("install takes one package file", usage);
    std::string path = args[0];
    int opened = s.Open();
    if (opened != ExitDone)
        return opened;
    TInstallEnv env = s.Env();
    bool offered = false;
    // The callback returns the package path on its first call and an empty string on every later
    // one. std::exchange returns false once and true after that.
    bool written = RunInstall(env, [&] { return std::exchange(offered, true) ? std::string() : path; });
    if (!written)
        return ExitFailed;
    s.PrintSpace();
    return ExitDone;
}

int RemoveVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "remove NAME|--index N [--yes]";
    TSession s(ctx);
    TArgs args = input;
    std::string indexText, why;
    if (!TakeAnswers(args, s.Prompter, why, {{"--index", "N", &indexText, nullptr}}))
        return ctx.Usage(why, usage);
    // Exactly one of a name or --index is allowed: a name together with --index, or neither, is
    // refused.
    if (args.size() + (indexText.empty() ? 0 : 1) != 1)
        return ctx.Usage("remove takes a program name or --index N", usage);
    int64_t number = 0;
    if (!NumberOption(indexText, 1, INT32_MAX, number))
        return ctx.Usage("--index counts from 1, as kestactl list shows", usage);
    int opened = s.Open();
    if (opened != ExitDone)
        return opened;
    TProgramList& list = s.Detector.Programs;
    int index = -1;
    if (!indexText.empty()) {
        // --index N selects row N-1, matching the numbers list prints. An N past the end is
        // refused just below.
        index = int(number) - 1;
    } else {
        // Takes the first program whose Russian or English name, decoded from CP1251, equals the
        // word exactly.
        for (int i = 0; i < list.Count() && index < 0; ++i)
            if (DecodeCp1251(list.Column(i, ColRussianName)) == args[0] ||
                DecodeCp1251(list.Column(i, ColEnglishName)) == args[0])
                index = i;
    }
    if (index < 0 || index >= list.Count()) {
        ctx.Error("no such program on the detector (see kestactl list)");
        return ExitFailed;
    }
    TInstallEnv env = s.Env();
    if (!RunRemove(env, index))
        return ExitFailed;
    // The program store is reloaded after removal, so the figures printed next reflect it.
    s.Detector.LoadProgramStore();
    s.PrintSpace();
    return ExitDone;
}

int DefragVerb(TCliContext& ctx, const TArgs& args) {
    if (!args.empty())
        return ctx.Usage("defrag takes no arguments", "defrag");
    TSession s(ctx);
    int opened = s.Open();
    if (opened != ExitDone)
        return opened;
    TInstallEnv env = s.Env();
    // After packing, the device is sent the programs-changed notice before the figures are
    // printed.
    DefragmentAndReload(env);
    SendProgramsChanged(ctx.Usb);
    s.PrintSpace();
    return ExitDone;
}

int RestoreVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "restore FILE [--yes]";
    TSession s(ctx);
    TArgs args = input;
    std::string why;
    if (!TakeAnswers(args, s.Prompter, why))
        return ctx.Usage(why, usage);
    if (args.size() != 1)
        return ctx.Usage("restore takes one backup file", usage);
    // The backup is read before the detector is attached. Its record count is printed only once
    // the detector is open.
    std::vector<TArcStream> records = LoadRecordBackup(args[0]);
    int opened = s.Open();
    if (opened != ExitDone)
        return opened;
    Dialogue() << args[0] << ": " << records.size() << " records\n";
    TInstallEnv env = s.Env();
    RunRestore(env, args[0]);
    s.PrintSpace();
    return ExitDone;
}

int UpdateSystemVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "update-system PKG.spg [--keep-data|--no-keep-data] [--yes]";
    TSession s(ctx);
    TArgs args = input;
    std::string why;
    if (!TakeAnswers(args, s.Prompter, why))
        return ctx.Usage(why, usage);
    if (args.size() != 1)
        return ctx.Usage("update-system takes one system package file", usage);
    std::string path = args[0];
    int opened = s.Open();
    if (opened != ExitDone)
        return opened;
    TInstallEnv env = s.Env();
    bool offered = false;
    // RunSystemUpdate fills in the loader data address. The JSON line is written by hand, with the
    // address in decimal.
    uint32_t loaderDataAddress = 0;
    if (!RunSystemUpdate(
            env, [&] { return std::exchange(offered, true) ? std::string() : path; }, &loaderDataAddress))
        return ExitFailed;
    if (ctx.Json)
        std::cout << "{\"written\":true,\"loader-data-address\":" << loaderDataAddress << "}\n";
    else
        std::cout << TerminalText(TMessage("IDS_SystemUpdated")) << "\n";
    s.PrintSpace();
    return ExitDone;
}
