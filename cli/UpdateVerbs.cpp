// kestactl updates and update-all: what a folder of packages offers the attached detector, and all
// of it installed in one run.
#include "Defragmentation.h"
#include "Format.h"
#include "Installer.h"
#include "Json.h"
#include "PackageFolder.h"
#include "TerminalPrompter.h"
#include "Texts.h"
#include "UpdateAll.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <iostream>

namespace {

// Scans the folder and compares it with the attached detector's programs; prints the reason and
// returns the exit code when either cannot be done.
int Offer(TCliContext& ctx, TInstallEnv& env, const std::string& folder, TFolderOffer& offer) {
    // Returns ExitFailed after printing why when the folder cannot be scanned; offer is filled
    // only on success.
    TPackageFolder packages;
    std::string why;
    if (!packages.Scan(folder, why)) {
        ctx.Error("cannot read the package folder " + why);
        return ExitFailed;
    }
    offer = CompareWithInstalled(packages.Packages(), InstalledPrograms(env));
    return ExitDone;
}

std::string VersionText(int64_t version) {
    return FormatVersion(version);
}

// A message on one line of the list, its technical detail in brackets behind it.
std::string OneLine(const TMessage& message) {
    // The message is rebuilt without its detail so the detail shows once, in brackets; newlines
    // become spaces to keep the entry on one line.
    std::string text = TerminalText(TMessage(message.Id, message.Args));
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return message.Detail.empty() ? text : text + " (" + message.Detail + ")";
}

void PrintOffer(TCliContext& ctx, const TFolderOffer& offer) {
    // Each array is built by joining object texts with commas and is inserted with AddRaw so it is
    // not quoted as a string: two updates give "[{...},{...}]", none gives "[]".
    if (ctx.Json) {
        std::string updates, invalid;
        for (const TPackageUpdate& u : offer.Updates)
            updates +=
                (updates.empty() ? "" : ",") + TJsonObject()
                                                   .Add("id", int(u.Installed.ProgramId))
                                                   .Add("name", u.Installed.Name(ctx.Language))
                                                   .Add("installed", VersionText(u.Installed.Version))
                                                   .Add("version", VersionText(u.Package.Header.Version))
                                                   .Add("file", u.Package.File)
                                                   .Text();
        for (const TFolderPackage& p : offer.Invalid)
            invalid += (invalid.empty() ? "" : ",") +
                       TJsonObject().Add("file", p.File).Add("reason", p.Reason).Text();
        std::cout << TJsonObject()
                         .AddRaw("updates", "[" + updates + "]")
                         .AddRaw("invalid", "[" + invalid + "]")
                         .Text()
                  << "\n";
        return;
    }
    // The text form is a headline with the number of updates, one line per update, then one line
    // per unusable package with its reason.
    std::cout << TerminalText(UpdatesAvailableMessage(offer.Updates.size())) << "\n";
    for (const TPackageUpdate& u : offer.Updates)
        std::cout << "  " << u.Installed.Name(ctx.Language) << "  " << VersionText(u.Installed.Version)
                  << " -> " << VersionText(u.Package.Header.Version) << "  " << u.Package.File << "\n";
    for (const TFolderPackage& p : offer.Invalid)
        std::cout << OneLine(TMessage("IDS_FolderPackageInvalid", {p.File}, p.Reason)) << "\n";
}

const char* ResultKey(TUpdateResult r) {
    // Any result other than Updated or Failed is reported as "skipped".
    return r == TUpdateResult::Updated ? "updated" : r == TUpdateResult::Failed ? "failed" : "skipped";
}

void PrintSummary(TCliContext& ctx, const TUpdateAllSummary& summary) {
    if (ctx.Json) {
        std::string steps;
        for (const TUpdateStep& s : summary.Steps) {
            TJsonObject o;
            o.Add("id", int(s.Update.Installed.ProgramId))
                .Add("name", s.Update.Installed.Name(ctx.Language))
                .Add("installed", VersionText(s.Update.Installed.Version))
                .Add("version", VersionText(s.Update.Package.Header.Version))
                .Add("file", s.Update.Package.File)
                .Add("result", ResultKey(s.Result));
            // Reason and backup are added only when the step has them, so a missing key means
            // none.
            if (!s.Reason.Id.empty())
                o.Add("reason", OneLine(s.Reason));
            if (!s.Backup.empty())
                o.Add("backup", s.Backup);
            steps += (steps.empty() ? "" : ",") + o.Text();
        }
        // The totals come from summary.Count, separately from the per-step list.
        std::cout << TJsonObject()
                         .AddRaw("steps", "[" + steps + "]")
                         .Add("updated", summary.Count(TUpdateResult::Updated))
                         .Add("failed", summary.Count(TUpdateResult::Failed))
                         .Add("skipped", summary.Count(TUpdateResult::Skipped))
                         .Text()
                  << "\n";
        return;
    }
    std::cout << TerminalText(TMessage("IDS_UpdateAllSummary",
                                       {std::to_string(summary.Count(TUpdateResult::Updated)),
                                        std::to_string(summary.Count(TUpdateResult::Failed)),
                                        std::to_string(summary.Count(TUpdateResult::Skipped))}))
              << "\n";
    for (const TUpdateStep& s : summary.Steps) {
        std::cout << "  " << TerminalText(TMessage(UpdateResultId(s.Result))) << ": "
                  << s.Update.Installed.Name(ctx.Language) << " " << VersionText(s.Update.Installed.Version)
                  << " -> " << VersionText(s.Update.Package.Header.Version) << "\n";
        if (!s.Reason.Id.empty())
            std::cout << "    " << OneLine(s.Reason) << "\n";
        if (!s.Backup.empty())
            std::cout << "    " << TerminalText(TMessage("IDS_BackupSaved", {s.Backup})) << "\n";
    }
}

} // namespace

int UpdatesVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "updates DIR [--json]";
    TArgs args = input;
    std::string why;
    if (!TakeVerbOptions(args, {}, why))
        return ctx.Usage(why, usage);
    // The empty table leaves every option in args, so a leftover word beginning with "--" is an
    // unknown option and gets the usage error.
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return ctx.Usage("updates takes one package folder", usage);
    // An attach failure's exit code is returned as it is.
    int opened = ctx.AttachPrograms();
    if (opened != ExitDone)
        return opened;
    TTerminalPrompter prompter;
    TQuietDefragWaiter waiter;
    // Listing only reads the detector, but it builds the same environment as update-all so
    // InstalledPrograms sees the same state.
    TInstallEnv env = ctx.Detector.InstallEnv(prompter, waiter, ctx.Language, ctx.Verify, ctx.BackupDir());
    TFolderOffer offer;
    int scanned = Offer(ctx, env, args[0], offer);
    if (scanned != ExitDone)
        return scanned;
    PrintOffer(ctx, offer);
    return ExitDone;
}

int UpdateAllVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "update-all DIR [--yes] [--keep-data|--no-keep-data]";
    TArgs args = input;
    bool yes = false, keep = false, noKeep = false;
    std::string why;
    if (!TakeVerbOptions(args,
                         {{"--yes", nullptr, nullptr, &yes},
                          {"--keep-data", nullptr, nullptr, &keep},
                          {"--no-keep-data", nullptr, nullptr, &noKeep}},
                         why))
        return ctx.Usage(why, usage);
    // Neither flag means keep, as keepData below shows.
    if (keep && noKeep)
        return ctx.Usage("--keep-data and --no-keep-data exclude each other", usage);
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return ctx.Usage("update-all takes one package folder", usage);
    int opened = ctx.AttachPrograms();
    if (opened != ExitDone)
        return opened;
    TTerminalPrompter prompter;
    prompter.AssumeYes = yes;
    TQuietDefragWaiter waiter;
    TInstallEnv env = ctx.Detector.InstallEnv(prompter, waiter, ctx.Language, ctx.Verify, ctx.BackupDir());
    TFolderOffer offer;
    int scanned = Offer(ctx, env, args[0], offer);
    if (scanned != ExitDone)
        return scanned;
    // Under --json the offer is not printed, so standard output holds only the summary object.
    if (!ctx.Json)
        PrintOffer(ctx, offer);
    // With nothing to update the verb succeeds without asking anything.
    if (offer.Updates.empty())
        return ExitDone;
    bool keepData = !noKeep;
    TMessage question("IDS_UpdateAllConfirm", {std::to_string(offer.Updates.size())});
    // Under --json there is no prompt, and only --yes lets the run go ahead. Otherwise AskOkCancel
    // asks, or answers yes by itself when AssumeYes is set.
    if (!(ctx.Json ? yes : prompter.AskOkCancel(question))) {
        if (ctx.Json)
            ctx.Error("update-all --json runs only with --yes");
        return ExitFailed;
    }
    TUpdateAllOptions options;
    options.KeepData = keepData;
    TUpdateAllSummary summary = RunUpdateAll(env, offer.Updates, options);
    // A nonzero loader data address from the run replaces the one in DevInfo.
    if (summary.LoaderDataAddress)
        ctx.Detector.DevInfo.LoaderDataAddr = summary.LoaderDataAddress;
    PrintSummary(ctx, summary);
    // The exit is ExitDone only when the summary reports every update done.
    return summary.AllUpdated() ? ExitDone : ExitFailed;
}
