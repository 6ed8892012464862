#include "Installer.h"

#include "ArchiveHeader.h"
#include "CarryOver.h"
#include "Cp1251.h"
#include "Defragmentation.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "LittleEndian.h"
#include "OperationJournal.h"
#include "PackItems.h"
#include "ProgramList.h"
#include "RecordBackup.h"
#include "SpacePlanning.h"
#include "UsbConnection.h"

#include <filesystem>

namespace {

constexpr int16_t ItemArea = 1;

// The package side of a carry-over.
class TPackageTarget : public TCarryOverTarget {
public:
    TPackageTarget(TPackItems& package, std::string path) : Package(package), Path(std::move(path)) {}
    uint16_t ProgramId() const override { return Package.Header.ProgramId; }
    bool IsSystem() const override { return Package.IsSystem; }
    TArcStream& ProgramStream() override { return Package.Streams.at(0); }
    int64_t ArchiveRoom(uint32_t number) override {
        int index = Package.FindArchiveStream(number);
        if (index < 0)
            return -1;
        TArcStream& s = Package.Streams[size_t(index)];
        int32_t area = FindItem(s, 0, ItemArea);
        return area < 0 ? -1 : int64_t(GetU32(&s.Bytes[size_t(area)])) - 8;
    }
    void FillArchive(uint32_t number, const TByteVec& bytes) override {
        Package.FillArchiveStream(number, bytes);
    }
    int64_t TotalSize() const override { return Package.TotalSize(); }
    std::string FileName() const override { return Path; }

private:
    TPackItems& Package;
    std::string Path;
};

// Clears the link's progress hook however the write ends.
struct THookGuard {
    TUSBConnection& Usb;
    ~THookGuard() { Usb.ClearProgressHook(); }
};

TArchiveHeader CommonHeader(TUDataSource& source, int32_t record) {
    uint8_t raw[TArchiveHeader::ByteSize] = {};
    ReadItem(source, record, 0, raw, sizeof raw);
    return TArchiveHeader::FromBytes(raw);
}

TArchiveHeader CommonHeader(TArchive& store, int index) {
    return CommonHeader(store.Source, store.Records.at(size_t(index)).Address);
}

std::string ProgramLabel(TInstallEnv& env, int index, const TArchiveHeader& h) {
    std::string name = index >= 0 ? DecodeCp1251(env.Programs.ProgramName(index, 2)) : std::string("system");
    if (name.empty())
        name = "program" + std::to_string(h.ProgramId);
    return name + "-v" + FormatVersion(h.Version);
}

std::string Backup(TInstallEnv& env, TArchive& store, const std::vector<int>& indices,
                   const std::string& label) {
    std::string path = SaveRecordBackup(store, indices, env.BackupFolder, BackupFileName(env.Serial, label),
                                        env.Prompter);
    NoteJournalBackup(env.JournalFolder, env.Serial, path);
    return path;
}

// Records of the store that share ProgramId and Version with target.
std::vector<int> SameProgram(TArchive& store, const TArchiveHeader& target) {
    std::vector<int> indices;
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = CommonHeader(store, i);
        if (h.ProgramId == target.ProgramId && h.Version == target.Version)
            indices.push_back(i);
    }
    return indices;
}

TArchiveHeader TargetOf(TInstallEnv& env, int index) {
    if (index < 0)
        return CommonHeader(env.SystemMemory, env.SystemRecordAddress);
    return CommonHeader(*env.Programs.ProgramView, index);
}

void Verify(TInstallEnv& env, int32_t address, const TArcStream& stream) {
    TByteVec back(stream.Bytes.size());
    env.Usb.ReadData(back, uint32_t(address), 1);
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i] != stream.Bytes[i])
            throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(uint32_t(address) + uint32_t(i))},
                                        "memory 1 holds " + std::to_string(back[i]) + " where " +
                                            std::to_string(stream.Bytes[i]) + " was written"));
    TByteVec mark(4);
    uint32_t markAt = uint32_t(address) + stream.DeclaredLength();
    env.Usb.ReadData(mark, markAt, 1);
    if (mark != TByteVec(4, 0xFF))
        throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(markAt)}, "the end mark did not stick"));
}

TJournalPlace JournalPlace(TInstallEnv& env) {
    return {env.JournalFolder, env.Serial, [&env] { return !env.Usb.IsDevicePresent(); }};
}

// The package's names (item 2: Russian, a NUL, English) for the journal.
void NamesOf(TPackItems& package, TOperationJournal& j) {
    std::string names;
    ReadItemText(package.Streams.at(0), 0, ItemNames, names);
    SetJournalNames(j, names);
}

// What an operation on program number index (-1: the system program) is about to do.
TOperationJournal Journal(TInstallEnv& env, TJournalOperation operation, int index, bool removes) {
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
        j.NameRu = DecodeCp1251(env.Programs.ProgramName(index, 1));
        j.NameEn = DecodeCp1251(env.Programs.ProgramName(index, 2));
    }
    TArchive& store = *env.Programs.StoreView;
    for (int i : SameProgram(store, target))
        j.ToRemove.push_back({uint32_t(store.Records[size_t(i)].Address), uint32_t(store.Records[size_t(i)].Length)});
    return j;
}

} // namespace

TVersionDecision CheckVersion(TInstallEnv& env, const TProgramHeader& h, int& index, bool& keepData) {
    int16_t installed = 0;
    std::string name;
    bool system = index == -1;
    if (system) {
        uint8_t raw[TProgramHeader::ByteSize] = {};
        ReadItem(env.SystemMemory, env.SystemRecordAddress, 0, raw, sizeof raw);
        installed = int16_t(TProgramHeader::FromBytes(raw).Version);
        std::string names;
        ReadItemText(env.SystemMemory, env.SystemRecordAddress, 2, names);
        // Item 2 holds the Russian name, a NUL, then the English name.
        size_t nul = names.find('\0');
        name = env.Language == 1 || nul == std::string::npos ? names.substr(0, nul) : names.substr(nul + 1);
        name = DecodeCp1251(name.c_str());
    } else {
        int best = 0;
        for (int i = 0; i < env.Programs.Count(); ++i) {
            TProgramHeader p = env.Programs.ReadProgramHeader(i);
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

std::string RemoveProgramRecords(TInstallEnv& env, int index) {
    TArchive& store = *env.Programs.StoreView;
    TArchiveHeader target = TargetOf(env, index);
    std::vector<int> doomed = SameProgram(store, target);
    std::string backup;
    if (!doomed.empty())
        backup = Backup(env, store, doomed, ProgramLabel(env, index, target));
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = CommonHeader(store, i);
        if (h.ProgramId == target.ProgramId && h.Version == target.Version) {
            store.RemoveRecord(int16_t(i));
            --i;
        }
    }
    if (index >= 0)
        env.Programs.ProgramView->RemoveRecord(int16_t(index));
    return backup;
}

void WriteStreams(TInstallEnv& env, TPackItems& package) {
    TArchive& store = *env.Programs.StoreView;
    THookGuard guard{env.Usb};
    env.Usb.SetProgressHook([&](int32_t p) { env.Prompter.SetItemProgress(p); });
    env.Prompter.SetTotalProgress(0);
    size_t count = package.Streams.size();
    for (size_t i = 0; i < count; ++i) {
        const TArcStream& stream = package.Streams[i];
        int32_t address = store.AppendRecord(stream);
        if (env.Verify)
            Verify(env, address, stream);
        env.Prompter.SetTotalProgress(int((i + 1) * 100 / count));
    }
}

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
    if (!std::filesystem::is_regular_file(path)) {
        env.Prompter.ShowError(TMessage("IDS_FileNotFound", {path}));
        return TInstallOutcome::Refused;
    }
    TPackItems package;
    if (!package.LoadPackage(path, env.PageSize1, false, env.Prompter))
        return TInstallOutcome::Abandoned;
    int index = 0;
    bool keepData = true;
    TVersionDecision decision = CheckVersion(env, package.Header, index, keepData);
    if (decision == DecisionRefused || decision == DecisionDeclined)
        return TInstallOutcome::Refused;

    TOperationJournal note = Journal(env, decision == DecisionUpdate ? TJournalOperation::Update
                                                                      : TJournalOperation::Install,
                                     index, decision == DecisionUpdate);
    note.OldVersion = note.Version;
    note.ProgramId = package.Header.ProgramId;
    note.Version = package.Header.Version;
    NamesOf(package, note);
    note.Source = path;
    note.RecordsToWrite = uint32_t(package.Streams.size());
    note.BytesToWrite = uint64_t(package.TotalSize());
    TJournalScope journal(JournalPlace(env), note);

    std::string backup;
    TPackageTarget target(package, path);
    if (decision == DecisionUpdate && keepData) {
        TCarryOverEnv carry{*env.Programs.StoreView,
                            env.Prompter,
                            [&] { DefragmentAndReload(env); },
                            [&](const std::vector<int>& indices) {
                                return Backup(env, *env.Programs.StoreView, indices,
                                              ProgramLabel(env, index, TargetOf(env, index)));
                            },
                            &env.SystemMemory,
                            env.SystemRecordAddress};
        if (!SaveProgArchives(carry, target, backup))
            return TInstallOutcome::Abandoned;
    } else if (decision == DecisionUpdate) {
        // Space is settled before anything is removed, so a refusal leaves the old program in place.
        TArchive& store = *env.Programs.StoreView;
        int64_t freed = 0;
        for (int i : SameProgram(store, TargetOf(env, index)))
            freed += store.Records[size_t(i)].Length;
        int64_t need = package.TotalSize();
        if (!CheckFreeSpace(store, need, freed, path, env.Prompter))
            return TInstallOutcome::Abandoned;
        bool defragment = store.TailSpace() < need;
        if (defragment && !env.Prompter.AskOkCancel(TMessage("IDS_StartDefrag", {path})))
            return TInstallOutcome::Abandoned;
        backup = RemoveProgramRecords(env, index);
        if (defragment)
            DefragmentAndReload(env);
    }

    try {
        if (!CheckStoreSpace(*env.Programs.StoreView, package.TotalSize(), path, env.Prompter,
                             [&] { DefragmentAndReload(env); }))
            return TInstallOutcome::Abandoned;
        env.Prompter.Pump();
        package.StampHeader();
        TProgressJob job{TMessage("IDS_PackageSink"), path, package.TotalSize()};
        env.Prompter.RunWithProgress(job, [&] { WriteStreams(env, package); });
    } catch (const TKestaError&) {
        if (!backup.empty())
            env.Prompter.ShowError(TMessage("IDS_BackupKept", {backup}));
        throw;
    }
    SendProgramsChanged(env.Usb);
    env.Reload();
    if (!backup.empty())
        env.Prompter.ShowInfo(TMessage("IDS_BackupSaved", {backup}));
    return TInstallOutcome::Installed;
}

bool RemoveProgram(TInstallEnv& env, int index) {
    if (env.Programs.Count() == 0)
        return false;
    if (index < 0 || index >= env.Programs.Count())
        index = 0;
    std::string name = DecodeCp1251(env.Programs.ProgramName(index, env.Language));
    if (!env.Prompter.AskOkCancel(TMessage("IDS_RemoveProgConf", {name})))
        return false;
    TJournalScope journal(JournalPlace(env), Journal(env, TJournalOperation::Removal, index, true));
    std::string backup = RemoveProgramRecords(env, index);
    SendProgramsChanged(env.Usb);
    if (!backup.empty())
        env.Prompter.ShowInfo(TMessage("IDS_BackupSaved", {backup}));
    return true;
}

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

bool RunRemove(TInstallEnv& env, int index) {
    TExchangeBracket bracket(env.Usb);
    return RemoveProgram(env, index);
}
