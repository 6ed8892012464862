/*
 * Space checks before records are written: CheckFreeSpace compares the need with free space plus
 * what pending removals free, and CheckStoreSpace adds a tail check that may ask whether to
 * defragment.
 */
#include "SpacePlanning.h"

#include "Archive.h"

bool CheckFreeSpace(const TArchive& store, int64_t need, int64_t extra, const std::string& packagePath,
                    TPrompter& prompter) {
    // Free space of 40 KiB plus 20 KiB of extra meets a 60 KiB need.
    int64_t available = int64_t(store.FreeSpace()) + extra;
    if (available >= need)
        return true;
    prompter.ShowError(TMessage("IDS_NotEnaphArcSpace", {packagePath, std::to_string(need / 1024),
                                                         std::to_string(available / 1024)}));
    return false;
}

bool CheckStoreSpace(const TArchive& store, int64_t need, const std::string& packagePath, TPrompter& prompter,
                     const std::function<void()>& defragment) {
    if (!CheckFreeSpace(store, need, 0, packagePath, prompter))
        return false;
    if (store.TailSpace() >= need)
        return true;
    if (!prompter.AskOkCancel(TMessage("IDS_StartDefrag", {packagePath})))
        return false;
    defragment();
    return true;
}
