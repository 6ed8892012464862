#include "UpdateAll.h"

#include "DeviceCommands.h"
#include "Error.h"
#include "Installer.h"
#include "SystemUpdate.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool NamesBackup(const TMessage& m) {
    return (m.Id == "IDS_BackupKept" || m.Id == "IDS_SystemBackupKept" || m.Id == "IDS_BackupSaved") &&
           !m.Args.empty();
}

// Stands between one update and the user while all run: the update question is answered with the
// choice made for all, messages are kept for the summary, and the update's progress becomes its
// share of the one window's total bar.
class TStepPrompter : public TPrompter {
public:
    TStepPrompter(TPrompter& outer, bool keepData, size_t count)
        : Outer(outer), KeepData(keepData), Count(count) {}

    std::vector<TMessage> Errors;
    std::string Backup;

    void Begin(size_t index) {
        Index = index;
        Errors.clear();
        Backup.clear();
        Outer.SetItemProgress(0);
        Outer.SetTotalProgress(int(index * 100 / Count));
    }

    void ShowError(const TMessage& m) override {
        if (NamesBackup(m))
            Backup = m.Args[0];
        else
            Errors.push_back(m);
    }
    void ShowInfo(const TMessage& m) override {
        if (NamesBackup(m))
            Backup = m.Args[0];
    }
    bool AskOkCancel(const TMessage& m) override { return Outer.AskOkCancel(m); }
    bool AskUpdate(const TMessage&, bool& keepData) override {
        keepData = KeepData;
        return true;
    }
    void SetItemProgress(int percent) override { Outer.SetItemProgress(percent); }
    void SetTotalProgress(int percent) override {
        Outer.SetTotalProgress(int((Index * 100 + size_t(std::clamp(percent, 0, 100))) / Count));
    }
    void Pump() override { Outer.Pump(); }
    // Already inside the one window.
    void RunWithProgress(const TProgressJob&, const std::function<void()>& work) override { work(); }
    void RunArchiveLoad(const TMessage& message, const std::function<void()>& work) override {
        Outer.RunArchiveLoad(message, work);
    }

private:
    TPrompter& Outer;
    bool KeepData;
    size_t Count;
    size_t Index = 0;
};

TInstallEnv WithPrompter(TInstallEnv& env, TPrompter& prompter) {
    // Every field but the prompter: whoever listens for the end of an operation (the register's
    // history) or for the system record written must hear of each update of the run too.
    return TInstallEnv{env.Usb,
                       env.Programs,
                       env.SystemMemory,
                       env.SystemRecordAddress,
                       env.PageSize1,
                       env.Serial,
                       prompter,
                       env.DefragWaiter,
                       env.Reload,
                       env.Language,
                       env.Verify,
                       env.BackupFolder,
                       env.JournalFolder,
                       env.JournalFinished,
                       env.SystemRecordWritten};
}

// Whether the program the update was offered for is still installed at an older version: the list
// may have changed since the folder was compared, and update-all never installs a new program.
bool StillOffered(TInstallEnv& env, const TPackageUpdate& u) {
    for (const TInstalledProgram& p : InstalledPrograms(env))
        if (p.System == u.Installed.System && p.ProgramId == u.Installed.ProgramId &&
            IsUpdate(p, u.Package.Header.Version))
            return true;
    return false;
}

// Runs one update; its outcome and messages go into step.
bool RunStep(TInstallEnv& env, TStepPrompter& prompter, TUpdateStep& step, uint32_t& loaderDataAddress) {
    const TFolderPackage& p = step.Update.Package;
    try {
        if (!StillOffered(env, step.Update)) {
            step.Reason = TMessage("IDS_UpdateNoLongerNewer");
            return true;
        }
        TInstallOutcome outcome =
            p.System ? UpdateSystemPackage(env, p.File, &loaderDataAddress) : InstallPackage(env, p.File);
        step.Backup = prompter.Backup;
        switch (outcome) {
        case TInstallOutcome::Installed:
            step.Result = TUpdateResult::Updated;
            return true;
        case TInstallOutcome::Refused:
            // The version rules turned it down after all (the file changed since it was read).
            step.Reason =
                prompter.Errors.empty() ? TMessage("IDS_UpdateNoLongerNewer") : prompter.Errors.back();
            return true;
        case TInstallOutcome::Abandoned:
            step.Result = TUpdateResult::Failed;
            step.Reason = prompter.Errors.empty() ? TMessage("IDS_UpdateAbandoned") : prompter.Errors.back();
            return false;
        }
    } catch (const TKestaError& e) {
        step.Reason = e.Message;
    } catch (const std::exception& e) {
        step.Reason = TMessage("IDS_UpdateFailedDetail", {}, e.what());
    }
    step.Result = TUpdateResult::Failed;
    step.Backup = prompter.Backup;
    return false;
}

} // namespace

int TUpdateAllSummary::Count(TUpdateResult result) const {
    return int(
        std::count_if(Steps.begin(), Steps.end(), [&](const TUpdateStep& s) { return s.Result == result; }));
}

TUpdateAllSummary UpdateAll(TInstallEnv& env, const std::vector<TPackageUpdate>& updates,
                            const TUpdateAllOptions& options) {
    TUpdateAllSummary summary;
    for (const TPackageUpdate& u : updates)
        summary.Steps.push_back({u, TUpdateResult::Skipped, TMessage("IDS_UpdateNotReached"), {}});
    if (updates.empty())
        return summary;
    TStepPrompter prompter(env.Prompter, options.KeepData, updates.size());
    TInstallEnv stepEnv = WithPrompter(env, prompter);
    int64_t bytes = 0;
    for (const TPackageUpdate& u : updates)
        bytes += int64_t(u.Package.Size);
    // The window names the folder: the packages go through it one after the other.
    TProgressJob job{TMessage("IDS_UpdateAllSink"),
                     fs::path(updates.front().Package.File).parent_path().string(), bytes};
    env.Prompter.RunWithProgress(job, [&] {
        for (size_t i = 0; i < summary.Steps.size(); ++i) {
            TUpdateStep& step = summary.Steps[i];
            step.Reason = TMessage();
            prompter.Begin(i);
            bool goOn = RunStep(stepEnv, prompter, step, summary.LoaderDataAddress);
            if (step.Result != TUpdateResult::Skipped && options.AfterUpdate) {
                // Whoever keeps a record of the detector learns here what each update did to it.
                options.AfterUpdate(step);
            }
            if (!goOn)
                break;
        }
        env.Prompter.SetTotalProgress(100);
    });
    return summary;
}

TUpdateAllSummary RunUpdateAll(TInstallEnv& env, const std::vector<TPackageUpdate>& updates,
                               const TUpdateAllOptions& options) {
    TExchangeBracket bracket(env.Usb);
    return UpdateAll(env, updates, options);
}

const char* UpdateResultId(TUpdateResult r) {
    switch (r) {
    case TUpdateResult::Updated:
        return "IDS_UpdateResultUpdated";
    case TUpdateResult::Failed:
        return "IDS_UpdateResultFailed";
    case TUpdateResult::Skipped:
        break;
    }
    return "IDS_UpdateResultSkipped";
}
