// The file manager update and the factory's complete system write on the simulated detector,
// checked in the bytes of its memories.
#include "Detector.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "FactoryWrite.h"
#include "FpgaWrite.h"
#include "Installer.h"
#include "InstantDefragWaiter.h"
#include "Items.h"
#include "LittleEndian.h"
#include "OperationJournal.h"
#include "PackItems.h"
#include "PackageManifest.h"
#include "RecordBackup.h"
#include "ScriptedPrompter.h"
#include "SimChain.h"
#include "SimRecordWriter.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "SystemFiles.h"
#include "SystemUpdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string Data = KESTA_TEST_DATA;
constexpr int32_t SystemAt = 256; // the system record's address with pages of 256 bytes
constexpr uint32_t Sentinel = 0x00012345;

// A detector made from a preset, adjusted, attached as the window attaches it.
struct TStand {
    TSimDevice Dev;
    TDetector State;
    TScriptedPrompter Prompter;
    TInstantDefragWaiter Waiter;
    std::string Backups;

    TStand(const std::string& preset, const std::string& backups,
           const std::function<void(TSimDevice&)>& adjust = {})
        : Backups(backups) {
        std::string error;
        EXPECT_TRUE(ApplySimPreset(Dev, preset, error)) << error;
        if (adjust)
            adjust(Dev);
        State.Usb.SetApi(BindSimUsb(&Dev));
        State.Usb.CheckConnection();
        State.Attach();
        Dev.CommandLog.clear();
    }
    ~TStand() { BindSimUsb(nullptr); }

    TInstallEnv Env() { return State.InstallEnv(Prompter, Waiter, TLanguageId::English, true, Backups); }

    bool Update(const std::string& path) {
        TInstallEnv env = Env();
        bool offered = false;
        return RunSystemUpdate(env, [&] { return std::exchange(offered, true) ? std::string() : path; });
    }

    bool Flash(const std::string& path, const TFactoryFields& fields) {
        TFactoryEnv env{State.Usb, State.DevInfo, Prompter, true};
        return FlashSystem(env, path, fields);
    }

    std::vector<uint16_t> Commands() const {
        std::vector<uint16_t> c;
        for (const TCmdHeader& h : Dev.CommandLog)
            c.push_back(h.Cmd);
        return c;
    }
    size_t Count(uint16_t cmd) const {
        std::vector<uint16_t> c = Commands();
        return size_t(std::count(c.begin(), c.end(), cmd));
    }
    std::vector<std::string> ErrorIds() const {
        std::vector<std::string> ids;
        for (const TMessage& m : Prompter.Errors)
            ids.push_back(m.Id);
        return ids;
    }
};

TArcStream Memory0(const TSimDevice& d) {
    return TArcStream(TByteVec(d.Memory[0]));
}

TByteVec SystemItem(const TSimDevice& d, int16_t id) {
    TArcStream m = Memory0(d);
    TByteVec out;
    ReadItemBytes(m, SystemAt, id, out);
    return out;
}

TProgramHeader SystemHeader(const TSimDevice& d) {
    TByteVec raw = SystemItem(d, 0);
    raw.resize(TProgramHeader::ByteSize);
    return TProgramHeader::FromBytes(raw.data());
}

// Overwrites the data of item id of the system record in memory 0, from its start.
void PatchSystemItem(TSimDevice& d, int16_t id, size_t offset, const TByteVec& bytes) {
    TArcStream m = Memory0(d);
    TItemInfo item = ItemInfo(m, SystemAt, id);
    ASSERT_TRUE(item.Present());
    std::copy(bytes.begin(), bytes.end(), d.Memory[0].begin() + item.DataAddress() + ptrdiff_t(offset));
}

void SetVersion(TSimDevice& d, uint16_t version) {
    TByteVec v(2);
    PutU16(v.data(), version);
    PatchSystemItem(d, 0, 4, v);
}

// A memory of another size, as the identity record reports it.
void Resize(TSimDevice& d, int memory, uint32_t size) {
    d.Settings.FlashSize[memory] = size;
    d.Memory[memory].resize(size, 0xFF);
    SimPut32(d.Memory[0], size_t(0x26 + 4 * memory), size);
}

struct TLive {
    uint16_t ProgramId;
    uint16_t Version;
};

std::vector<TLive> Live(const TSimBytes& memory) {
    std::vector<TLive> live;
    for (const TSimRecord& r : SimWalkChain(memory, 0, uint32_t(memory.size())).Records)
        if (r.Live())
            live.push_back({r.ProgramId, r.Version});
    return live;
}

size_t CountOf(const TSimBytes& memory, uint16_t id, uint16_t version) {
    std::vector<TLive> live = Live(memory);
    return size_t(std::count_if(live.begin(), live.end(),
                                [&](const TLive& r) { return r.ProgramId == id && r.Version == version; }));
}

TByteVec FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TByteVec(std::istreambuf_iterator<char>(in), {});
}

// The item's data begins with bytes (items are padded to whole pages).
bool StartsWith(const TByteVec& data, const TByteVec& bytes) {
    return data.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), data.begin());
}

const TByteVec& Loader() {
    static const TByteVec loader = FileBytes(Data + "/parts/loader.bin");
    return loader;
}

class SystemWrites : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kesta-system-write-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // A system whose record is larger than 8 kB, and one whose further record is 20 kB.
        Write("big-loader.bin", TByteVec(8000, 0x5A));
        Write("big-record.bin", TByteVec(20000, 0xA5));
        Write("settings.bin", TByteVec(64, 0x11));
        Pack("big-loader.spg", "body big-loader.bin\n");
        Pack("big-record.spg", "body settings.bin\nrecord 4\nbody big-record.bin\n");
    }
    void TearDown() override { fs::remove_all(Dir); }

    void Write(const std::string& name, const TByteVec& bytes) {
        std::ofstream out(Dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Pack(const std::string& name, const std::string& body) {
        TPackageManifest manifest;
        std::string error;
        ASSERT_TRUE(ParseManifest(
            "type system\nversion 120\nname-ru Big\nname-en Big\nsettings settings.bin\n" + body, manifest,
            error))
            << error;
        TByteVec bytes;
        ASSERT_TRUE(BuildPackage(manifest, Dir.string(), bytes, error)) << error;
        Write(name, bytes);
    }
    std::string Backups() const { return (Dir / "backups").string(); }
    std::string File(const std::string& name) const { return (Dir / name).string(); }

    fs::path Dir;
};

// The old system's settings item carried into the new record, or the package's own kept.
TEST_F(SystemWrites, UpdateWritesSystemRecordLoaderAddressAndRecords) {
    const TByteVec oldSettings = [] {
        TByteVec s(64);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = uint8_t(0xC0 + i);
        return s;
    }();
    const TByteVec packageSettings = FileBytes(Data + "/parts/system-settings.bin");
    const struct {
        bool Keep;
        const TByteVec& Settings;
        size_t OldFpgaRecords; // the image of the system replaced: dropped only when the data is kept
    } cases[] = {{true, oldSettings, 0}, {false, packageSettings, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keep ? "keep data" : "drop data");
        TStand s("demo", Backups(), [&](TSimDevice& d) {
            PatchSystemItem(d, 4, 0, oldSettings);
            SimPut32(d.Memory[0], 4, Sentinel);
        });
        s.Prompter.KeepData = c.Keep;
        ASSERT_EQ(s.State.State(), TAttachState::Ready);
        const int programs = s.State.Programs.Count();
        ASSERT_TRUE(s.Update(Data + "/system.spg"));

        EXPECT_EQ(s.ErrorIds(), std::vector<std::string>());
        EXPECT_EQ(SystemHeader(s.Dev).Version, 114);
        EXPECT_TRUE(StartsWith(SystemItem(s.Dev, 1), Loader()));
        EXPECT_TRUE(StartsWith(SystemItem(s.Dev, 4), c.Settings));
        EXPECT_EQ(GetU32(&s.Dev.Memory[0][4]), 304u);
        EXPECT_EQ(s.State.DevInfo.SerialNo, GetU32(&s.Dev.Memory[0][0x0A])); // the identity is kept
        EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 114), 2u);
        EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 102), c.OldFpgaRecords);
        EXPECT_EQ(s.Count(CmdSystemUpdated), 1u);
        EXPECT_EQ(s.Count(CmdProgramsChanged), 1u);
        EXPECT_EQ(s.Commands().back(), CmdEndExchange);
        EXPECT_FALSE(s.Dev.InExchange());
        EXPECT_EQ(s.Dev.Violations, std::vector<std::string>());
        // The reloaded list still shows the demo's programs.
        EXPECT_EQ(s.State.Programs.Count(), programs);
    }
}

// Nothing is written, the loader address included, when the package is refused before the write.
TEST_F(SystemWrites, UpdateRefusedOrDeclinedWritesNothing) {
    const struct {
        const char* Name;
        std::string Package;
        std::function<void(TSimDevice&)> Adjust;
        bool Answer;
        std::vector<std::string> Errors;
    } cases[] = {
        {"declined", Data + "/system.spg", {}, false, {}},
        {"same version",
         Data + "/system.spg",
         [](TSimDevice& d) { SetVersion(d, 114); },
         true,
         {"IDS_ProgAlreadyInstalled"}},
        {"later version",
         Data + "/system.spg",
         [](TSimDevice& d) { SetVersion(d, 130); },
         true,
         {"IDS_LoaderLaterVersion"}},
        {"system record beyond memory 0",
         File("big-loader.spg"),
         [](TSimDevice& d) { Resize(d, 0, 8192); },
         true,
         {"IDS_SystemAreaTooSmall"}},
        {"records beyond memory 1",
         File("big-record.spg"),
         [](TSimDevice& d) { Resize(d, 1, 16384); },
         true,
         {"IDS_NotEnaphArcSpace"}},
        {"invalid package", Data + "/parts/fonts.bin", {}, true, {"IDS_InvalidPackage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStand s("system", Backups(), [&](TSimDevice& d) {
            SimPut32(d.Memory[0], 4, Sentinel);
            if (c.Adjust)
                c.Adjust(d);
        });
        ASSERT_EQ(s.State.State(), TAttachState::Ready);
        const TSimBytes before0 = s.Dev.Memory[0], before1 = s.Dev.Memory[1];
        s.Prompter.UpdateAnswer = c.Answer;
        EXPECT_FALSE(s.Update(c.Package));
        EXPECT_EQ(s.ErrorIds(), c.Errors);
        EXPECT_EQ(s.Count(CmdWriteMem), 0u);
        EXPECT_TRUE(s.Dev.Memory[0] == before0);
        EXPECT_TRUE(s.Dev.Memory[1] == before1);
        EXPECT_EQ(s.Count(CmdSystemUpdated), 0u);
        EXPECT_FALSE(s.Dev.InExchange());
    }
}

// Memory 0 as the detector has it, with the first write to it landing corrupted.
class TFailingMemory0 : public TUDataSource {
public:
    TFailingMemory0(TUDataSource& inner, TSimDevice& device, TSimFaultKind kind = TSimFaultKind::CorruptWrite)
        : Inner(inner), Device(device), Kind(kind) {
        PageSize = inner.PageSize;
        MemID = inner.MemID;
        Size = inner.Size;
    }
    void ReadAt(int32_t address, uint8_t* buffer, int32_t length) override {
        Inner.ReadAt(address, buffer, length);
    }
    void WriteAt(int32_t address, const uint8_t* buffer, int32_t length,
                 const TProgressFn& progress) override {
        if (!Fired) {
            Fired = true;
            // The command header goes first, then the first piece of data.
            Device.Faults.push_back({Kind, Device.TransferCount() + 2});
        }
        Inner.WriteAt(address, buffer, length, progress);
    }

private:
    TUDataSource& Inner;
    TSimDevice& Device;
    TSimFaultKind Kind;
    bool Fired = false;
};

TInstallEnv EnvOver(TStand& s, TUDataSource& memory0, const std::string& backups,
                    const std::string& journal = {}) {
    return TInstallEnv{s.State.Usb,
                       s.State.Programs,
                       memory0,
                       s.State.SystemRecordAddress(),
                       s.State.DevInfo.PageSize[1],
                       s.State.DevInfo.SerialNo,
                       s.Prompter,
                       s.Waiter,
                       [&s] { s.State.LoadProgramStore(); },
                       TLanguageId::English,
                       true,
                       backups,
                       journal};
}

// A system record that reads back wrong stops the update: the new records are taken back, the
// removed ones named in their backup, and the update can be run again.
TEST_F(SystemWrites, UpdateStopsWhenTheSystemRecordReadsBackWrong) {
    // An old loader of 0xFF bytes: the new one must program bits there, so a failed write shows.
    TStand s("demo", Backups(), [](TSimDevice& d) { PatchSystemItem(d, 1, 0, TByteVec(2048, 0xFF)); });
    ASSERT_EQ(s.State.State(), TAttachState::Ready);
    TFailingMemory0 memory0(s.State.ArcFlash[0], s.Dev);
    TInstallEnv env = EnvOver(s, memory0, Backups());
    bool offered = false;
    const std::string path = Data + "/system.spg";
    try {
        RunSystemUpdate(env, [&] { return std::exchange(offered, true) ? std::string() : path; });
        ADD_FAILURE() << "the update reported success";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_VerifyFailed");
    }
    EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 114), 0u);
    EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 102), 0u);
    ASSERT_EQ(s.ErrorIds(), std::vector<std::string>{"IDS_SystemBackupKept"});
    EXPECT_TRUE(fs::exists(s.Prompter.Errors[0].Args.at(0)));
    EXPECT_EQ(s.Count(CmdProgramsChanged), 1u);
    EXPECT_EQ(s.Count(CmdSystemUpdated), 0u);
    EXPECT_FALSE(s.Dev.InExchange());
    EXPECT_FALSE(SimWalkChain(s.Dev.Memory[1], 0, uint32_t(s.Dev.Memory[1].size())).Corrupt);
    // The header written last is still the old one: the update is offered again and goes through.
    EXPECT_EQ(SystemHeader(s.Dev).Version, 113);
    s.Prompter.Errors.clear();
    ASSERT_EQ(s.State.Attach(), TAttachState::Ready);
    ASSERT_TRUE(s.Update(path));
    EXPECT_EQ(SystemHeader(s.Dev).Version, 114);
    EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 114), 2u);
}

// A detector pulled out while memory 0 is written: the journal stays for the next attach, which
// names the interrupted update, and the update goes through when run again.
TEST_F(SystemWrites, CutOffUpdateIsReportedAtTheNextAttachAndRunsAgain) {
    TStand s("demo", Backups(), [](TSimDevice& d) { PatchSystemItem(d, 1, 0, TByteVec(2048, 0xFF)); });
    const std::string journal = (Dir / "journal").string();
    s.State.JournalFolder = journal;
    TFailingMemory0 memory0(s.State.ArcFlash[0], s.Dev, TSimFaultKind::Unplug);
    TInstallEnv env = EnvOver(s, memory0, Backups(), journal);
    bool offered = false;
    const std::string path = Data + "/system.spg";
    EXPECT_THROW(RunSystemUpdate(env, [&] { return std::exchange(offered, true) ? std::string() : path; }),
                 TDeviceError);
    ASSERT_FALSE(s.Dev.Settings.Plugged);

    s.State.Usb.CheckConnection();
    s.Dev.Plug();
    s.State.Usb.CheckConnection();
    ASSERT_EQ(s.State.Attach(), TAttachState::Ready);
    ASSERT_TRUE(s.State.Interrupted);
    TMessage report = s.State.InterruptedReport(TLanguageId::English);
    ASSERT_FALSE(report.Args.empty());
    EXPECT_EQ(report.Args[0], "update-system");
    EXPECT_NE(report.Args[1].find("1.13 → 1.14"), std::string::npos) << report.Args[1];
    EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 114), 0u);

    s.State.JournalFolder.clear();
    ASSERT_TRUE(s.Update(path));
    EXPECT_EQ(SystemHeader(s.Dev).Version, 114);
    EXPECT_TRUE(StartsWith(SystemItem(s.Dev, 1), Loader()));
    EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 114), 2u);
}

// A record of kind 4 with a body of fill bytes, padded to whole pages as the detector holds it.
TSimBytes OwnedRecord(uint16_t programId, uint16_t version, uint8_t fill) {
    TSimRecordWriter w(256);
    w.ArchiveHeader(4, programId, version, 0);
    w.Item(1, TSimBytes(300, fill), true);
    return w.Finish();
}

// Appends a record behind the last one of memory 1's chain.
void AppendToMemory1(TSimDevice& d, const TSimBytes& record) {
    uint32_t end = SimWalkChain(d.Memory[1], 0, uint32_t(d.Memory[1].size())).EndAddress;
    std::copy(record.begin(), record.end(), d.Memory[1].begin() + end);
}

struct TLiveAt {
    uint32_t Address;
    uint16_t ProgramId;
    uint16_t Version;
    bool operator==(const TLiveAt&) const = default;
};

std::vector<TLiveAt> LiveAt(const TSimBytes& memory) {
    std::vector<TLiveAt> live;
    for (const TSimRecord& r : SimWalkChain(memory, 0, uint32_t(memory.size())).Records)
        if (r.Live())
            live.push_back({r.Address, r.ProgramId, r.Version});
    return live;
}

// An update that drops the data removes the installed system's records, every one of them and no
// other, however many there are and wherever they lie among the other programs' records; the
// backup holds exactly the records removed.
TEST_F(SystemWrites, DroppingDataRemovesEveryRecordOfTheInstalledSystemAndNoOther) {
    const struct {
        const char* Name;
        std::vector<bool> Appended; // behind the demo's records: true one of the installed system
    } cases[] = {{"the FPGA image alone", {}},
                 {"two, others between and behind", {true, false}},
                 {"three, two side by side", {true, true, false}},
                 {"three, the last at the end of the chain", {false, true, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStand s("demo", Backups(), [&](TSimDevice& d) {
            // The installed system is 1.02, the version of the demo's FPGA image record.
            SetVersion(d, 102);
            uint8_t fill = 0x20;
            for (bool system : c.Appended)
                AppendToMemory1(d, system ? OwnedRecord(1, 102, fill++) : OwnedRecord(40, 101, fill++));
        });
        ASSERT_EQ(s.State.State(), TAttachState::Ready);
        s.Prompter.KeepData = false;
        std::vector<TLiveAt> others;
        size_t installed = 0;
        for (const TLiveAt& r : LiveAt(s.Dev.Memory[1])) {
            if (r.ProgramId == 1 && r.Version == 102)
                ++installed;
            else
                others.push_back(r);
        }
        ASSERT_EQ(installed, 1 + size_t(std::count(c.Appended.begin(), c.Appended.end(), true)));

        ASSERT_TRUE(s.Update(Data + "/system.spg"));
        EXPECT_EQ(s.ErrorIds(), std::vector<std::string>());
        EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 102), 0u);
        std::vector<TLiveAt> after = LiveAt(s.Dev.Memory[1]);
        for (const TLiveAt& r : others)
            EXPECT_NE(std::find(after.begin(), after.end(), r), after.end())
                << "the record of program " << r.ProgramId << " at " << r.Address << " went";
        EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 114), 2u);
        ASSERT_FALSE(s.Prompter.Infos.empty());
        ASSERT_EQ(s.Prompter.Infos.back().Id, "IDS_BackupSaved");
        std::vector<TArcStream> backup = LoadRecordBackup(s.Prompter.Infos.back().Args.at(0));
        ASSERT_EQ(backup.size(), installed);
        for (TArcStream& r : backup) {
            TByteVec item0;
            ASSERT_GE(ReadItemBytes(r, 0, 0, item0), 0);
            EXPECT_EQ(GetU16(&item0[2]), 1);
            EXPECT_EQ(GetU16(&item0[4]), 102);
        }
    }
}

// A system record that reads back wrong with the detector still attached: the new records are
// taken back, so the tail behind the chain is erased again and the next update needs no
// defragmentation; the journal stays and names the way out, and running the update again
// completes it.
TEST_F(SystemWrites, AFailedReadBackLeavesACleanTailAndAJournalAndTheUpdateRunsAgain) {
    const TByteVec oldSettings(64, 0x3C);
    TStand s("demo", Backups(), [&](TSimDevice& d) {
        PatchSystemItem(d, 1, 0, TByteVec(2048, 0xFF));
        PatchSystemItem(d, 4, 0, oldSettings);
    });
    const std::string journal = (Dir / "journal").string();
    s.State.JournalFolder = journal;
    TFailingMemory0 memory0(s.State.ArcFlash[0], s.Dev);
    TInstallEnv env = EnvOver(s, memory0, Backups(), journal);
    bool offered = false;
    const std::string path = Data + "/system.spg";
    EXPECT_THROW(RunSystemUpdate(env, [&] { return std::exchange(offered, true) ? std::string() : path; }),
                 TDeviceError);
    ASSERT_TRUE(s.Dev.Settings.Plugged);
    ASSERT_EQ(s.ErrorIds(), std::vector<std::string>{"IDS_SystemBackupKept"});

    ASSERT_EQ(s.State.Attach(), TAttachState::Ready);
    EXPECT_FALSE(s.State.Programs.StoreView->DirtyTail) << "the records written were not taken back";
    ASSERT_TRUE(s.State.Interrupted) << "the journal went although memory 0 is not written";
    TMessage report = s.State.InterruptedReport(TLanguageId::English);
    EXPECT_EQ(report.Id, "IDS_InterruptedSystemWrite");
    ASSERT_EQ(report.Args.size(), 6u);
    EXPECT_EQ(report.Args[0], "update-system");
    EXPECT_EQ(report.Args[5], path);

    s.Prompter = TScriptedPrompter();
    ASSERT_TRUE(s.Update(path));
    EXPECT_EQ(s.Prompter.Asked, std::vector<std::string>()) << "a defragmentation was asked for";
    ASSERT_FALSE(s.Prompter.Events.empty());
    EXPECT_EQ(s.Prompter.Events.front().Message.Id, "IDS_RepeatSystemUpdate");
    EXPECT_EQ(SystemHeader(s.Dev).Version, 114);
    // Memory 0 was half written: the settings carried come from the copy of the old record.
    EXPECT_TRUE(StartsWith(SystemItem(s.Dev, 4), oldSettings));
    EXPECT_EQ(CountOf(s.Dev.Memory[1], 1, 114), 2u);
    ASSERT_EQ(s.State.Attach(), TAttachState::Ready);
    EXPECT_FALSE(s.State.Interrupted);
    EXPECT_FALSE(s.State.SystemRecordCut);
}

// Left half written by an update that was cut off, the system record may carry the new version's
// header, or one the versions would refuse: the attach names the state and the update run again
// is accepted whatever the versions say, and completes.
TEST_F(SystemWrites, AnUpdateCutOffIsAcceptedAgainWhateverTheVersions) {
    const std::string journal = (Dir / "journal").string();
    auto breakItem = [](TSimDevice& d) {
        TArcStream m = Memory0(d);
        TItemInfo names = ItemInfo(m, SystemAt, 2);
        ASSERT_TRUE(names.Present());
        SimPut32(d.Memory[0], size_t(names.Address), 0xFFFF); // runs past the record
    };
    const struct {
        const char* Name;
        std::function<void(TSimDevice&)> Adjust;
        bool Journal;
        bool Cut; // the attach finds the record not whole
    } cases[] = {
        {"the journal names it, the new header written", [](TSimDevice& d) { SetVersion(d, 114); }, true,
         false},
        {"no journal, a later header over items that do not agree",
         [&](TSimDevice& d) {
             SetVersion(d, 130);
             breakItem(d);
         },
         false, true},
        {"no journal, the new header over items that end short of it",
         [](TSimDevice& d) {
             SetVersion(d, 114);
             SimPut32(d.Memory[0], SystemAt, GetU32(&d.Memory[0][SystemAt]) + 256);
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(journal);
        if (c.Journal) {
            TOperationJournal j;
            j.Operation = TJournalOperation::SystemUpdate;
            j.Serial = 42;
            j.ProgramId = 1;
            j.OldVersion = 113;
            j.Version = 114;
            j.Source = Data + "/system.spg";
            BeginJournal(journal, j);
        }
        TStand s("demo", Backups(), c.Adjust);
        s.State.JournalFolder = journal;
        ASSERT_EQ(s.State.Attach(), TAttachState::Ready);
        EXPECT_EQ(bool(s.State.Interrupted), c.Journal);
        EXPECT_EQ(s.State.SystemRecordCut, c.Cut);
        EXPECT_EQ(s.State.SystemSoftwareReport().Id, c.Cut ? "IDS_SystemRecordCut" : "");

        ASSERT_TRUE(s.Update(Data + "/system.spg"));
        EXPECT_EQ(s.ErrorIds(), std::vector<std::string>());
        ASSERT_FALSE(s.Prompter.Events.empty());
        EXPECT_EQ(s.Prompter.Events.front().Message.Id, "IDS_RepeatSystemUpdate");
        EXPECT_EQ(SystemHeader(s.Dev).Version, 114);
        EXPECT_TRUE(StartsWith(SystemItem(s.Dev, 1), Loader()));
        EXPECT_EQ(GetU32(&s.Dev.Memory[0][4]), 304u);
        // Whole before the next attach: what reads the state meanwhile sees no cut record.
        EXPECT_FALSE(s.State.SystemRecordCut);
        EXPECT_EQ(s.State.SystemSoftwareReport().Id, "");
        ASSERT_EQ(s.State.Attach(), TAttachState::Ready);
        EXPECT_FALSE(s.State.Interrupted);
        EXPECT_FALSE(s.State.SystemRecordCut);
        // Whole again, the record is judged by the versions once more.
        s.Prompter = TScriptedPrompter();
        EXPECT_FALSE(s.Update(Data + "/system.spg"));
        EXPECT_EQ(s.ErrorIds(), std::vector<std::string>{"IDS_ProgAlreadyInstalled"});
    }
}

// What makes a system record whole: its items walk exactly to its Length, item 0 is the system
// program's header, item 1 is there and every compressed item inflates.
TEST(SystemRecord, WholeOnlyWhenHeaderAndItemsAgree) {
    TPackItems package;
    TScriptedPrompter prompter;
    ASSERT_TRUE(package.LoadPackage(Data + "/system.spg", 256, true, prompter));
    const TByteVec r0 = package.Streams.at(0).Bytes;
    TArcStream walked(r0);
    std::vector<TItemInfo> items = ListItems(walked, 0);
    auto item = [&](int16_t id) {
        for (const TItemInfo& i : items)
            if (i.Header.Id == id)
                return i;
        return TItemInfo();
    };
    ASSERT_TRUE(item(1).Present());
    const struct {
        const char* Name;
        std::function<void(TByteVec&)> Change;
        bool Whole;
    } cases[] = {
        {"as the package holds it", {}, true},
        {"an item running past the record", [&](TByteVec& r) { PutU32(&r[size_t(item(2).Address)], 0xFFFF); },
         false},
        // Too short for an item header, the gap is never walked: only the ends compared show it.
        {"items ending 8 bytes short of the Length",
         [](TByteVec& r) { PutU32(r.data(), GetU32(r.data()) + 8); }, false},
        {"items ending 64 bytes short of the Length",
         [](TByteVec& r) { PutU32(r.data(), GetU32(r.data()) + 64); }, false},
        {"a Length below a header", [](TByteVec& r) { PutU32(r.data(), 4); }, false},
        {"item 0 another program's header", [](TByteVec& r) { PutU16(&r[16 + 2], 32); }, false},
        {"no loader item", [&](TByteVec& r) { PutU16(&r[size_t(item(1).Address) + 4], 9); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TByteVec r = r0;
        r.resize(r.size() + 64, 0xFF);
        if (c.Change)
            c.Change(r);
        TArcStream memory(r);
        EXPECT_EQ(SystemRecordWhole(memory, 0), c.Whole);
    }

    // A loader kept compressed: whole as written, not once its stream is damaged.
    TSimRecordWriter w(256);
    w.Header(3, 1, 114, 0, 0, 0);
    TSimBytes loader(3000);
    for (size_t i = 0; i < loader.size(); ++i)
        loader[i] = uint8_t(i * 13 + i / 7);
    w.CompressedItem(1, loader);
    TArcStream packed(TByteVec(w.Finish()));
    EXPECT_TRUE(SystemRecordWhole(packed, 0));
    TItemInfo compressed = ItemInfo(packed, 0, 1);
    ASSERT_TRUE(compressed.Header.Compressed());
    packed.Bytes[size_t(compressed.DataAddress()) + 40] ^= 0x55;
    EXPECT_FALSE(SystemRecordWhole(packed, 0));
}

// The factory's write: identity, system record, records from address 0, end mark, loader address.
TEST_F(SystemWrites, FactoryWritePlacesSystemAndRecordsFromTheStart) {
    TStand s("demo", Backups(), [](TSimDevice& d) {
        // Geometry and versions as this detector reports them, not as a fresh record would.
        SimPut32(d.Memory[0], 0x1E, 0x77);
        SimPut32(d.Memory[0], 0x22, 0xABCDE);
    });
    ASSERT_EQ(s.State.State(), TAttachState::Ready);
    const TSimBytes before0 = s.Dev.Memory[0];
    ASSERT_TRUE(s.Flash(Data + "/system.spg", {12345, 3, 4, 2021, 205}));
    EXPECT_EQ(s.ErrorIds(), std::vector<std::string>());

    TPackItems package;
    ASSERT_TRUE(package.LoadPackage(Data + "/system.spg", 256, false, s.Prompter));
    ASSERT_EQ(package.Streams.size(), 3u);
    const TSimBytes& m1 = s.Dev.Memory[1];
    const TByteVec& r1 = package.Streams[1].Bytes;
    EXPECT_TRUE(std::equal(r1.begin(), r1.end(), m1.begin())) << "R1 is not at address 0 of memory 1";
    TSimChain chain = SimWalkChain(m1, 0, uint32_t(m1.size()));
    EXPECT_FALSE(chain.Corrupt);
    ASSERT_EQ(chain.Records.size(), 2u);
    EXPECT_EQ(chain.EndAddress, package.Streams[1].DeclaredLength() + package.Streams[2].DeclaredLength());
    EXPECT_EQ(CountOf(m1, 1, 114), 2u);

    TDeviceInfo info = TDeviceInfo::FromBytes(s.Dev.Memory[0].data());
    EXPECT_EQ(info.Reserved0, 0xFFFFFFFFu);
    EXPECT_EQ(info.LoaderDataAddr, 304u);
    EXPECT_EQ(info.Flags, 0x0012);
    EXPECT_EQ(info.SerialNo, 12345u);
    EXPECT_EQ(info.MadeAt.DateText(), "03.04.2021");
    EXPECT_EQ(info.VersionA, 113u) << "the loader version stays the loader's";
    EXPECT_EQ(info.VersionB, 205u) << "the hardware version goes where the identity writes keep it";
    // Page sizes, loader address and flash sizes as they were. The FPGA field was kept too, but the
    // detector's restart shows the version of the FPGA image the package brought.
    EXPECT_TRUE(std::equal(before0.begin() + 0x16, before0.begin() + 0x1E, s.Dev.Memory[0].begin() + 0x16));
    EXPECT_TRUE(std::equal(before0.begin() + 0x22, before0.begin() + 0x2E, s.Dev.Memory[0].begin() + 0x22));
    EXPECT_EQ(info.FPGAVersion, 114u);
    EXPECT_EQ(info.LoaderAddr, 0xABCDEu);
    EXPECT_EQ(SystemHeader(s.Dev).Version, 114);
    EXPECT_TRUE(StartsWith(SystemItem(s.Dev, 1), Loader()));

    std::vector<uint16_t> commands = s.Commands();
    EXPECT_EQ(commands.front(), CmdBeginExchange);
    EXPECT_EQ(commands.back(), CmdSystemUpdated);
    EXPECT_EQ(s.Count(CmdEndExchange), 0u);
    EXPECT_EQ(s.Dev.Violations, std::vector<std::string>());
    // The detector attaches with the new system and an empty program list.
    EXPECT_EQ(s.State.Attach(), TAttachState::Ready);
    EXPECT_EQ(s.State.Programs.Count(), 0);
}

// Refusals come before the memory test: nothing is written and the exchange is closed.
TEST_F(SystemWrites, FactoryWriteRefusesBeforeWriting) {
    const struct {
        const char* Name;
        std::string Package;
        std::function<void(TSimDevice&)> Adjust;
        std::string Error;
    } cases[] = {
        {"missing file", File("none.spg"), {}, "IDS_FactoryFileMissing"},
        {"invalid package", Data + "/parts/fonts.bin", {}, "IDS_InvalidPackage"},
        {"system record beyond memory 0", File("big-loader.spg"), [](TSimDevice& d) { Resize(d, 0, 8192); },
         "IDS_SystemAreaTooSmall"},
        {"records beyond memory 1", File("big-record.spg"), [](TSimDevice& d) { Resize(d, 1, 16384); },
         "IDS_NotEnaphArcSpace"},
        {"no geometry", Data + "/system.spg",
         [](TSimDevice& d) {
             d.Settings.PageSize[1] = 0;
             SimPut32(d.Memory[0], 0x1A, 0);
         },
         "IDS_NoIdentity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStand s("demo", Backups(), c.Adjust);
        const TSimBytes before0 = s.Dev.Memory[0], before1 = s.Dev.Memory[1];
        EXPECT_FALSE(s.Flash(c.Package, {1, 1, 1, 2020, 100}));
        EXPECT_EQ(s.ErrorIds(), std::vector<std::string>{c.Error});
        EXPECT_EQ(s.Count(CmdWriteMem), 0u);
        EXPECT_TRUE(s.Dev.Memory[0] == before0);
        EXPECT_TRUE(s.Dev.Memory[1] == before1);
        EXPECT_EQ(s.Commands(), (std::vector<uint16_t>{CmdBeginExchange, CmdEndExchange}));
    }
    TStand s("demo", Backups());
    s.Flash(File("none.spg"), {1, 1, 1, 2020, 100});
    ASSERT_EQ(s.Prompter.Errors.size(), 1u);
    EXPECT_EQ(s.Prompter.Errors[0].Args, (std::vector<std::string>{"загрузчика", File("none.spg")}));
}

// A memory that does not keep the test pattern stops the write with its own message, and the
// bytes the test overwrote are put back: the detector keeps its identity and its chain.
TEST_F(SystemWrites, FailedMemoryTestStopsAndPutsBackWhatItOverwrote) {
    std::vector<std::string> messages;
    for (uint64_t at = 1; at <= 24; ++at) {
        TStand s("demo", Backups());
        const int programs = s.State.Programs.Count();
        const TSimBytes before0 = s.Dev.Memory[0], before1 = s.Dev.Memory[1];
        s.Dev.Faults.push_back({TSimFaultKind::CorruptWrite, s.Dev.TransferCount() + at});
        bool written = false;
        try {
            written = s.Flash(Data + "/system.spg", {1, 1, 1, 2020, 100});
        } catch (const TKestaError&) {
            continue; // a later write that did not stick: not the test's business here
        }
        std::vector<std::string> errors = s.ErrorIds();
        if (errors.empty())
            continue; // the fault fell on a transfer that writes nothing
        SCOPED_TRACE("corrupt write at transfer " + std::to_string(at));
        EXPECT_FALSE(written);
        ASSERT_EQ(errors.size(), 1u);
        messages.push_back(errors[0]);
        EXPECT_TRUE(std::equal(before0.begin(), before0.begin() + MemoryTestBytes, s.Dev.Memory[0].begin()));
        EXPECT_TRUE(std::equal(before1.begin(), before1.begin() + MemoryTestBytes, s.Dev.Memory[1].begin()));
        EXPECT_EQ(s.Count(CmdSystemUpdated), 0u);
        EXPECT_FALSE(s.Dev.InExchange());
        EXPECT_EQ(s.State.Attach(), TAttachState::Ready);
        EXPECT_EQ(s.State.Programs.Count(), programs);
    }
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{"IDS_ArcFlashIsInvalid", "IDS_UsbTestFailed"}));
}

// A detector whose identity a cut factory write left as test pattern: the journal of that write
// holds the record read before its memory test, and the write run again takes its geometry from
// there; without the journal nothing can be known and nothing is written.
TEST_F(SystemWrites, ARepeatedFactoryWriteTakesTheGeometryFromTheCutWritesJournal) {
    for (bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "with the journal" : "without it");
        const std::string folder = Backups() + "/journal";
        fs::remove_all(folder);
        TStand s("factory-fresh", Backups());
        const TDeviceInfo read = s.State.DevInfo;
        if (journal) {
            TOperationJournal cut;
            cut.Operation = TJournalOperation::FactoryWrite;
            cut.Serial = read.SerialNo;
            cut.NewSerial = 12345;
            auto bytes = read.Bytes();
            cut.Identity.assign(bytes.begin(), bytes.end());
            BeginJournal(folder, cut);
        }
        // The first words of the memory test's pattern, where the identity was.
        for (int i = 0; i < 41; ++i)
            PutU16(&s.Dev.Memory[0][size_t(2 * i)], uint16_t(i));
        s.State.JournalFolder = folder;
        ASSERT_EQ(s.State.Attach(), TAttachState::NoSystem);
        EXPECT_EQ(s.State.AttachError().Id, "IDS_IdentityImplausible");
        ASSERT_EQ(bool(s.State.Interrupted), journal);
        EXPECT_EQ(s.State.AttachError().Args.at(4), journal ? JournalPath(folder, read.SerialNo) : "—");
        EXPECT_THROW(s.State.WriteIdentity([](TDeviceInfo& i) { i.SerialNo = 1; }), TKestaError)
            << "a record without geometry is not written back";
        const TSimBytes before0 = s.Dev.Memory[0];
        s.Dev.CommandLog.clear();

        TFactoryEnv env{s.State.Usb, s.State.DevInfo, s.Prompter, true, folder};
        EXPECT_EQ(FlashSystem(env, Data + "/system.spg", {12345, 3, 4, 2021, 205}), journal);
        if (!journal) {
            EXPECT_EQ(s.ErrorIds(), std::vector<std::string>{"IDS_NoIdentity"});
            EXPECT_EQ(s.Count(CmdWriteMem), 0u);
            EXPECT_TRUE(s.Dev.Memory[0] == before0);
            continue;
        }
        ASSERT_EQ(s.State.Attach(), TAttachState::Ready);
        EXPECT_EQ(s.State.DevInfo.PageSize, read.PageSize);
        EXPECT_EQ(s.State.DevInfo.FlashSize, read.FlashSize);
        EXPECT_EQ(s.State.DevInfo.LoaderAddr, read.LoaderAddr);
        EXPECT_EQ(s.State.DevInfo.SerialNo, 12345u);
        EXPECT_FALSE(s.State.Interrupted) << "the completed write removed its journal";
    }
}

// The writes that use the program list check it was read, whoever calls them: a detector whose
// chain could not be read gets a clear refusal and not a single write.
TEST_F(SystemWrites, WritesIntoTheListRefuseWhenItWasNotRead) {
    TStand s("demo", Backups());
    s.State.Programs.Clear();
    ASSERT_FALSE(s.State.Programs.Loaded());
    TInstallEnv env = s.Env();
    auto error = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const TKestaError& e) {
            return e.Message.Id;
        }
        return std::string("none");
    };
    EXPECT_EQ(error([&] { InstallPackage(env, Data + "/eddy-110.pkg"); }), "IDS_NoProgramList");
    EXPECT_EQ(error([&] { WriteFpgaRecord(env, LoadFpgaFile(Data + "/fpga-102.arc", 0), "fpga-102.arc"); }),
              "IDS_NoProgramList");
    EXPECT_EQ(s.Count(CmdWriteMem), 0u);
}

// The fresh record keeps the geometry whatever the fields say.
TEST(FactoryIdentity, KeepsGeometryOfTheRecordRead) {
    TDeviceInfo read;
    read.Reserved0 = 0;
    read.LoaderDataAddr = 999;
    read.Flags = 0xFFFF;
    read.SerialNo = 7;
    read.VersionA = 113;
    read.PageSize = {512, 2048};
    read.FlashSize = {1u << 21, 1u << 24};
    read.FPGAVersion = 102;
    read.LoaderAddr = 0x10000;
    read.Reserved2E = 0x55;
    read.VersionB = 100;
    read.Reserved36.fill(0x66);
    TDeviceInfo fresh = FactoryIdentity(read, {42, 9, 6, 2008, 300});
    EXPECT_EQ(fresh.Reserved0, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.LoaderDataAddr, 0u);
    EXPECT_EQ(fresh.Flags, 0x0012);
    EXPECT_EQ(fresh.SerialNo, 42u);
    EXPECT_EQ(fresh.MadeAt.Value, 0x21500000u);
    EXPECT_EQ(fresh.VersionA, 113u);
    EXPECT_EQ(fresh.VersionB, 300u);
    EXPECT_EQ(fresh.PageSize, read.PageSize);
    EXPECT_EQ(fresh.FlashSize, read.FlashSize);
    EXPECT_EQ(fresh.FPGAVersion, 102u);
    EXPECT_EQ(fresh.LoaderAddr, 0x10000u);
    EXPECT_EQ(fresh.Reserved2E, 0u);
    EXPECT_EQ(fresh.Reserved36, (std::array<uint8_t, 28>{}));
}

} // namespace
