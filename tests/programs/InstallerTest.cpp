// Installing, updating and removing programs on the simulated detector, checking its memory
// afterwards.
#include "Installer.h"
#include "Archive.h"
#include "ArchiveHeader.h"
#include "ChainWriter.h"
#include "Defragmentation.h"
#include "Detector.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "InstantDefragWaiter.h"
#include "Items.h"
#include "PackItems.h"
#include "PackageManifest.h"
#include "RecordBackup.h"
#include "ScriptedPrompter.h"
#include "SimChain.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The scripted prompter that also notes how many device commands had been sent at each event, and
// sets off a fault some transfers into the write of a package.
class TRecordingPrompter : public TScriptedPrompter {
public:
    // One entry per recorded event: the size of the device's command log when that event was
    // recorded. A test can index it like Events to see which commands came before a given prompt.
    std::vector<size_t> CommandsBefore; // one per event
    // Both Record and RunWithProgress dereference this pointer, so it must be set before the first
    // event or progress job. SetUp points it at Dev.
    TSimDevice* Device = nullptr;
    // Transfer here is counted from the start of the next progress job, not from the device's
    // first transfer.
    std::optional<TSimFault> FaultInWrite;

    // Shifts the fault's Transfer by the device's current TransferCount to turn it into an
    // absolute position. For example, Transfer 11 with 40 transfers already done fires at transfer
    // 51. While the optional is set, a shifted copy is added again for each progress job.
    void RunWithProgress(const TProgressJob&, const std::function<void()>& work) override {
        if (FaultInWrite) {
            TSimFault f = *FaultInWrite;
            f.Transfer += Device->TransferCount();
            Device->Faults.push_back(f);
        }
        work();
    }
    // Clears both vectors together so that Events[i] and CommandsBefore[i] keep referring to the
    // same event.
    void Clear() {
        Events.clear();
        CommandsBefore.clear();
    }

protected:
    // The base class records the event first, then the log size is appended, giving exactly one
    // CommandsBefore entry per event.
    void Record(const char* kind, const TMessage& m) override {
        TScriptedPrompter::Record(kind, m);
        CommandsBefore.push_back(Device->CommandLog.size());
    }
};

// Package turns each spec into a manifest archive entry {Size, Number, 1}. Size is the archive
// area in bytes, not counting the record's leading bytes.
struct TArchiveSpec {
    int32_t Size;
    int32_t Number;
};

// A copy of one live record's fields, taken from the simulator's own chain walk. It does not come
// from the detector's program list, so tests can check the two against each other.
struct TDeviceRecord {
    uint32_t Address;
    uint32_t Length;
    uint16_t Kind;
    uint16_t ProgramId;
    uint16_t Version;
    uint32_t ArchiveNumber;
};

class InstallerTest : public ::testing::Test {
protected:
    // The directory name carries the process id, and any leftovers are removed before it is
    // created. SetUp binds USB to the simulated device with the "system" preset and requires a
    // Ready attach. It then empties the command log so each test sees only its own commands.
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kesta-install-test-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "system", error)) << error;
        Prompter.Device = &Dev;
        Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(Usb.CheckConnection());
        ASSERT_EQ(State.Attach(), TAttachState::Ready);
        Dev.CommandLog.clear();
    }

    // Fails the test if the simulator noted any violation during it. The later unplug test relies
    // on this to check that no write set a cleared bit.
    void TearDown() override {
        EXPECT_TRUE(Dev.Violations.empty()) << Dev.Violations.front();
        BindSimUsb(nullptr);
        fs::remove_all(Dir);
    }

    // Memory 1 shrunk to size bytes, erased.
    void ShrinkMemory1(uint32_t size) {
        Dev.Settings.FlashSize[1] = size;
        Dev.Memory[1].assign(size, 0xFF);
        Dev.StoreGeometry();
        ASSERT_EQ(State.Attach(), TAttachState::Ready);
        Dev.CommandLog.clear();
    }

    // Two programs with one archive each on a 64 KiB memory 1, and the size an archive of a new
    // package must have so that the package fits only once the program 33 records are packed away.
    int32_t TwoProgramsAndATightTail() {
        // Program 33 is installed first, so its two records sit in front of program 32's. The
        // return value is the tail space left after both installs. An archive of exactly that
        // size, plus its program record, cannot fit in the tail. The space of program 33's removed
        // records must be packed away first.
        ShrinkMemory1(64 * 1024);
        EXPECT_TRUE(Install(Package(33, 100, {{16000, 2}}, 0x11)));
        EXPECT_TRUE(Install(Package(32, 100, {{16000, 2}}, 0x21)));
        Dev.CommandLog.clear();
        Prompter.Clear();
        return State.Programs.StoreView->TailSpace();
    }

    // Files are named from id and version, so repeating the same pair overwrites them. The body
    // bytes equal the low byte of the version, and the settings bytes are settingsFill. This lets
    // tests tell which package a record came from. A build failure is only an EXPECT, so the .pkg
    // path is still returned.
    std::string Package(uint16_t id, uint16_t version, std::vector<TArchiveSpec> archives,
                        uint8_t settingsFill, size_t bodySize = 3000, size_t settingsSize = 40) {
        std::string stem = "p" + std::to_string(id) + "-" + std::to_string(version);
        WriteFile(stem + ".body", TByteVec(bodySize, uint8_t(version)));
        WriteFile(stem + ".settings", TByteVec(settingsSize, settingsFill));
        TPackageManifest m;
        m.ProgramId = id;
        m.Version = version;
        m.Created = TPackedDateTime::Pack(2010, 1, 2, 3, 4, 5);
        m.NameRu = "Программа " + std::to_string(id);
        m.NameEn = "Program " + std::to_string(id);
        m.Records[0].Body = stem + ".body";
        m.Settings = stem + ".settings";
        for (const TArchiveSpec& a : archives)
            m.Archives.push_back({a.Size, a.Number, 1});
        TByteVec bytes;
        std::string error;
        EXPECT_TRUE(BuildPackage(m, Dir.string(), bytes, error)) << error;
        return WriteFile(stem + ".pkg", bytes);
    }

    // The temporary ofstream is destroyed at the end of the statement, so the file is flushed and
    // closed before the path is returned.
    std::string WriteFile(const std::string& name, const TByteVec& bytes) {
        fs::path p = Dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }

    // Russian is chosen, which is why message arguments carry NameRu ("Программа 32"). Backups go
    // to Dir/backups, the folder BackupCount counts.
    TInstallEnv Env() {
        return State.InstallEnv(Prompter, Waiter, TLanguageId::Russian, true, (Dir / "backups").string());
    }

    // std::exchange returns false on the first call only, so the chooser yields the path once and
    // then an empty string. A refused package is therefore not offered again.
    bool Install(const std::string& path) {
        TInstallEnv env = Env();
        bool once = false;
        return RunInstall(env, [&] { return std::exchange(once, true) ? std::string() : path; });
    }

    // The live records of memory 1 as the simulator's own walk sees them.
    std::vector<TDeviceRecord> Live() const {
        TSimChain chain = SimWalkChain(Dev.Memory[1], 0, uint32_t(Dev.Memory[1].size()));
        EXPECT_FALSE(chain.Corrupt);
        std::vector<TDeviceRecord> live;
        for (const TSimRecord& r : chain.Records)
            if (r.Live())
                live.push_back({r.Address, r.Length, r.Kind, r.ProgramId, r.Version, r.ArchiveNumber});
        return live;
    }

    // Finds the walked record at r.Address, then its item with the given id. It returns the item's
    // bytes after its 8-byte header, up to Offset + Length. It returns an empty vector when the
    // record or item is absent. Tests use id 4 for settings and id 1 for an archive area.
    TByteVec ItemData(const TDeviceRecord& r, int16_t id) const {
        TSimChain chain = SimWalkChain(Dev.Memory[1], 0, uint32_t(Dev.Memory[1].size()));
        for (const TSimRecord& s : chain.Records) {
            TSimItem item;
            if (s.Address == r.Address && SimFindItem(Dev.Memory[1], s, id, item))
                return TByteVec(Dev.Memory[1].begin() + s.Address + item.Offset + 8,
                                Dev.Memory[1].begin() + s.Address + item.Offset + item.Length);
        }
        return {};
    }

    // Puts inspection data into the archive area of a live archive record, as the device would.
    void FillArchiveArea(const TDeviceRecord& r, uint8_t fill, uint32_t bytes) {
        uint32_t area = r.Address + 56;
        uint8_t rec[8] = {uint8_t(bytes), uint8_t(bytes >> 8), uint8_t(bytes >> 16), 0, 0, 0, 5, 0};
        std::copy(rec, rec + 8, Dev.Memory[1].begin() + area);
        std::fill_n(Dev.Memory[1].begin() + area + 8, bytes - 8, fill);
        std::fill_n(Dev.Memory[1].begin() + area + bytes, 4, 0xFF);
    }

    std::vector<uint16_t> Commands() const {
        std::vector<uint16_t> cmds;
        for (const TCmdHeader& h : Dev.CommandLog)
            cmds.push_back(h.Cmd);
        return cmds;
    }

    // Zero when the folder does not exist yet, which is the case until the first backup is
    // written.
    size_t BackupCount() const {
        fs::path folder = Dir / "backups";
        return fs::exists(folder)
                   ? size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()))
                   : 0;
    }

    fs::path Dir;
    TSimDevice Dev;
    TDetector State;
    // This reference is bound to State's member, so it is initialized after State. The declaration
    // order keeps that valid.
    TUSBConnection& Usb = State.Usb;
    TRecordingPrompter Prompter;
    TInstantDefragWaiter Waiter;
};

// Records follow the manifest: the program, then archives 2 and 5. Archive 2 is 56 + 4000 = 4056
// bytes, rounded up to sixteen 256-byte pages = 4096. The header's Size must equal the sum of all
// three records' lengths. A fresh install asks nothing and makes no backup.
TEST_F(InstallerTest, FreshInstallWritesProgramAndArchiveRecordsInsideOneExchange) {
    ASSERT_TRUE(Install(Package(32, 100, {{4000, 2}, {100, 5}}, 0x11)));
    auto live = Live();
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0].Kind, KindProgram);
    EXPECT_EQ(live[1].Kind, KindArchive);
    EXPECT_EQ(live[1].ArchiveNumber, 2u);
    EXPECT_EQ(live[1].Length, 4096u) << "an area of 4000 behind 56 bytes, rounded up to pages";
    EXPECT_EQ(live[2].ArchiveNumber, 5u);
    EXPECT_EQ(live[0].Length % 256, 0u);
    EXPECT_EQ(State.Programs.Count(), 1) << "the list was reloaded";
    std::vector<uint16_t> cmds = Commands();
    TProgramHeader h = State.Programs.ReadProgramHeader(0);
    EXPECT_NE(h.LoadTime.Value, 0u) << "stamped";
    EXPECT_EQ(h.Size, live[0].Length + live[1].Length + live[2].Length);
    EXPECT_EQ(cmds.front(), CmdBeginExchange);
    EXPECT_EQ(cmds.back(), CmdEndExchange);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdProgramsChanged), 1);
    EXPECT_TRUE(Prompter.Events.empty());
    EXPECT_EQ(BackupCount(), 0u);
}

// KeepData is left at its default here. Afterwards, the new settings must hold the old 0x11 bytes
// rather than the package's 0x22. The archive areas must hold the inspection data filled in before
// the update.
TEST_F(InstallerTest, UpdateKeepingDataCarriesSettingsAndArchivesIntoTheNewRecords) {
    ASSERT_TRUE(Install(Package(32, 100, {{4000, 1}, {2000, 2}}, 0x11)));
    auto old = Live();
    FillArchiveArea(old[1], 0xA1, 300);
    FillArchiveArea(old[2], 0xA2, 200);
    Dev.CommandLog.clear();
    ASSERT_TRUE(Install(Package(32, 105, {{8000, 1}, {8000, 2}}, 0x22)));
    // The update question carries the name, then the installed version (100 shown as "1.00"), then
    // the package's version.
    ASSERT_EQ(Prompter.Ids(), (std::vector<std::string>{"update:IDS_EarlyVersion", "info:IDS_BackupSaved"}));
    EXPECT_EQ(Prompter.Events[0].Message.Args, (std::vector<std::string>{"Программа 32", "1.00", "1.05"}));
    auto live = Live();
    ASSERT_EQ(live.size(), 3u) << "three old records removed, three new written";
    for (const TDeviceRecord& r : live)
        EXPECT_EQ(r.Version, 105);
    TByteVec settings = ItemData(live[0], 4);
    ASSERT_GE(settings.size(), 40u);
    EXPECT_EQ(TByteVec(settings.begin(), settings.begin() + 40), TByteVec(40, 0x11)) << "the old settings";
    TByteVec area1 = ItemData(live[1], 1);
    // Item data starts at the area, so byte 0 is the low length byte that FillArchiveArea wrote.
    EXPECT_EQ(area1[0], 44); // the inspection record's Length (300 = 0x12C)
    EXPECT_EQ(area1[8], 0xA1);
    EXPECT_EQ(area1[299], 0xA1);
    EXPECT_EQ(ItemData(live[2], 1)[8], 0xA2);
    // The removed records are in the backup, whole.
    ASSERT_EQ(BackupCount(), 1u);
    // The backup path is the first argument of the IDS_BackupSaved message.
    std::string backup = Prompter.Events[1].Message.Args[0];
    auto saved = LoadRecordBackup(backup);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1].Bytes.size(), old[1].Length);
    // Bytes 56 to 356 of the saved old archive record are its 300 bytes of inspection data. They
    // must match the new record's area byte for byte.
    EXPECT_TRUE(std::equal(saved[1].Bytes.begin() + 56, saved[1].Bytes.begin() + 356,
                           Dev.Memory[1].begin() + live[1].Address + 56));
}

TEST_F(InstallerTest, UpdateWithoutKeepingRemovesOnlyTheHighestVersion) {
    // 1.10 and 1.20 side by side, as an interrupted update leaves them.
    ASSERT_TRUE(Install(Package(33, 110, {{1000, 2}}, 0x11)));
    // Writes the 1.20 streams straight into the chain without the installer's version checks or
    // removals. Both versions then stay live until LoadProgramStore reloads the list.
    TInstallEnv env = Env();
    TPackItems interrupted;
    ASSERT_TRUE(interrupted.LoadPackage(Package(33, 120, {{1000, 2}}, 0x12), 256, false, Prompter));
    TChainWriter writer(*State.Programs.StoreView, true);
    WriteStreams(env, interrupted, writer);
    State.LoadProgramStore();
    Prompter.KeepData = false;
    ASSERT_TRUE(Install(Package(33, 130, {{1000, 2}}, 0x13)));
    EXPECT_EQ(Prompter.Events[0].Message.Args[1], "1.20") << "compared with the highest installed version";
    std::vector<uint16_t> versions;
    for (const TDeviceRecord& r : Live())
        versions.push_back(r.Version);
    // Only the 1.20 records are removed. The two 1.10 records stay in front, and the 1.30 records
    // are written after them.
    EXPECT_EQ(versions, (std::vector<uint16_t>{110, 110, 130, 130}));
    auto saved = LoadRecordBackup(Prompter.Events.back().Message.Args[0]);
    EXPECT_EQ(saved.size(), 2u) << "the backup holds the two 1.20 records";
}

// A package with the installed version, or an older one, is refused. The error arguments differ:
// the same version gives name and version, and an older one gives name, package version and
// installed version.
TEST_F(InstallerTest, VersionRulesRefuseSameAndOlderPackages) {
    ASSERT_TRUE(Install(Package(32, 113, {{1000, 2}}, 0x11)));
    auto before = Dev.Memory[1];
    struct Case {
        uint16_t Version;
        std::string Message;
        std::vector<std::string> Args;
    };
    const Case cases[] = {
        {113, "IDS_ProgAlreadyInstalled", {"Программа 32", "1.13"}},
        {105, "IDS_LaterVersion", {"Программа 32", "1.05", "1.13"}},
    };
    for (const Case& c : cases) {
        Prompter.Clear();
        std::string path = Package(32, c.Version, {{1000, 2}}, 0x22);
        int offered = 0;
        TInstallEnv env = Env();
        // Each package is offered twice, so the chooser is called a third time and returns empty.
        // Two refusals give the two error events checked below.
        EXPECT_FALSE(RunInstall(env, [&] { return ++offered <= 2 ? path : std::string(); }));
        EXPECT_EQ(offered, 3) << "the dialog opens again after a refusal";
        ASSERT_EQ(Prompter.Events.size(), 2u);
        EXPECT_EQ(Prompter.Events[0].Kind, "error");
        EXPECT_EQ(Prompter.Events[0].Message.Id, c.Message);
        EXPECT_EQ(Prompter.Events[0].Message.Args, c.Args);
        // Refusals write nothing, but the exchange is still opened and closed around them.
        EXPECT_EQ(Dev.Memory[1], before);
        EXPECT_EQ(Commands().front(), CmdBeginExchange);
        EXPECT_EQ(Commands().back(), CmdEndExchange);
        Dev.CommandLog.clear();
    }
}

TEST_F(InstallerTest, VersionZeroCountsAsNotInstalled) {
    // With version 0 installed, the second package is not treated as an update. No question is
    // asked, and both programs end up listed.
    ASSERT_TRUE(Install(Package(32, 0, {}, 0x11)));
    ASSERT_TRUE(Install(Package(32, 100, {}, 0x22)));
    EXPECT_TRUE(Prompter.Events.empty());
    EXPECT_EQ(State.Programs.Count(), 2);
}

TEST_F(InstallerTest, TooLittleFreeSpaceIsRefusedBeforeAnyQuestion) {
    // A 20000-byte archive cannot fit in a 16 KiB memory. The error comes before any update or
    // defragmentation question, and nothing beyond opening and closing the exchange is sent.
    ShrinkMemory1(16 * 1024);
    auto before = Dev.Memory[1];
    EXPECT_FALSE(Install(Package(32, 100, {{20000, 2}}, 0x11)));
    ASSERT_EQ(Prompter.Ids(), std::vector<std::string>{"error:IDS_NotEnaphArcSpace"});
    EXPECT_EQ(Prompter.Events[0].Message.Args[2], "15") << "free space in whole kilobytes";
    EXPECT_EQ(Dev.Memory[1], before);
    EXPECT_EQ(Commands(), (std::vector<uint16_t>{CmdBeginExchange, CmdEndExchange}));
}

TEST_F(InstallerTest, ShortTailAsksOnceThenCarriesOverDefragmentsAndWrites) {
    int32_t tail = TwoProgramsAndATightTail();
    // Live()[1] is program 33's archive, since program 33 was installed first. Its inspection data
    // must reach the new version's archive.
    FillArchiveArea(Live()[1], 0xC3, 500);
    ASSERT_TRUE(Install(Package(33, 105, {{tail, 2}}, 0x12)));
    ASSERT_EQ(Prompter.Ids(), (std::vector<std::string>{"update:IDS_EarlyVersion", "ask:IDS_StartDefrag",
                                                        "info:IDS_BackupSaved"}));
    // The command count at the second event, the defragmentation question, marks where the user
    // was asked.
    size_t asked = Prompter.CommandsBefore[1];
    std::vector<uint16_t> cmds = Commands();
    // Index of the first defragmentation command. If there were none, every write would count as a
    // removal, and the check on two removals would fail.
    size_t defrag = size_t(std::find(cmds.begin(), cmds.end(), CmdStartDefrag) - cmds.begin());
    // Before the defragmentation only the two old records' Flags words are rewritten; the package's
    // records go out after it.
    std::vector<size_t> removals, writes;
    for (size_t i = 0; i < Dev.CommandLog.size(); ++i) {
        const TCmdHeader& h = Dev.CommandLog[i];
        if (h.Cmd == CmdWriteMem)
            (i < defrag ? removals : writes).push_back(i);
    }
    ASSERT_EQ(removals.size(), 2u);
    for (size_t i : removals)
        EXPECT_EQ(Dev.CommandLog[i].Len, 2) << "the Flags word only";
    ASSERT_FALSE(writes.empty());
    // The old records are flagged removed only after the user agrees to defragment.
    EXPECT_GT(removals.front(), asked);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdStartDefrag), 1);
    auto live = Live();
    ASSERT_EQ(live.size(), 4u);
    // After packing, program 32's two records move to address 0. The new program-33 records
    // follow, with its archive last.
    EXPECT_EQ(live[0].ProgramId, 32) << "packed to the front";
    EXPECT_EQ(live[0].Address, 0u);
    EXPECT_EQ(live[2].Version, 105);
    EXPECT_EQ(ItemData(live[3], 1)[8], 0xC3);
}

TEST_F(InstallerTest, DeclinedDefragmentationWritesNothing) {
    int32_t tail = TwoProgramsAndATightTail();
    auto before = Dev.Memory[1];
    // The defragmentation question is declined, both with and without keeping data. Neither
    // attempt may change memory, report a program change or leave a backup.
    Prompter.Answer = false;
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Prompter.KeepData = keep;
        Prompter.Clear();
        EXPECT_FALSE(Install(Package(33, 105, {{tail, 2}}, 0x12)));
        EXPECT_EQ(Prompter.Ids(),
                  (std::vector<std::string>{"update:IDS_EarlyVersion", "ask:IDS_StartDefrag"}));
        EXPECT_EQ(Dev.Memory[1], before) << "nothing removed, nothing written";
        std::vector<uint16_t> cmds = Commands();
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdBeginExchange), 1);
        EXPECT_EQ(cmds.back(), CmdEndExchange);
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdProgramsChanged), 0);
        Dev.CommandLog.clear();
    }
    EXPECT_EQ(BackupCount(), 0u);
}

TEST_F(InstallerTest, DiscardedArchiveIsNotCarriedOver) {
    ASSERT_TRUE(Install(Package(32, 100, {{2000, 1}, {2000, 2}}, 0x11)));
    auto old = Live();
    FillArchiveArea(old[1], 0xA1, 100);
    FillArchiveArea(old[2], 0xA2, 100);
    // Changes a single byte of archive 1's record at offset 46, which marks it as discarded. Only
    // archive 2's data is then carried into the new records.
    Dev.Memory[1][old[1].Address + 46] = 0x01; // the device marked archive 1 to be discarded
    ASSERT_TRUE(Install(Package(32, 101, {{2000, 1}, {2000, 2}}, 0x22)));
    auto live = Live();
    ASSERT_EQ(live.size(), 3u);
    // Byte 0 of the area is 0xFF, still erased as in the package, rather than the 100-byte entry
    // written above.
    EXPECT_EQ(ItemData(live[1], 1)[0], 0xFF) << "archive 1 was marked to discard: the package's empty area";
    EXPECT_EQ(ItemData(live[2], 1)[8], 0xA2);
}

TEST_F(InstallerTest, UnplugDuringTheWriteIsAnErrorAndTheBackupHoldsTheRemovedRecords) {
    ASSERT_TRUE(Install(Package(32, 100, {{2000, 2}}, 0x11)));
    auto old = Live();
    FillArchiveArea(old[1], 0xB7, 400);
    // Copied while the old program record is still live, so it can be compared with the backup
    // afterwards.
    TByteVec oldProgram(Dev.Memory[1].begin() + old[0].Address,
                        Dev.Memory[1].begin() + old[0].Address + old[0].Length);
    // Pulled out during the data of the tenth slice of the new program record.
    Prompter.FaultInWrite = TSimFault{TSimFaultKind::Unplug, 11};
    // A 40000-byte body makes the program record span many transfers, so the unplug at transfer 11
    // falls inside it. The exception propagates out of Install, and the BackupKept error names the
    // backup file.
    EXPECT_THROW(Install(Package(32, 105, {{2000, 2}}, 0x22, 40000)), TDeviceError);
    EXPECT_FALSE(Dev.Settings.Plugged);
    ASSERT_EQ(Prompter.Ids(), (std::vector<std::string>{"update:IDS_EarlyVersion", "error:IDS_BackupKept"}));
    auto saved = LoadRecordBackup(Prompter.Events.back().Message.Args[0]);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Bytes, oldProgram) << "saved before its Flags were cleared";
    EXPECT_EQ(saved[1].Bytes[56 + 8], 0xB7);
}

// Rebuilds the package the installer will write, to predict the byte where the corrupted write
// shows.
TEST_F(InstallerTest, VerificationMismatchIsReportedWithItsAddress) {
    std::string path = Package(32, 100, {{2000, 2}}, 0x11, 20000);
    TPackItems package;
    ASSERT_TRUE(package.LoadPackage(path, 256, false, Prompter));
    // The program record (at address 0) goes in one exchange, a frame a slice at this size; the
    // fourth slice lands with a bit left erased: the first bit to program from its middle on.
    const TStreamVec& program = package.Streams.at(0).Bytes;
    ASSERT_LT(program.size(), size_t(20 * TUSBConnection::FrameBytes));
    // Starts half-way into the fourth slice and skips 0xFF bytes, since those program no bits and
    // cannot differ.
    size_t slice = TUSBConnection::FrameBytes, wrong = 3 * slice + slice / 2;
    while (program[wrong] == 0xFF)
        ++wrong;
    uint8_t toProgram = uint8_t(~program[wrong]);
    // toProgram has a 1 for each bit to be cleared, and toProgram & -toProgram keeps its lowest
    // one. That bit is left set in the landed byte. For example, 0x5A gives toProgram 0xA5, lowest
    // bit 0x01, and landed 0x5B.
    uint8_t landed = uint8_t(program[wrong] | (toProgram & -toProgram));
    Prompter.FaultInWrite = TSimFault{TSimFaultKind::CorruptWrite, 5};
    try {
        Install(path);
        FAIL() << "a corrupted write must not pass";
    } catch (const TDeviceError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_VerifyFailed");
        // The program record starts at address 0, so the offset in the stream is also the device
        // address reported in hex.
        EXPECT_EQ(e.Message.Args, std::vector<std::string>{FormatHex(uint32_t(wrong))});
        EXPECT_EQ(Dev.Memory[1][wrong], landed);
    }
    EXPECT_TRUE(Live().empty()) << "the record that failed its read-back is not listed";
    EXPECT_EQ(Commands().back(), CmdEndExchange);
}

// The interrupted write leaves bytes past the last listed record. After reattaching, the store is
// marked dirty and has no usable tail. The next install must therefore ask to defragment before
// writing anything.
TEST_F(InstallerTest, BytesOfAnInterruptedWriteArePackedAwayBeforeTheNextWrite) {
    std::string path = Package(32, 100, {{2000, 2}}, 0x11, 40000);
    // Pulled out during the data of the tenth slice of the program record.
    Prompter.FaultInWrite = TSimFault{TSimFaultKind::Unplug, 11};
    EXPECT_THROW(Install(path), TDeviceError);
    Dev.Plug();
    Usb.CheckConnection();
    ASSERT_EQ(State.Attach(), TAttachState::Ready);
    EXPECT_EQ(State.Programs.Count(), 0) << "nothing of it is listed";
    EXPECT_TRUE(State.Programs.StoreView->DirtyTail);
    EXPECT_EQ(State.Programs.Space().Tail, 0) << "nothing can go on top of the bytes written";
    Prompter.FaultInWrite.reset();
    Prompter.Clear();
    Dev.CommandLog.clear();
    ASSERT_TRUE(Install(path));
    // Nothing of the program is listed, so no update question comes before the defragmentation
    // question.
    EXPECT_EQ(Prompter.Ids(), std::vector<std::string>{"ask:IDS_StartDefrag"});
    std::vector<uint16_t> cmds = Commands();
    // If a command were missing, find would return the end and the comparison would no longer
    // hold.
    EXPECT_LT(std::find(cmds.begin(), cmds.end(), CmdStartDefrag) - cmds.begin(),
              std::find(cmds.begin(), cmds.end(), CmdWriteMem) - cmds.begin())
        << "packed before anything is written";
    ASSERT_EQ(Live().size(), 2u);
    EXPECT_EQ(Live()[0].Address, 0u);
    // TearDown: no write set a cleared bit.
}

// Old settings longer than the new package's settings item fill it and stop at its end.
TEST_F(InstallerTest, LongerOldSettingsFillTheNewItemAndStopAtItsEnd) {
    // The old settings are 600 bytes and the new package's are 20. The new record's size must
    // match the freshly built package stream, and the copied settings must end exactly at the
    // record's end.
    ASSERT_TRUE(Install(Package(32, 100, {{1000, 2}}, 0x11, 3000, 600)));
    TPackItems fresh;
    std::string path = Package(32, 101, {{1000, 2}}, 0x22, 3000, 20);
    ASSERT_TRUE(fresh.LoadPackage(path, 256, false, Prompter));
    ASSERT_TRUE(Install(path));
    auto live = Live();
    ASSERT_EQ(live.size(), 2u);
    TByteVec settings = ItemData(live[0], 4);
    ASSERT_LT(settings.size(), 600u) << "the new item is the smaller one";
    EXPECT_EQ(settings, TByteVec(settings.size(), 0x11));
    // The settings item ends the record: a byte copied past it would land in the next record.
    TArcStream record(TStreamVec(Dev.Memory[1].begin() + live[0].Address,
                                 Dev.Memory[1].begin() + live[0].Address + live[0].Length));
    TItemInfo item = ItemInfo(record, 0, 4);
    EXPECT_EQ(size_t(item.DataAddress()) + settings.size(), size_t(live[0].Length));
    EXPECT_EQ(fresh.Streams.at(0).Bytes.size(), size_t(live[0].Length));
}

TEST_F(InstallerTest, RemovalAsksRemovesAndKeepsABackup) {
    ASSERT_TRUE(Install(Package(32, 100, {{2000, 2}}, 0x11)));
    ASSERT_TRUE(Install(Package(33, 100, {{2000, 2}}, 0x11)));
    Prompter.Clear();
    // The first removal is declined and must leave all four records. The second is confirmed. Both
    // calls ask, so two IDS_RemoveProgConf events precede the backup notice.
    Prompter.Answer = false;
    TInstallEnv env = Env();
    EXPECT_FALSE(RunRemove(env, 1));
    EXPECT_EQ(Live().size(), 4u);
    Prompter.Answer = true;
    Dev.CommandLog.clear();
    EXPECT_TRUE(RunRemove(env, 1));
    ASSERT_EQ(Prompter.Ids(), (std::vector<std::string>{"ask:IDS_RemoveProgConf", "ask:IDS_RemoveProgConf",
                                                        "info:IDS_BackupSaved"}));
    // Index 1 is program 33, the second one installed.
    EXPECT_EQ(Prompter.Events[1].Message.Args[0], "Программа 33");
    auto live = Live();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].ProgramId, 32);
    EXPECT_EQ(State.Programs.Count(), 1);
    std::vector<uint16_t> cmds = Commands();
    EXPECT_EQ(cmds.front(), CmdBeginExchange);
    EXPECT_EQ(cmds.back(), CmdEndExchange);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdProgramsChanged), 1);
    EXPECT_EQ(BackupCount(), 1u);
}

} // namespace

namespace {

// Counts the live records of one program.
size_t LiveOf(const std::vector<TDeviceRecord>& live, uint16_t programId) {
    // Counts entries whose ProgramId matches; an empty list gives zero.
    return size_t(std::count_if(live.begin(), live.end(),
                                [&](const TDeviceRecord& r) { return r.ProgramId == programId; }));
}

} // namespace

// A backup goes back only where the detector lacks it: a removal cut off part way leaves some of
// the program live, and writing those records again would list them twice.
TEST_F(InstallerTest, ARestoreWritesOnlyTheRecordsTheDetectorLacks) {
    ASSERT_TRUE(Install(Package(32, 100, {{2000, 2}}, 0x11)));
    ASSERT_TRUE(Install(Package(33, 100, {{2000, 2}, {500, 5}}, 0x22)));
    Prompter.Answer = true;
    TInstallEnv env = Env();
    // Removes program 33, then restores it from the backup, which brings back its three records.
    ASSERT_TRUE(RunRemove(env, 1));
    const std::string backup = Prompter.Events.back().Message.Args.at(0);
    RunRestore(env, backup);
    ASSERT_EQ(LiveOf(Live(), 33), 3u);

    // The program record and one archive record flagged removed, as a cut-off removal leaves them.
    std::vector<TDeviceRecord> live = Live();
    int flagged = 0;
    for (const TDeviceRecord& r : live)
        if (r.ProgramId == 33 && (r.Kind == 3 || (r.Kind == 1 && r.ArchiveNumber == 2)) && ++flagged)
            std::fill_n(Dev.Memory[1].begin() + r.Address + 6, 2, 0);
    ASSERT_EQ(flagged, 2);
    // Reattaching makes the detector read the store again with those two records gone.
    ASSERT_EQ(State.Attach(), TAttachState::Ready);
    TSimBytes before = Dev.Memory[1];
    // Only the two flagged records must be written back. Program 33 ends with three live records
    // and a single Kind 3 record.
    RunRestore(env, backup);
    live = Live();
    EXPECT_EQ(LiveOf(live, 33), 3u) << "each record of the backup live once";
    EXPECT_EQ(std::count_if(live.begin(), live.end(),
                            [](const TDeviceRecord& r) { return r.ProgramId == 33 && r.Kind == 3; }),
              1);
    EXPECT_EQ(State.Programs.Count(), 2);

    // Everything there: nothing is written and the user is told.
    Prompter.Clear();
    before = Dev.Memory[1];
    // With every record of the backup live, the restore writes nothing and only reports
    // IDS_RestoreNothingMissing.
    RunRestore(env, backup);
    EXPECT_EQ(Dev.Memory[1], before);
    EXPECT_EQ(Prompter.Ids(), (std::vector<std::string>{"info:IDS_RestoreNothingMissing"}));
}

TEST_F(InstallerTest, ABackupOfAnotherVersionThanTheInstalledOneIsNotRestored) {
    ASSERT_TRUE(Install(Package(33, 100, {{2000, 2}}, 0x22)));
    Prompter.Answer = true;
    TInstallEnv env = Env();
    // Removes version 1.00, the only program, then installs 1.10 so the backup's version differs
    // from the installed one.
    ASSERT_TRUE(RunRemove(env, 0));
    const std::string backup = Prompter.Events.back().Message.Args.at(0);
    ASSERT_TRUE(Install(Package(33, 110, {{2000, 2}}, 0x33)));
    TSimBytes before = Dev.Memory[1];
    try {
        RunRestore(env, backup);
        ADD_FAILURE() << "restored beside another version";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_RestoreOtherVersion");
        // The second argument is the installed version, formatted from 110 as "1.10".
        EXPECT_EQ(e.Message.Args.at(1), "1.10");
    }
    EXPECT_EQ(Dev.Memory[1], before);
}
