// The developer panel's writes on the simulated detector: the FPGA image record that replaces the
// detector's FPGA slot in memory 1, and a program image written at the address the detector gives.
#include "ArchiveHeader.h"
#include "Detector.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "FpgaWrite.h"
#include "InstantDefragWaiter.h"
#include "Items.h"
#include "LittleEndian.h"
#include "ProgramImageWrite.h"
#include "RecordBackup.h"
#include "RecordBuilding.h"
#include "ScriptedPrompter.h"
#include "SimChain.h"
#include "SimRecordWriter.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "StreamFiles.h"
#include "SystemFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<TSimRecord> Live(const TSimBytes& memory, uint16_t kind, uint16_t programId) {
    std::vector<TSimRecord> found;
    for (const TSimRecord& r : SimWalkChain(memory, 0, uint32_t(memory.size())).Records)
        if (r.Live() && r.Kind == kind && r.ProgramId == programId)
            found.push_back(r);
    return found;
}

std::vector<uint16_t> Commands(const TSimDevice& d) {
    std::vector<uint16_t> c;
    for (const TCmdHeader& h : d.CommandLog)
        c.push_back(h.Cmd);
    return c;
}

size_t Count(const std::vector<uint16_t>& commands, uint16_t cmd) {
    return size_t(std::count(commands.begin(), commands.end(), cmd));
}

// Bytes that do not compress, so a record's size follows the bitstream's.
TByteVec Noise(size_t size, uint32_t seed) {
    TByteVec b(size);
    for (auto& x : b) {
        seed = seed * 1664525u + 1013904223u;
        x = uint8_t(seed >> 24);
    }
    return b;
}

TSimBytes FpgaRecord(uint16_t version, size_t body) {
    TSimRecordWriter w(256);
    w.ArchiveHeader(2, 1, version, 0);
    w.Item(1, TSimBytes(body, 0x6A), true);
    return w.Finish();
}

// A record of the system program's archive: it shares ProgramId 1 with the FPGA image.
TSimBytes SystemArchiveRecord() {
    TSimRecordWriter w(256);
    w.ArchiveHeader(1, 1, 113, 1);
    w.Item(10, {0, 0});
    w.AreaItem(1, 1024);
    return w.Finish();
}

TSimBytes Removed(TSimBytes record) {
    SimPut16(record, 6, 0);
    return record;
}

// The scripted prompter that can set off a fault as the write begins.
class TFaultingPrompter : public TScriptedPrompter {
public:
    std::function<void()> FaultInWrite;
    void RunWithProgress(const TProgressJob&, const std::function<void()>& work) override {
        if (FaultInWrite)
            FaultInWrite();
        work();
    }
};

class SystemWrite : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kesta-system-write-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Use("demo");
    }
    void TearDown() override {
        EXPECT_TRUE(Dev.Violations.empty()) << Dev.Violations.front();
        BindSimUsb(nullptr);
        fs::remove_all(Dir);
    }

    void Use(const std::string& preset) {
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, preset, error)) << error;
        Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(Usb.CheckConnection());
        Attach();
    }
    // Memory 1 of size bytes holding records from address 0.
    void Memory1(uint32_t size, const std::vector<TSimBytes>& records) {
        Dev.Settings.FlashSize[1] = size;
        Dev.Memory[1].assign(size, 0xFF);
        Dev.StoreGeometry();
        uint32_t at = 0;
        for (const TSimBytes& r : records) {
            std::copy(r.begin(), r.end(), Dev.Memory[1].begin() + at);
            at += uint32_t(r.size());
        }
        Attach();
    }
    void Attach() {
        ASSERT_EQ(State.Attach(), TAttachState::Ready);
        Dev.CommandLog.clear();
    }
    TInstallEnv Env() {
        return State.InstallEnv(Prompter, Waiter, TLanguageId::English, true, (Dir / "backups").string());
    }
    std::string File(const std::string& name, const TByteVec& bytes) {
        std::string path = (Dir / name).string();
        EXPECT_TRUE(SaveFile(TArcStream(bytes), path));
        return path;
    }
    bool Flash(const std::string& path, uint16_t version) {
        TInstallEnv env = Env();
        return RunFpgaWrite(env, path, version);
    }
    static std::string ErrorId(const std::function<void()>& run) {
        try {
            run();
        } catch (const TKestaError& e) {
            return e.Message.Id;
        }
        return "none";
    }

    fs::path Dir;
    TSimDevice Dev;
    TDetector State;
    TUSBConnection& Usb = State.Usb;
    TFaultingPrompter Prompter;
    TInstantDefragWaiter Waiter;
};

} // namespace

TEST_F(SystemWrite, ABitstreamReplacesTheFpgaRecordAndTheIdentityShowsItsVersion) {
    ASSERT_EQ(State.DevInfo.FPGAVersion, 102u);
    std::vector<TSimRecord> old = Live(Dev.Memory[1], 2, 1);
    ASSERT_EQ(old.size(), 1u);
    TSimBytes oldBytes(Dev.Memory[1].begin() + old[0].Address,
                       Dev.Memory[1].begin() + old[0].Address + old[0].Length);
    TByteVec bitstream = Noise(5000, 7);
    std::string rbf = File("cyclone.rbf", bitstream);

    ASSERT_TRUE(Flash(rbf, 101));

    EXPECT_TRUE(fs::exists(Dir / "cyclone.arc")) << "saved beside the bitstream";
    std::vector<TSimRecord> now = Live(Dev.Memory[1], 2, 1);
    ASSERT_EQ(now.size(), 1u) << "the old record is removed, the new one live";
    EXPECT_EQ(now[0].Version, 101);
    EXPECT_GT(now[0].Address, old[0].Address);
    std::vector<uint16_t> c = Commands(Dev);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), CmdBeginExchange);
    EXPECT_EQ(c.back(), CmdSystemUpdated)
        << "the detector restarts its system: no end of the exchange follows";
    EXPECT_EQ(Count(c, CmdSystemUpdated), 1u);
    EXPECT_EQ(Count(c, CmdEndExchange), 0u);
    EXPECT_EQ(Count(c, CmdProgramsChanged), 0u);
    EXPECT_FALSE(Dev.InExchange());
    TByteVec body;
    ASSERT_GE(ReadItemBytes(State.ArcFlash[1], int32_t(now[0].Address), 1, body), 0);
    EXPECT_EQ(body, bitstream);

    // The old record went to a backup first, byte for byte.
    ASSERT_FALSE(Prompter.Infos.empty());
    EXPECT_EQ(Prompter.Infos.back().Id, "IDS_BackupSaved");
    std::vector<TArcStream> backup = LoadRecordBackup(Prompter.Infos.back().Args.at(0));
    ASSERT_EQ(backup.size(), 1u);
    EXPECT_EQ(backup[0].Bytes, TByteVec(oldBytes.begin(), oldBytes.end()));
    EXPECT_TRUE(Prompter.Errors.empty());

    // The detector's identity now reports the new image's version.
    Attach();
    EXPECT_EQ(State.DevInfo.FPGAVersion, 101u);
    EXPECT_EQ(State.Programs.Count(), 3) << "the program list is untouched";
}

TEST_F(SystemWrite, AnythingButALowerCaseRbfIsSentAsTheReadyRecordItIs) {
    TByteVec ready = MakeFpgaRecord(Noise(900, 3), 777);
    for (const char* name : {"image.RBF", "image.arc"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Flash(File(name, ready), 5));
        std::vector<TSimRecord> now = Live(Dev.Memory[1], 2, 1);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].Version, 777) << "not converted with the version given";
        EXPECT_EQ(fs::exists(Dir / "image.arc"), std::string(name) == "image.arc") << "no record made";
        Attach();
    }
    EXPECT_EQ(State.DevInfo.FPGAVersion, 777u);
}

TEST_F(SystemWrite, AFileThatIsNoWholeRecordIsRefusedBeforeAnyCommand) {
    TByteVec good = MakeFpgaRecord(Noise(300, 5), 103);
    TByteVec tooLong = good;
    PutU32(tooLong.data(), uint32_t(good.size() + 1));
    TByteVec tiny = good;
    PutU32(tiny.data(), 7);
    TArcStream noBody(true);
    uint8_t header[22] = {2, 0, 1, 0, 103, 0};
    AppendItem(noBody, 0, header, sizeof header);
    PutU32(noBody.Bytes.data(), uint32_t(noBody.Bytes.size()));
    const struct {
        const char* What;
        std::string Path;
        const char* Error;
    } cases[] = {
        {"Length beyond the file", File("long.arc", tooLong), "IDS_InvalidPackage"},
        {"Length below 8", File("tiny.arc", tiny), "IDS_InvalidPackage"},
        {"no item 1", File("nobody.arc", noBody.Bytes), "IDS_InvalidPackage"},
        {"missing file", (Dir / "missing.rbf").string(), "IDS_FileNotFound"},
    };
    TSimBytes before = Dev.Memory[1];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ErrorId([&] { Flash(c.Path, 100); }), c.Error);
        EXPECT_TRUE(Dev.CommandLog.empty()) << "not even the exchange begins";
    }
    EXPECT_EQ(Dev.Memory[1], before);
}

TEST_F(SystemWrite, OnlyAnFpgaImageRecordIsTheSlotThatIsReplaced) {
    // The system program's archive record comes first and shares ProgramId 1.
    Memory1(1 << 20, {SystemArchiveRecord(), FpgaRecord(102, 3000)});
    ASSERT_TRUE(Flash(File("cyclone.rbf", Noise(2000, 9)), 104));
    EXPECT_EQ(Live(Dev.Memory[1], 1, 1).size(), 1u) << "the system program's archive stays";
    std::vector<TSimRecord> fpga = Live(Dev.Memory[1], 2, 1);
    ASSERT_EQ(fpga.size(), 1u);
    EXPECT_EQ(fpga[0].Version, 104);
}

// A detector without an FPGA image (the write that removed the old one was cut off): the attach
// says so, and the write asks, then puts the image in as a new record; declined, nothing is sent
// but the exchange.
TEST_F(SystemWrite, WithoutAnFpgaImageTheWriteAsksThenWritesANewRecord) {
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "accepted" : "declined");
        Memory1(1 << 20, {SystemArchiveRecord(), Removed(FpgaRecord(102, 3000))});
        EXPECT_TRUE(State.FpgaImageMissing);
        EXPECT_EQ(State.SystemSoftwareReport().Id, "IDS_FpgaImageMissing");
        Prompter = TFaultingPrompter();
        Prompter.Answer = answer;
        TSimBytes before = Dev.Memory[1];
        EXPECT_EQ(Flash(File("cyclone.rbf", Noise(2000, 9)), 105), answer);
        EXPECT_EQ(Prompter.Asked, std::vector<std::string>{"IDS_FpgaWriteNew"});
        EXPECT_TRUE(Prompter.Errors.empty());
        std::vector<uint16_t> c = Commands(Dev);
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.front(), CmdBeginExchange);
        EXPECT_FALSE(Dev.InExchange());
        std::vector<TSimRecord> fpga = Live(Dev.Memory[1], 2, 1);
        if (!answer) {
            EXPECT_EQ(Dev.Memory[1], before);
            EXPECT_EQ(Count(c, CmdWriteMem), 0u);
            EXPECT_EQ(c.back(), CmdEndExchange);
            continue;
        }
        ASSERT_EQ(fpga.size(), 1u);
        EXPECT_EQ(fpga[0].Version, 105);
        EXPECT_EQ(Live(Dev.Memory[1], 1, 1).size(), 1u) << "the system program's archive stays";
        EXPECT_EQ(Count(c, CmdSystemUpdated), 1u);
        Attach();
        EXPECT_FALSE(State.FpgaImageMissing);
        EXPECT_TRUE(State.SystemSoftwareReport().Id.empty());
    }
}

TEST_F(SystemWrite, SpaceCountsTheOldImageAndAShortTailAsksFirst) {
    // 64 KiB: a dead record of 24 KiB, the old image of 12 KiB, a live program filler of 20 KiB.
    TSimRecordWriter filler(256);
    filler.Header(3, 40, 100, 0, 0, 0);
    filler.Item(1, TSimBytes(20 * 1024 - 200, 0x33), true);
    TSimRecordWriter dead(256);
    dead.Header(3, 41, 100, 0, 0, 0);
    dead.Item(1, TSimBytes(24 * 1024 - 200, 0x44), true);
    auto memory = [&] {
        Memory1(64 * 1024, {Removed(dead.Finish()), FpgaRecord(102, 12 * 1024 - 100), filler.Finish()});
        Prompter = TFaultingPrompter();
    };
    const uint32_t capacity = 64 * 1024 - 4;
    const uint32_t live = 12 * 1024 + 20 * 1024;
    const uint32_t tail = capacity - live - 24 * 1024;

    // Beyond the free space with the old image counted: refused before anything is removed.
    memory();
    TSimBytes before = Dev.Memory[1];
    EXPECT_FALSE(Flash(File("big.rbf", Noise(capacity - live + 12 * 1024 + 512, 1)), 110));
    ASSERT_EQ(Prompter.Errors.size(), 1u);
    EXPECT_EQ(Prompter.Errors[0].Id, "IDS_NotEnaphArcSpace");
    EXPECT_TRUE(Prompter.Asked.empty());
    EXPECT_EQ(Dev.Memory[1], before);
    EXPECT_FALSE(Dev.InExchange());

    // Longer than the tail, within the free space: the question; declined leaves the old image.
    std::string medium = File("medium.rbf", Noise(tail + 2048, 2));
    memory();
    before = Dev.Memory[1];
    Prompter.Answer = false;
    EXPECT_FALSE(Flash(medium, 111));
    EXPECT_EQ(Prompter.Asked, std::vector<std::string>{"IDS_StartDefrag"});
    EXPECT_EQ(Dev.Memory[1], before);
    EXPECT_EQ(Count(Commands(Dev), CmdWriteMem), 0u);

    // Accepted, for an image beyond the free space that fits once the old one is gone: the old
    // image is backed up and removed, the memory packed, the new one written.
    std::string large = File("large.rbf", Noise(capacity - live + 2048, 3));
    memory();
    EXPECT_TRUE(Flash(large, 111));
    EXPECT_EQ(Prompter.Asked, std::vector<std::string>{"IDS_StartDefrag"});
    std::vector<uint16_t> c = Commands(Dev);
    EXPECT_EQ(Count(c, CmdStartDefrag), 1u);
    std::vector<TSimRecord> fpga = Live(Dev.Memory[1], 2, 1);
    ASSERT_EQ(fpga.size(), 1u);
    EXPECT_EQ(fpga[0].Version, 111);
    EXPECT_EQ(Live(Dev.Memory[1], 3, 40).size(), 1u);
    ASSERT_EQ(Prompter.Infos.size(), 1u);
    EXPECT_EQ(Prompter.Infos[0].Id, "IDS_BackupSaved");
}

TEST_F(SystemWrite, AFailedWriteTakesItsRecordBackNamesTheBackupAndEndsTheExchange) {
    std::string rbf = File("cyclone.rbf", Noise(5000, 4));
    // The flash fails to program one bit of the record's first piece.
    Prompter.FaultInWrite = [this] {
        Dev.Faults.push_back({TSimFaultKind::CorruptWrite, Dev.TransferCount() + 2});
    };
    EXPECT_EQ(ErrorId([&] { Flash(rbf, 101); }), "IDS_VerifyFailed");
    ASSERT_EQ(Prompter.Errors.size(), 1u);
    EXPECT_EQ(Prompter.Errors[0].Id, "IDS_BackupKept");
    EXPECT_EQ(LoadRecordBackup(Prompter.Errors[0].Args.at(0)).size(), 1u);
    std::vector<uint16_t> c = Commands(Dev);
    EXPECT_EQ(Count(c, CmdSystemUpdated), 0u);
    EXPECT_EQ(Count(c, CmdProgramsChanged), 1u) << "memory 1 changed";
    EXPECT_EQ(c.back(), CmdEndExchange);
    EXPECT_FALSE(Dev.InExchange());
    EXPECT_TRUE(Live(Dev.Memory[1], 2, 1).empty()) << "the half-written record is never listed";
}

// A detector pulled out in the middle of the image: the next attach names the cut-off FPGA write,
// the versions and the backup of the image it replaced.
TEST_F(SystemWrite, ACutOffWriteIsReportedAtTheNextAttach) {
    State.JournalFolder = (Dir / "journal").string();
    std::string rbf = File("cyclone.rbf", Noise(5000, 4));
    Prompter.FaultInWrite = [this] {
        Dev.Faults.push_back({TSimFaultKind::Unplug, Dev.TransferCount() + 2});
    };
    EXPECT_THROW(Flash(rbf, 101), TDeviceError);
    ASSERT_FALSE(Dev.Settings.Plugged);

    Usb.CheckConnection();
    Dev.Plug();
    Usb.CheckConnection();
    ASSERT_EQ(State.Attach(), TAttachState::Ready);
    ASSERT_TRUE(State.Interrupted);
    TMessage report = State.InterruptedReport(TLanguageId::English);
    ASSERT_EQ(report.Args.size(), 6u);
    EXPECT_EQ(report.Id, "IDS_InterruptedSystemWrite");
    EXPECT_EQ(report.Args[0], "flash-fpga");
    EXPECT_NE(report.Args[1].find("1.02 → 1.01"), std::string::npos) << report.Args[1];
    EXPECT_EQ(report.Args[3], "—") << "the old image went, the new one never came";
    EXPECT_EQ(LoadRecordBackup(report.Args[4]).size(), 1u) << report.Args[4];
    EXPECT_EQ(report.Args[5], rbf) << "the way out: the same write again";
    EXPECT_TRUE(State.FpgaImageMissing);
}

// A program image: id 0 to the loader address of the identity, others where the detector says.
TEST_F(SystemWrite, TheLoaderGoesToTheIdentitysLoaderAddressAfterTheQuestion) {
    TByteVec image = Noise(3000, 11);
    std::string ldr = File("boot.ldr", image);
    Prompter.Answer = false;
    EXPECT_FALSE(
        RunProgramImageWrite(Usb, State.Programs.StoreView.get(), State.DevInfo, Prompter, 0, ldr, true));
    EXPECT_EQ(Count(Commands(Dev), CmdWriteMem), 0u);

    Prompter.Answer = true;
    Prompter.Events.clear();
    auto written =
        RunProgramImageWrite(Usb, State.Programs.StoreView.get(), State.DevInfo, Prompter, 0, ldr, true);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->MemID, 0);
    EXPECT_EQ(written->Address, 0x10000u);
    ASSERT_EQ(Prompter.Events.size(), 1u);
    EXPECT_EQ(Prompter.Events[0].Message.Id, "IDS_SinkImageConfirm");
    EXPECT_EQ(Prompter.Events[0].Message.Args, (std::vector<std::string>{ldr, "3000", "0", "0x00010000"}));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), Dev.Memory[0].begin() + 0x10000));
    std::vector<uint16_t> c = Commands(Dev);
    EXPECT_GT(Count(c, CmdWriteMem), 1u) << "in pieces";
    EXPECT_GT(Count(c, CmdReadMem), 0u) << "read back";
    EXPECT_EQ(Count(c, CmdBeginExchange), 0u);
}

TEST_F(SystemWrite, AProgramsImageGoesToThatProgramInTheDetectorsOwnOrder) {
    // The list shows programs by name; the detector counts them in chain order (32, 33, 40).
    int listed = -1;
    for (int i = 0; i < State.Programs.Count(); ++i)
        if (State.Programs.ReadProgramHeader(i).ProgramId == 33)
            listed = i;
    ASSERT_NE(uint32_t(listed), DeviceProgramNumber(State.Programs.StoreView.get(), 33))
        << "the fixture must tell the two orders apart";
    TSimBytes before = Dev.Memory[1];
    TByteVec image = Noise(700, 12);
    auto written = RunProgramImageWrite(Usb, State.Programs.StoreView.get(), State.DevInfo, Prompter, 33,
                                        File("eddy.ldr", image), true);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->MemID, 1);
    std::vector<TSimRecord> p33 = Live(Dev.Memory[1], 3, 33);
    ASSERT_EQ(p33.size(), 1u);
    TSimItem body;
    ASSERT_TRUE(SimFindItem(Dev.Memory[1], p33[0], 1, body));
    EXPECT_EQ(written->Address, p33[0].Address + body.Offset + 8);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), Dev.Memory[1].begin() + written->Address));
    // Nothing outside the written bytes changed.
    TSimBytes after = Dev.Memory[1];
    std::copy(before.begin() + written->Address, before.begin() + written->Address + image.size(),
              after.begin() + written->Address);
    EXPECT_EQ(after, before);
}

TEST_F(SystemWrite, ProgramImagesThatCannotGoWhereTheyPointAreRefusedBeforeAnyWrite) {
    // The identity's loader address 100 bytes before the end of memory 0.
    uint32_t end = Dev.Settings.FlashSize[0];
    SimPut32(Dev.Memory[0], 0x22, end - 100);
    Attach();
    const struct {
        const char* What;
        uint16_t Id;
        std::string Path;
        const char* Error;
    } cases[] = {
        {"missing file", 0, (Dir / "missing.ldr").string(), "IDS_FileNotFound"},
        {"empty file", 0, File("empty.ldr", {}), "IDS_ImageEmpty"},
        {"no program with the id", 99, File("small.ldr", Noise(64, 1)), "IDS_ImageNoTarget"},
        {"one byte past the end", 0, File("over.ldr", Noise(101, 2)), "IDS_ImagePastEnd"},
        {"up to the last byte", 0, File("fits.ldr", Noise(100, 3)), "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Dev.CommandLog.clear();
        Prompter.Asked.clear();
        EXPECT_EQ(ErrorId([&] {
                      RunProgramImageWrite(Usb, State.Programs.StoreView.get(), State.DevInfo, Prompter, c.Id,
                                           c.Path, true);
                  }),
                  c.Error);
        bool accepted = std::string(c.Error) == "none";
        EXPECT_EQ(Count(Commands(Dev), CmdWriteMem) > 0, accepted);
        EXPECT_EQ(Prompter.Asked.size(), accepted ? 1u : 0u) << "refused before the question";
    }
}

// An image goes only where it fits: into its program's image area in memory 1 (the data of item 1
// of its record), and in memory 0 never over the identity record or the system record's header.
TEST_F(SystemWrite, AnImageMustFitItsAreaAndLeaveTheIdentityAndSystemHeaderAlone) {
    std::vector<TSimRecord> p33 = Live(Dev.Memory[1], 3, 33);
    ASSERT_EQ(p33.size(), 1u);
    TSimItem body;
    ASSERT_TRUE(SimFindItem(Dev.Memory[1], p33[0], 1, body));
    const uint32_t area = body.Length - 8;
    const uint32_t system = 256, header = SystemHeaderBytes; // pages of 256 bytes
    const struct {
        const char* What;
        uint16_t Id;
        uint32_t LoaderAddr; // for id 0
        uint32_t Size;
        const char* Error;
    } cases[] = {
        {"the whole area", 33, 0, area, "none"},
        {"one byte more than the area", 33, 0, area + 1, "IDS_ImageAreaTooSmall"},
        {"a loader address left 0", 0, 0, 16, "IDS_ImageOverSystem"},
        {"the identity's last byte", 0, 81, 16, "IDS_ImageOverSystem"},
        {"the gap behind the identity", 0, 82, system - 82, "none"},
        {"one byte into the system header", 0, 82, system - 82 + 1, "IDS_ImageOverSystem"},
        {"the header's last byte", 0, system + header - 1, 16, "IDS_ImageOverSystem"},
        {"right behind the header", 0, system + header, 16, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "demo", error)) << error;
        SimPut32(Dev.Memory[0], 0x22, c.LoaderAddr);
        Attach();
        const TSimBytes before0 = Dev.Memory[0], before1 = Dev.Memory[1];
        Prompter.Asked.clear();
        std::string path = File("image.ldr", Noise(c.Size, c.Size));
        EXPECT_EQ(ErrorId([&] {
                      RunProgramImageWrite(Usb, State.Programs.StoreView.get(), State.DevInfo, Prompter, c.Id,
                                           path, true);
                  }),
                  c.Error);
        bool accepted = std::string(c.Error) == "none";
        EXPECT_EQ(Count(Commands(Dev), CmdWriteMem) > 0, accepted);
        EXPECT_EQ(Prompter.Asked.size(), accepted ? 1u : 0u) << "refused before the question";
        if (!accepted) {
            EXPECT_TRUE(Dev.Memory[0] == before0);
            EXPECT_TRUE(Dev.Memory[1] == before1);
        }
        // The chain and the identity stay readable whatever was written.
        EXPECT_EQ(State.Attach(), TAttachState::Ready);
        EXPECT_EQ(State.DevInfo.PageSize[0], 256u);
    }
}

// The detector's answer is where memory 1 is written: one outside the program's image area lands
// in the chain (headers, other programs, archives) and is refused.
TEST(ImageTarget, AnAddressInMemoryOneMustLieInTheProgramsArea) {
    const TImageArea area{1000, 2000};
    const struct {
        uint32_t Address;
        uint64_t Size;
        const char* Error;
    } cases[] = {
        {1000, 1000, "none"},
        {1999, 1, "none"},
        {999, 1, "IDS_ImageOutsideArea"},
        {2000, 1, "IDS_ImageOutsideArea"},
        {1999, 2, "IDS_ImageAreaTooSmall"},
        {1000, 1001, "IDS_ImageAreaTooSmall"},
        {NoImageAddress, 1, "IDS_ImageNoTarget"},
        {1000, 0, "IDS_ImageEmpty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Address) + " + " + std::to_string(c.Size));
        std::string error = "none";
        try {
            CheckImageTarget({1, c.Address}, area, c.Size, 256, 33, "x.ldr");
        } catch (const TKestaError& e) {
            error = e.Message.Id;
        }
        EXPECT_EQ(error, c.Error);
    }
    // No program record with the id known to the workstation: no area at all.
    EXPECT_THROW(CheckImageTarget({1, 1000}, TImageArea{}, 1, 256, 33, "x.ldr"), TKestaError);
}

// A write cut off part way leaves the journal, whether the detector is gone or still there: its
// image area holds part of an image. The next attach names it; a complete write removes it.
TEST_F(SystemWrite, ACutImageWriteIsReportedAtTheNextAttach) {
    State.JournalFolder = (Dir / "journal").string();
    std::string path = File("eddy.ldr", Noise(700, 12));
    Prompter.FaultInWrite = [this] {
        Dev.Faults.push_back({TSimFaultKind::Timeout, Dev.TransferCount() + 3});
    };
    TJournalPlace place{State.JournalFolder, State.DevInfo.SerialNo, {}};
    EXPECT_THROW(RunProgramImageWrite(Usb, State.Programs.StoreView.get(), State.DevInfo, Prompter, 33, path,
                                      true, place),
                 TDeviceError);
    ASSERT_TRUE(Dev.Settings.Plugged);
    Attach();
    ASSERT_TRUE(State.Interrupted);
    TMessage report = State.InterruptedReport(TLanguageId::English);
    EXPECT_EQ(report.Id, "IDS_ImageWriteCut");
    ASSERT_EQ(report.Args.size(), 5u);
    EXPECT_EQ(report.Args[0], path);
    EXPECT_EQ(report.Args[1], "1");
    EXPECT_EQ(report.Args[4], JournalPath(State.JournalFolder, 42));

    Prompter.FaultInWrite = {};
    ASSERT_TRUE(RunProgramImageWrite(Usb, State.Programs.StoreView.get(), State.DevInfo, Prompter, 33, path,
                                     true, place));
    Attach();
    EXPECT_FALSE(State.Interrupted);
}

// A bitstream whose folder cannot take the ".arc" copy is still written: the copy goes to the
// fallback folder, or, when that cannot be written either, is skipped with a word to the user.
TEST_F(SystemWrite, TheFpgaCopyGoesElsewhereOrIsSkippedWhenItCannotBeSavedBesideTheBitstream) {
    const struct {
        const char* What;
        bool FallbackWritable;
        const char* Info;
    } cases[] = {
        {"fallback folder", true, "IDS_FpgaCopyElsewhere"},
        {"no copy", false, "IDS_FpgaCopyNotSaved"},
    };
    uint16_t version = 101;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string rbf = File("cyclone.rbf", Noise(3000, version));
        // A folder where the copy's name is taken cannot get the copy, whoever runs the test.
        fs::remove_all(Dir / "cyclone.arc");
        fs::create_directories(Dir / "cyclone.arc" / "x");
        fs::path fallback = Dir / "data";
        fs::remove_all(fallback);
        if (!c.FallbackWritable)
            fs::create_directories(fallback / "cyclone.arc" / "x");
        Prompter.Infos.clear();
        TInstallEnv env = Env();
        env.BackupFolder = fallback.string();
        ASSERT_TRUE(RunFpgaWrite(env, rbf, version));
        std::vector<std::string> infos;
        for (const TMessage& m : Prompter.Infos)
            infos.push_back(m.Id);
        EXPECT_NE(std::find(infos.begin(), infos.end(), c.Info), infos.end());
        if (c.FallbackWritable) {
            TArcStream copy;
            EXPECT_GT(AppendFile(copy, (fallback / "cyclone.arc").string()), 0);
            EXPECT_EQ(copy.Bytes, BuildFpgaRecord(rbf, version, (Dir / "expected.arc").string()));
        }
        Attach();
        EXPECT_EQ(State.DevInfo.FPGAVersion, version);
        ++version;
    }
}
