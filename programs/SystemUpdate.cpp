#include "SystemUpdate.h"

#include "ArchiveHeader.h"
#include "CarryOver.h"
#include "ChainWriter.h"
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
#include "SystemFiles.h"
#include "SystemWrites.h"
#include "UsbConnection.h"

#include <filesystem>
#include <optional>

namespace {

constexpr uint16_t SystemProgramId = 1;

TArchiveHeader HeaderAt(TUDataSource& source, int32_t record) {
    uint8_t raw[TArchiveHeader::ByteSize] = {};
    ReadItem(source, record, 0, raw, sizeof raw);
    return TArchiveHeader::FromBytes(raw);
}

// StoreView records of the system program in that version.
std::vector<int> SameProgram(TArchive& store, uint16_t version) {
    std::vector<int> indices;
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = HeaderAt(store.Source, store.Records[size_t(i)].Address);
        if (h.ProgramId == SystemProgramId && h.Version == version)
            indices.push_back(i);
    }
    return indices;
}

std::string SaveBackup(TInstallEnv& env, const std::vector<int>& indices, uint16_t version) {
    std::string path =
        SaveRecordBackup(*env.Programs.StoreView, indices, env.BackupFolder,
                         BackupFileName(env.Serial, "system-v" + FormatVersion(version)), env.Prompter);
    NoteJournalBackup(env.JournalFolder, env.Serial, path);
    return path;
}

// The system record's bytes as memory 0 holds them, its Length read first.
TByteVec ReadSystemRecord(TUDataSource& memory0, int32_t address) {
    uint8_t head[TRecHeader::ByteSize] = {};
    memory0.ReadAt(address, head, sizeof head);
    uint32_t length = GetU32(head);
    if (length < uint32_t(TRecHeader::ByteSize) || length == EndMark ||
        (memory0.Size > 0 && int64_t(address) + length > int64_t(memory0.Size)))
        return {};
    TByteVec bytes(length);
    memory0.ReadAt(address, bytes.data(), int32_t(length));
    return bytes;
}

// The record memory 0 holds before the update, copied to the backup folder in the layout of a
// backup file (the record, then the end mark). Throws TKestaError (IDS_BackupFailed) before anything is
// written when it cannot be saved.
std::string SaveSystemRecord(TInstallEnv& env, uint16_t version) {
    TByteVec bytes = ReadSystemRecord(env.SystemMemory, env.SystemRecordAddress);
    bytes.resize(bytes.size() + 4, 0xFF);
    std::error_code ec;
    std::filesystem::create_directories(env.BackupFolder, ec);
    // Not a ".kbak": a restore would put this memory 0 record into memory 1.
    std::filesystem::path name = BackupFileName(env.Serial, "system-record-v" + FormatVersion(version));
    std::string path = (std::filesystem::path(env.BackupFolder) / name.replace_extension(".mem0")).string();
    if (!SaveFileWhole(bytes, path))
        throw TKestaError(TMessage("IDS_BackupFailed", {path}, "cannot write the file"));
    return path;
}

// The saved record of an earlier attempt, when its file still holds one whole record.
bool LoadSavedRecord(const std::string& path, TArcStream& record) {
    if (path.empty())
        return false;
    try {
        std::vector<TArcStream> records = LoadRecordBackup(path);
        if (records.size() != 1)
            return false;
        record = std::move(records[0]);
        return true;
    } catch (const TKestaError&) {
        return false;
    }
}

// Whether the settings item of the record at address can be walked to. One left damaged by an
// update that was cut off cannot: the new system then starts with the package's own settings.
bool SettingsReadable(TUDataSource& source, int32_t address) {
    try {
        TByteVec settings;
        return ReadItemBytes(source, address, ItemSettings, settings) >= 0;
    } catch (const TKestaError&) {
        return false;
    }
}

void DefragmentAndMark(TInstallEnv& env, TOperationRun& run) {
    run.Changed = true;
    DefragmentAndReload(env);
}

// The journal of a system update on this detector that did not end, if any.
std::optional<TOperationJournal> CutSystemUpdate(TInstallEnv& env) {
    std::optional<TOperationJournal> j = FindUnfinished(env.JournalFolder, env.Serial);
    if (j && j->Operation != TJournalOperation::SystemUpdate)
        j.reset();
    return j;
}

} // namespace

bool SystemRecordWhole(TUDataSource& memory0, int32_t address) {
    return WholeSystemVersion(memory0, address).has_value();
}

std::optional<uint16_t> WholeSystemVersion(TUDataSource& memory0, int32_t address) {
    TArcStream record(ReadSystemRecord(memory0, address));
    if (record.Bytes.empty())
        return std::nullopt;
    try {
        std::vector<TItemInfo> items = ListItems(record, 0);
        if (items.empty() || items.front().Header.Id != ItemHeader || items.front().Header.Compressed() ||
            items.front().Header.Length < uint32_t(TRecHeader::ByteSize + TArchiveHeader::ByteSize))
            return std::nullopt;
        // The walk stops short of a tail too small for an item header: the items must reach it.
        const TItemInfo& last = items.back();
        if (record.Bytes.size() - (size_t(last.Address) + last.Header.Length) >= size_t(TRecHeader::ByteSize))
            return std::nullopt;
        bool loader = false;
        for (const TItemInfo& item : items) {
            loader = loader || item.Header.Id == ItemBody;
            TByteVec data;
            if (item.Header.Compressed())
                ReadItemBytes(record, 0, item.Header.Id, data);
        }
        TArchiveHeader h = HeaderAt(record, 0);
        if (!loader || h.Kind != KindProgram || h.ProgramId != SystemProgramId)
            return std::nullopt;
        return h.Version;
    } catch (const TKestaError&) {
        return std::nullopt;
    }
}

void WriteSystemUpdate(TInstallEnv& env, TPackItems& package, TChainWriter& writer,
                       uint32_t loaderDataAddress, const TProgress& item) {
    env.Prompter.SetTotalProgress(0);
    size_t count = package.Streams.size();
    for (size_t i = 1; i < count; ++i) {
        writer.Add(package.Streams[i], item);
        env.Prompter.SetTotalProgress(int(i * 100 / count));
    }
    WriteSystemRecord(env.SystemMemory, env.SystemRecordAddress, package.Streams.at(0).Bytes, env.Verify,
                      item);
    WriteLoaderDataAddress(env.SystemMemory, loaderDataAddress, env.Verify);
    // The new records join the chain only behind a complete system record.
    writer.Commit();
    env.Prompter.SetTotalProgress(100);
}

TInstallOutcome UpdateSystemPackage(TInstallEnv& env, const std::string& path, uint32_t* loaderDataAddress) {
    if (!env.Programs.Loaded())
        throw TKestaError(TMessage("IDS_NoProgramList"));
    if (!std::filesystem::is_regular_file(path)) {
        env.Prompter.ShowError(TMessage("IDS_FileNotFound", {path}));
        return TInstallOutcome::Refused;
    }
    TPackItems package;
    if (!package.LoadPackage(path, env.PageSize1, true, env.Prompter))
        return TInstallOutcome::Abandoned;
    const TArcStream& record = package.Streams.at(0);
    int64_t need0 = std::max<int64_t>(int64_t(record.Bytes.size()), record.DeclaredLength());
    int64_t room0 = std::max<int64_t>(int64_t(env.SystemMemory.Size) - env.SystemRecordAddress, 0);
    if (need0 > room0) {
        // Written anyway it would run past the end of memory 0 and leave no system at all.
        env.Prompter.ShowError(TMessage("IDS_SystemAreaTooSmall",
                                        {path, std::to_string(need0 / 1024), std::to_string(room0 / 1024)}));
        return TInstallOutcome::Abandoned;
    }
    uint32_t loaderAddress = LoaderDataAddress(record.Bytes, uint32_t(env.SystemRecordAddress));

    // An earlier update cut off leaves memory 0 half old, half new, or new behind records never
    // linked: only this update run again mends it, so it goes ahead whatever the versions say.
    std::optional<TOperationJournal> cut = CutSystemUpdate(env);
    bool whole = SystemRecordWhole(env.SystemMemory, env.SystemRecordAddress);
    int index = -1;
    bool keepData = true;
    TVersionDecision decision;
    uint16_t installedVersion = 0; // whose records in memory 1 the update replaces
    if (cut || !whole) {
        if (!env.Prompter.AskUpdate(
                TMessage("IDS_RepeatSystemUpdate", {FormatVersion(package.Header.Version)}), keepData))
            return TInstallOutcome::Refused;
        decision = DecisionUpdate;
        installedVersion = whole ? HeaderAt(env.SystemMemory, env.SystemRecordAddress).Version
                           : cut ? cut->OldVersion
                                 : 0;
    } else {
        decision = CheckVersion(env, package.Header, index, keepData);
        if (decision == DecisionRefused || decision == DecisionDeclined)
            return TInstallOutcome::Refused;
        installedVersion = HeaderAt(env.SystemMemory, env.SystemRecordAddress).Version;
    }

    TArchive& store = *env.Programs.StoreView;
    TPackageTarget target(package, path);
    std::vector<int> doomed;
    if (decision == DecisionUpdate)
        doomed = keepData ? CarriedRecords(store, target) : SameProgram(store, installedVersion);

    TOperationJournal note;
    note.Operation = TJournalOperation::SystemUpdate;
    note.ProgramId = package.Header.ProgramId;
    note.Version = package.Header.Version;
    note.OldVersion = cut ? cut->OldVersion : decision == DecisionUpdate ? installedVersion : 0;
    std::string names;
    ReadItemText(package.Streams.at(0), 0, ItemNames, names);
    SetJournalNames(note, names);
    note.Source = path;
    for (int i : doomed)
        note.ToRemove.push_back(
            {uint32_t(store.Records[size_t(i)].Address), uint32_t(store.Records[size_t(i)].Length)});
    note.RecordsToWrite = uint32_t(package.Streams.size());
    note.BytesToWrite = uint64_t(package.TotalSize() + need0);
    if (cut)
        note.Backup = cut->Backup; // still the only copy of what the first attempt removed
    // The settings to carry come from the record memory 0 held before the first attempt.
    TArcStream saved;
    if (cut && LoadSavedRecord(cut->SystemRecord, saved))
        note.SystemRecord = cut->SystemRecord;
    else if (whole && decision == DecisionUpdate && keepData && !cut)
        note.SystemRecord = SaveSystemRecord(env, installedVersion);
    if (!note.SystemRecord.empty() && saved.Bytes.empty() && !LoadSavedRecord(note.SystemRecord, saved))
        note.SystemRecord.clear();
    TUDataSource* settingsFrom = nullptr;
    int32_t settingsAt = 0;
    if (!saved.Bytes.empty() && SettingsReadable(saved, 0)) {
        settingsFrom = &saved;
    } else if (whole && SettingsReadable(env.SystemMemory, env.SystemRecordAddress)) {
        settingsFrom = &env.SystemMemory;
        settingsAt = env.SystemRecordAddress;
    }
    TJournalScope journal(KeptJournalPlace(env), note);
    // Declined on the way, a repeated update leaves the detector as cut off as it found it.
    if (cut || !whole)
        journal.KeepUntilDone();

    TOperationRun run(env);
    // Only running the update again mends memory 0, not a restore of the removed records.
    run.BackupMessage = "IDS_SystemBackupKept";
    try {
        if (decision == DecisionUpdate && keepData) {
            TCarryOverEnv carry{*env.Programs.StoreView,
                                env.Prompter,
                                [&] { DefragmentAndMark(env, run); },
                                [&](const std::vector<int>& indices) {
                                    run.Backup = SaveBackup(env, indices, installedVersion);
                                    run.Changed = true; // the removals follow
                                    return run.Backup;
                                },
                                settingsFrom,
                                settingsAt};
            std::string backup;
            if (!SaveProgArchives(carry, target, backup))
                return TInstallOutcome::Abandoned;
        } else if (decision == DecisionUpdate) {
            // Space is settled before anything is removed, so a refusal leaves the old records.
            int64_t freed = 0;
            for (int i : doomed)
                freed += store.Records[size_t(i)].Length;
            int64_t need = package.TotalSize();
            if (!CheckFreeSpace(store, need, freed, path, env.Prompter))
                return TInstallOutcome::Abandoned;
            bool defragment = store.TailSpace() < need;
            if (defragment && !env.Prompter.AskOkCancel(TMessage("IDS_StartDefrag", {path})))
                return TInstallOutcome::Abandoned;
            if (!doomed.empty()) {
                run.Backup = SaveBackup(env, doomed, installedVersion);
                run.Changed = true;
                // From the last, so the indices before stay valid.
                for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
                    store.RemoveRecord(int16_t(*i));
            }
            if (defragment)
                DefragmentAndMark(env, run);
        }
        if (!CheckStoreSpace(*env.Programs.StoreView, package.TotalSize(), path, env.Prompter,
                             [&] { DefragmentAndMark(env, run); })) {
            run.Failed();
            return TInstallOutcome::Abandoned;
        }
        env.Prompter.Pump();
        package.StampHeader();
        TProgressJob job{TMessage("IDS_PackageSink"), path, package.TotalSize()};
        TChainWriter writer(*env.Programs.StoreView, env.Verify);
        env.Prompter.RunWithProgress(job, [&] {
            try {
                WriteSystemUpdate(env, package, writer, loaderAddress, ItemProgress(env.Prompter));
            } catch (...) {
                run.Changed = run.Changed || writer.Wrote();
                writer.TakeBack();
                if (env.SystemRecordWritten)
                    env.SystemRecordWritten(std::nullopt);
                throw;
            }
        });
        if (env.SystemRecordWritten)
            env.SystemRecordWritten(package.Header.Version);
        run.Changed = run.Changed || package.Streams.size() > 1;
        if (loaderDataAddress)
            *loaderDataAddress = loaderAddress;
        if (run.Changed)
            SendNotice(env.Usb, SendProgramsChanged);
        SendNotice(env.Usb, SendSystemUpdated);
        env.Reload();
    } catch (...) {
        run.Failed();
        throw;
    }
    journal.Done();
    journal.Complete();
    // Only an aid to running a cut-off update again: the update is complete.
    if (!note.SystemRecord.empty()) {
        std::error_code ec;
        std::filesystem::remove(note.SystemRecord, ec);
    }
    if (!run.Backup.empty())
        env.Prompter.ShowInfo(TMessage("IDS_BackupSaved", {run.Backup}));
    return TInstallOutcome::Installed;
}

bool RunSystemUpdate(TInstallEnv& env, const std::function<std::string()>& nextFile,
                     uint32_t* loaderDataAddress) {
    TExchangeBracket bracket(env.Usb);
    bool written = false;
    for (std::string path = nextFile(); !path.empty(); path = nextFile()) {
        switch (UpdateSystemPackage(env, path, loaderDataAddress)) {
        case TInstallOutcome::Installed:
            written = true;
            break;
        case TInstallOutcome::Abandoned:
            return written;
        case TInstallOutcome::Refused:
            break;
        }
    }
    return written;
}
