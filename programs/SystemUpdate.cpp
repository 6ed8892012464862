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

namespace {

TArchiveHeader HeaderAt(TUDataSource& source, int32_t record) {
    uint8_t raw[TArchiveHeader::ByteSize] = {};
    ReadItem(source, record, 0, raw, sizeof raw);
    return TArchiveHeader::FromBytes(raw);
}

// StoreView records with the ProgramId and Version of target.
std::vector<int> SameProgram(TArchive& store, const TArchiveHeader& target) {
    std::vector<int> indices;
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = HeaderAt(store.Source, store.Records[size_t(i)].Address);
        if (h.ProgramId == target.ProgramId && h.Version == target.Version)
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

// Whether the installed record's settings item can be walked to. One left damaged by an update
// that was cut off cannot: the new system then starts with the package's own settings.
bool SettingsReadable(TInstallEnv& env) {
    try {
        TByteVec settings;
        return ReadItemBytes(env.SystemMemory, env.SystemRecordAddress, ItemSettings, settings) >= 0;
    } catch (const TKestaError&) {
        return false;
    }
}

void DefragmentAndMark(TInstallEnv& env, TOperationRun& run) {
    run.Changed = true;
    DefragmentAndReload(env);
}

} // namespace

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

    int index = -1;
    bool keepData = true;
    TVersionDecision decision = CheckVersion(env, package.Header, index, keepData);
    if (decision == DecisionRefused || decision == DecisionDeclined)
        return TInstallOutcome::Refused;

    TArchive& store = *env.Programs.StoreView;
    TArchiveHeader installed = HeaderAt(env.SystemMemory, env.SystemRecordAddress);
    TPackageTarget target(package, path);
    std::vector<int> doomed;
    if (decision == DecisionUpdate)
        doomed = keepData ? CarriedRecords(store, target) : SameProgram(store, installed);

    TOperationJournal note;
    note.Operation = TJournalOperation::SystemUpdate;
    note.ProgramId = package.Header.ProgramId;
    note.Version = package.Header.Version;
    note.OldVersion = decision == DecisionUpdate ? installed.Version : 0;
    std::string names;
    ReadItemText(package.Streams.at(0), 0, ItemNames, names);
    SetJournalNames(note, names);
    note.Source = path;
    for (int i : doomed)
        note.ToRemove.push_back(
            {uint32_t(store.Records[size_t(i)].Address), uint32_t(store.Records[size_t(i)].Length)});
    note.RecordsToWrite = uint32_t(package.Streams.size());
    note.BytesToWrite = uint64_t(package.TotalSize() + need0);
    TJournalScope journal(JournalPlace(env), note);

    TOperationRun run(env);
    try {
        if (decision == DecisionUpdate && keepData) {
            TCarryOverEnv carry{*env.Programs.StoreView,
                                env.Prompter,
                                [&] { DefragmentAndMark(env, run); },
                                [&](const std::vector<int>& indices) {
                                    run.Backup = SaveBackup(env, indices, installed.Version);
                                    run.Changed = true; // the removals follow
                                    return run.Backup;
                                },
                                SettingsReadable(env) ? &env.SystemMemory : nullptr,
                                env.SystemRecordAddress};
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
                run.Backup = SaveBackup(env, doomed, installed.Version);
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
                throw;
            }
        });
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
