#pragma once
// "Update all": the updates a package folder offers, installed one after the other through the
// ordinary update operations (backups, journal, read-back), settings and archives kept unless told
// otherwise, under one progress window. The update question is answered once for all; what each
// update would have shown goes into its line of the summary instead of a message box of its own.
// The first failure stops the run there: the detector stays as that update's failure path leaves
// it, and the updates behind it are skipped.
#include "Message.h"
#include "PackageFolder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TInstallEnv;

enum class TUpdateResult { Updated, Failed, Skipped };
// The text that names a result in the summary.
const char* UpdateResultId(TUpdateResult result);

struct TUpdateStep {
    TPackageUpdate Update;
    TUpdateResult Result = TUpdateResult::Skipped;
    TMessage Reason;    // why it failed or was skipped
    std::string Backup; // the records the update removed, saved before it removed them
};

struct TUpdateAllSummary {
    std::vector<TUpdateStep> Steps;
    // The loader data address a system update wrote into the identity record; 0: none written.
    uint32_t LoaderDataAddress = 0;
    int Count(TUpdateResult result) const;
    bool AllUpdated() const { return Count(TUpdateResult::Updated) == int(Steps.size()); }
};

struct TUpdateAllOptions {
    bool KeepData = true; // carry settings and archives over each update
    // Called after each update that ran (updated or failed), with what it did; must not throw.
    std::function<void(const TUpdateStep&)> AfterUpdate;
};

// Runs the updates in order. The caller brackets the exchange and marks the detector busy;
// RunUpdateAll brackets it itself. Errors of the updates do not pass out: they are in the summary.
TUpdateAllSummary UpdateAll(TInstallEnv& env, const std::vector<TPackageUpdate>& updates,
                            const TUpdateAllOptions& options);
TUpdateAllSummary RunUpdateAll(TInstallEnv& env, const std::vector<TPackageUpdate>& updates,
                               const TUpdateAllOptions& options);
