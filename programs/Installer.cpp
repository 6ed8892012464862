/*
 * Installs, updates, removes and restores program records in memory 1, and the Run* entry points
 * wrap each operation in one TExchangeBracket. InstallPackage loads a package and lets
 * CheckVersion choose install, update or refusal. It journals what will be removed and written,
 * makes room by carrying data over or by removing the old records, defragmenting when the tail is
 * short. Then it writes every stream through a chain writer and reloads the views. Removals save a
 * backup and note it in the journal before the first record goes. A failure marks the run failed
 * and rethrows, so the journal is completed only after success.
 */
#include "Installer.h"

#include "ArchiveHeader.h"
#include "CarryOver.h"
#include "ChainWriter.h"
#include "Cp1251.h"
#include "Defragmentation.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "LittleEndian.h"
#include "OperationJournal.h"
#include "OperationRun.h"
#include "PackItems.h"
#include "PackageTarget.h"
#include "ProgramList.h"
#include "RecordBackup.h"
#include "SpacePlanning.h"
#include "UsbConnection.h"

#include <filesystem>

namespace {

// Reads the first TArchiveHeader::ByteSize bytes of item 0 of the record at address record into a
// zero-filled buffer.
TArchiveHeader CommonHeader(TUDataSource& source, int32_t record) {
    uint8_t raw[TArchiveHeader::ByteSize] = {};
    ReadItem(source, record, 0, raw, sizeof raw);
    return TArchiveHeader::FromBytes(raw);
}

// index is a position in the store's record list; at() throws std::out_of_range when it is outside
// it.
TArchiveHeader CommonHeader(TArchive& store, int index) {
    return CommonHeader(store.Source, store.Records.at(size_t(index)).Address);
}

// Base of a backup file name: the English program name, or "system" for -1. An empty name becomes
// "program" plus the ProgramId, so ProgramId 7 gives "program7-v" followed by the formatted
// version.
std::string ProgramLabel(TInstallEnv& env, int index, const TArchiveHeader& h) {
    std::string name = index >= 0 ? DecodeCp1251(env.Programs.ProgramName(index, TLanguageId::English))
                                  : std::string("system");
    if (name.empty())
        name = "program" + std::to_string(h.ProgramId);
    return name + "-v" + FormatVersion(h.Version);
}

std::string Backup(TInstallEnv& env, TArchive& store, const std::vector<int>& indices,
                   const std::string& label) {
    // The file is named from the serial and label, and its path goes into the journal so an
    // unfinished operation still names it.
    std::string path =
        SaveRecordBackup(store, indices, env.BackupFolder, BackupFileName(env.Serial, label), env.Prompter);
    NoteJournalBackup(env.JournalFolder, env.Serial, path);
    return path;
}

// Records of the store that share ProgramId and Version with target.
std::vector<int> SameProgram(TArchive& store, const TArchiveHeader& target) {
    // Positions follow the store's current order and are valid only until the next removal.
    std::vector<int> indices;
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = CommonHeader(store, i);
        if (h.ProgramId == target.ProgramId && h.Version == target.Version)
            indices.push_back(i);
    }
    return indices;
}

// For -1, the system program's record is read from the system memory. Any other index is a
// position in ProgramView, not in StoreView.
TArchiveHeader TargetOf(TInstallEnv& env, int index) {
    if (index < 0)
        return CommonHeader(env.SystemMemory, env.SystemRecordAddress);
    return CommonHeader(*env.Programs.ProgramView, index);
}

// Saves and removes every memory 1 record with the ProgramId and Version of program number index
// (-1: the system program). run learns of the backup before the first removal.
void RemoveRecordsOf(TInstallEnv& env, int index, TOperationRun& run) {
    TArchive& store = *env.Programs.StoreView;
    TArchiveHeader target = TargetOf(env, index);
    std::vector<int> doomed = SameProgram(store, target);
    // Nothing is backed up when no record matches, and run.Backup then stays as it was.
    if (!doomed.empty())
        run.Backup = Backup(env, store, doomed, ProgramLabel(env, index, target));
    // Set before the first removal, so a failure part way through still counts as a change to
    // memory 1.
    run.Changed = true;
    // Headers are matched again instead of reusing doomed, because the positions in doomed change
    // once a record is removed.
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = CommonHeader(store, i);
        if (h.ProgramId == target.ProgramId && h.Version == target.Version) {
            store.RemoveRecord(int16_t(i));
            // Position i is looked at again, since after a removal it holds the record that
            // followed.
            --i;
        }
    }
    // The system program (-1) has no entry in the program view to drop.
    if (index >= 0)
        env.Programs.ProgramView->RemoveRecord(int16_t(index));
}

// The package's names (item 2: Russian, a NUL, English) for the journal.
void NamesOf(TPackItems& package, TOperationJournal& j) {
    std::string names;
    ReadItemText(package.Streams.at(0), 0, ItemNames, names);
    SetJournalNames(j, names);
}

// What an operation on program number index (-1: the system program) is about to do.
TOperationJournal Journal(TInstallEnv& env, TJournalOperation operation, int index, bool removes) {
    // Returns a journal holding only Operation when no journal is kept, nothing is removed, no
    // reader exists or index is past the list. -1 passes the last test and describes the system
    // program.
    TOperationJournal j;
    j.Operation = operation;
    if (env.JournalFolder.empty() || !removes || !env.Programs.Reader || index >= env.Programs.Count())
        return j;
    // Nothing writes while the records are looked at: their first pages may as well be cached.
    TCachingScope caching(*env.Programs.Reader);
    TArchiveHeader target = TargetOf(env, index);
    j.ProgramId = target.ProgramId;
    j.Version = target.Version;
    if (index >= 0) {
        j.NameRu = DecodeCp1251(env.Programs.ProgramName(index, TLanguageId::Russian));
        j.NameEn = DecodeCp1251(env.Programs.ProgramName(index, TLanguageId::English));
    }
    TArchive& store = *env.Programs.StoreView;
    for (int i : SameProgram(store, target))
        j.ToRemove.push_back(
            {uint32_t(store.Records[size_t(i)].Address), uint32_t(store.Records[size_t(i)].Length)});
    return j;
}

} // namespace

// index -1 checks the system record in system memory. Otherwise the program list is searched and
// index is set to the highest version with the same ProgramId, or to 0 when none is found.
// installed 0 means not installed, so the result is DecisionInstall.
TVersionDecision CheckVersion(TInstallEnv& env, const TProgramHeader& h, int& index, bool& keepData) {
    int16_t installed = 0;
    std::string name;
    bool system = index == -1;
    if (system) {
        uint8_t raw[TProgramHeader::ByteSize] = {};
        ReadItem(env.SystemMemory, env.SystemRecordAddress, 0, raw, sizeof raw);
        installed = int16_t(TProgramHeader::FromBytes(raw).Version);
        std::string names;
        // Item 2 of a record cut off during its write may fail to read; the name is then empty but
        // the version check still runs.
        try {
            ReadItemText(env.SystemMemory, env.SystemRecordAddress, 2, names);
        } catch (const TKestaError&) {
            // A record whose write was cut off keeps its old header: the update is offered again.
            names.clear();
        }
        // Item 2 holds the Russian name, a NUL, then the English name.
        size_t nul = names.find('\0');
        // Russian, or text without a NUL, takes everything up to the NUL (the whole string when
        // there is none). "Имя\0Name" with English chosen gives "Name".
        name = env.Language == TLanguageId::Russian || nul == std::string::npos ? names.substr(0, nul)
                                                                                : names.substr(nul + 1);
        name = DecodeCp1251(name.c_str());
    } else {
        int best = 0;
        for (int i = 0; i < env.Programs.Count(); ++i) {
            TProgramHeader p = env.Programs.ReadProgramHeader(i);
            // Versions are compared as int16_t; for instance versions 3 and 5 on the detector
            // leave installed 5 at the second one's position.
            if (p.ProgramId == h.ProgramId && int16_t(p.Version) > installed) {
                installed = int16_t(p.Version);
                best = i;
            }
        }
        index = best;
        if (installed != 0)
            name = DecodeCp1251(env.Programs.ProgramName(best, env.Language));
    }
    if (installed == 0)
        return DecisionInstall;
    // Installed 3, package 5: keepData starts true as the question's default, and the user's
    // answer decides between update and decline. Equal versions, or a newer installed one, are
    // refused with an error shown.
    if (int(installed) < int(h.Version)) {
        keepData = true;
        TMessage question(system ? "IDS_LoaderEarlyVersion" : "IDS_EarlyVersion",
                          {name, FormatVersion(installed), FormatVersion(h.Version)});
        return env.Prompter.AskUpdate(question, keepData) ? DecisionUpdate : DecisionDeclined;
    }
    if (int(installed) == int(h.Version)) {
        env.Prompter.ShowError(TMessage("IDS_ProgAlreadyInstalled", {name, FormatVersion(installed)}));
        return DecisionRefused;
    }
    env.Prompter.ShowError(TMessage(system ? "IDS_LoaderLaterVersion" : "IDS_LaterVersion",
                                    {name, FormatVersion(h.Version), FormatVersion(installed)}));
    return DecisionRefused;
}

// Returns the backup path, empty when no record matched.
std::string RemoveProgramRecords(TInstallEnv& env, int index) {
    TOperationRun run(env);
    RemoveRecordsOf(env, index, run);
    return run.Backup;
}

void WriteStreams(TInstallEnv& env, TPackItems& package, TChainWriter& writer, const TProgress& item) {
    env.Prompter.SetTotalProgress(0);
    size_t count = package.Streams.size();
    // Total progress after each stream: with 4 streams, 25, 50, 75 and 100.
    for (size_t i = 0; i < count; ++i) {
        writer.Add(package.Streams[i], item);
        env.Prompter.SetTotalProgress(int((i + 1) * 100 / count));
    }
    // The program appears with all its records or not at all.
    writer.Commit();
}

// Defragmentation moves records, so the views are reloaded whether it succeeded or threw.
void DefragmentAndReload(TInstallEnv& env) {
    try {
        StartDefragmentation(env.Usb, env.DefragWaiter, TMessage("IDS_DefragProgArcMes"));
    } catch (...) {
        env.Reload();
        throw;
    }
    env.Reload();
}

TInstallOutcome InstallPackage(TInstallEnv& env, const std::string& path) {
    // Every caller, not only the pages that grey out their buttons: the list's views are used below.
    if (!env.Programs.Loaded())
        throw TKestaError(TMessage("IDS_NoProgramList"));
    // Refused lets RunInstall try the next file; Abandoned, returned from here on, stops it.
    if (!std::filesystem::is_regular_file(path)) {
        env.Prompter.ShowError(TMessage("IDS_FileNotFound", {path}));
        return TInstallOutcome::Refused;
    }
    TPackItems package;
    if (!package.LoadPackage(path, env.PageSize1, false, env.Prompter))
        return TInstallOutcome::Abandoned;
    // Any value but -1 makes CheckVersion search the program list; it then holds the chosen
    // program's position.
    int index = 0;
    bool keepData = true;
    TVersionDecision decision = CheckVersion(env, package.Header, index, keepData);
    if (decision == DecisionRefused || decision == DecisionDeclined)
        return TInstallOutcome::Refused;

    // Only an update removes records, so only then does the journal list them.
    TOperationJournal note =
        Journal(env, decision == DecisionUpdate ? TJournalOperation::Update : TJournalOperation::Install,
                index, decision == DecisionUpdate);
    // Journal put the installed version in Version; it moves to OldVersion before the package's
    // version replaces it.
    note.OldVersion = note.Version;
    note.ProgramId = package.Header.ProgramId;
    note.Version = package.Header.Version;
    NamesOf(package, note);
    note.Source = path;
    note.RecordsToWrite = uint32_t(package.Streams.size());
    note.BytesToWrite = uint64_t(package.TotalSize());
    // Completed only at the end of a successful install.
    TJournalScope journal(JournalPlace(env), note);

    TOperationRun run(env);
    TPackageTarget target(package, path);
    try {
        // SaveProgArchives decides space, backup and removals itself. Its backup callback sets
        // Changed because removals follow it.
        if (decision == DecisionUpdate && keepData) {
            TCarryOverEnv carry{*env.Programs.StoreView,
                                env.Prompter,
                                [&] { DefragmentAndReload(env); },
                                [&](const std::vector<int>& indices) {
                                    run.Backup = Backup(env, *env.Programs.StoreView, indices,
                                                        ProgramLabel(env, index, TargetOf(env, index)));
                                    run.Changed = true; // the removals follow
                                    return run.Backup;
                                },
                                &env.SystemMemory,
                                env.SystemRecordAddress};
            std::string backup;
            if (!SaveProgArchives(carry, target, backup))
                return TInstallOutcome::Abandoned;
        } else if (decision == DecisionUpdate) {
            // Space is settled before anything is removed, so a refusal leaves the old program in place.
            TArchive& store = *env.Programs.StoreView;
            // The bytes of the records about to be removed count as free. For example, an old 40
            // kB program lets a 50 kB package fit in 10 kB of free space.
            int64_t freed = 0;
            for (int i : SameProgram(store, TargetOf(env, index)))
                freed += store.Records[size_t(i)].Length;
            int64_t need = package.TotalSize();
            if (!CheckFreeSpace(store, need, freed, path, env.Prompter))
                return TInstallOutcome::Abandoned;
            // Asked before the removal, so declining leaves the old program in place.
            bool defragment = store.TailSpace() < need;
            if (defragment && !env.Prompter.AskOkCancel(TMessage("IDS_StartDefrag", {path})))
                return TInstallOutcome::Abandoned;
            RemoveRecordsOf(env, index, run);
            if (defragment)
                DefragmentAndReload(env);
        }
        // Runs for installs and both kinds of update. Its callback defragments, which changes
        // memory 1.
        if (!CheckStoreSpace(*env.Programs.StoreView, package.TotalSize(), path, env.Prompter, [&] {
                run.Changed = true;
                DefragmentAndReload(env);
            })) {
            // Declined after old records went: the update ends here, their backup is all there is.
            run.Failed();
            return TInstallOutcome::Abandoned;
        }
        // Lets the interface process events before the long write starts.
        env.Prompter.Pump();
        package.StampHeader();
        TProgressJob job{TMessage("IDS_PackageSink"), path, package.TotalSize()};
        // A defragmentation reloads the views: the writer appends to the current one.
        TChainWriter current(*env.Programs.StoreView, env.Verify);
        env.Prompter.RunWithProgress(job, [&] {
            try {
                WriteStreams(env, package, current, ItemProgress(env.Prompter));
            } catch (...) {
                // Records written before the failure are taken back, but memory 1 counts as
                // changed if anything reached it.
                run.Changed = run.Changed || current.Wrote();
                current.TakeBack();
                throw;
            }
        });
        // The detector is told before the views are reloaded, and the new records are then checked
        // against the reloaded store view.
        run.Changed = true;
        NotifyProgramsChanged(env.Usb);
        env.Reload();
        current.RequireListed(*env.Programs.StoreView);
    } catch (...) {
        // Any failure, including one from Reload or the listing check, marks the run failed and
        // leaves the journal incomplete.
        run.Failed();
        throw;
    }
    journal.Complete();
    if (!run.Backup.empty())
        env.Prompter.ShowInfo(TMessage("IDS_BackupSaved", {run.Backup}));
    return TInstallOutcome::Installed;
}

bool RemoveProgram(TInstallEnv& env, int index) {
    // An empty list returns false without asking.
    if (env.Programs.Count() == 0)
        return false;
    // An index out of range falls back to the first program: with 3 programs, index 5 removes
    // program 0 once confirmed.
    if (index < 0 || index >= env.Programs.Count())
        index = 0;
    std::string name = DecodeCp1251(env.Programs.ProgramName(index, env.Language));
    if (!env.Prompter.AskOkCancel(TMessage("IDS_RemoveProgConf", {name})))
        return false;
    // The journal is written before anything is removed, with the records to be removed listed.
    TJournalScope journal(JournalPlace(env), Journal(env, TJournalOperation::Removal, index, true));
    TOperationRun run(env);
    try {
        RemoveRecordsOf(env, index, run);
        NotifyProgramsChanged(env.Usb);
    } catch (...) {
        run.Failed();
        throw;
    }
    journal.Complete();
    if (!run.Backup.empty())
        env.Prompter.ShowInfo(TMessage("IDS_BackupSaved", {run.Backup}));
    return true;
}

// Unlike InstallPackage, there is no check here that the program list was loaded.
void RestoreBackup(TInstallEnv& env, const std::string& path) {
    TOperationRun run(env);
    TChainWriter writer(*env.Programs.StoreView, env.Verify);
    try {
        RestoreRecordBackup(writer, path, env.Prompter, ItemProgress(env.Prompter), JournalPlace(env));
    } catch (...) {
        // Assigned rather than combined: only what the writer put into memory counts as a change.
        run.Changed = writer.Wrote();
        writer.TakeBack();
        run.Failed();
        throw;
    }
    // Same order as an install: notice, reload, then the restored records checked against the new
    // store view.
    NotifyProgramsChanged(env.Usb);
    env.Reload();
    writer.RequireListed(*env.Programs.StoreView);
}

// One exchange spans every file tried. Refused moves on to the next file, Installed and Abandoned
// end the loop, and an empty path ends it with false.
bool RunInstall(TInstallEnv& env, const std::function<std::string()>& nextFile) {
    TExchangeBracket bracket(env.Usb);
    for (std::string path = nextFile(); !path.empty(); path = nextFile()) {
        switch (InstallPackage(env, path)) {
        case TInstallOutcome::Installed:
            return true;
        case TInstallOutcome::Abandoned:
            return false;
        case TInstallOutcome::Refused:
            break;
        }
    }
    return false;
}

// The exchange opens before the confirmation question and closes when the removal returns or
// throws.
bool RunRemove(TInstallEnv& env, int index) {
    TExchangeBracket bracket(env.Usb);
    return RemoveProgram(env, index);
}

// The exchange ends when the restore returns or throws.
void RunRestore(TInstallEnv& env, const std::string& path) {
    TExchangeBracket bracket(env.Usb);
    RestoreBackup(env, path);
}
