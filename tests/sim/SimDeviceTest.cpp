/*
 * Drives a simulated device through a bulk-transfer interface, the way a workstation would. The
 * helpers build 12-byte command headers, send them with BulkWrite and collect answers with
 * BulkRead in 64-byte packets. SimDeviceTest starts each test from the "system" preset, and Place
 * can lay hand-built program and archive records from address 0 of memory 1. The tests cover
 * packet framing, state and identity answers, record chains, defragmentation, flash write rules,
 * faults aimed at a numbered transfer, bus timing, the USB function table and the folder store
 * that carries a device between runs.
 */
#include "SimChain.h"
#include "SimRecordWriter.h"
#include "SimStore.h"
#include "SimUsb.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace {

// Serialises a TCmdHeader. Every BulkWrite of a header below sends 12 bytes.
TSimBytes Header(uint16_t cmd, uint16_t mem, uint32_t addr, int32_t len) {
    auto b = TCmdHeader(cmd, mem, addr, len).Bytes();
    return TSimBytes(b.begin(), b.end());
}

// Sends a command and reads its whole answer, as the workstation does.
TSimBytes Ask(TSimDevice& d, uint16_t cmd, uint16_t mem, uint32_t addr, int32_t len) {
    TSimBytes h = Header(cmd, mem, addr, len);
    EXPECT_EQ(d.BulkWrite(h.data(), 12), 12);
    // The buffer is rounded up to whole 64-byte packets, because answers come in whole packets.
    // For example, len 82 gives 128 bytes and len 4 gives 64.
    TSimBytes answer((size_t(len) + 63) / 64 * 64);
    int n = d.BulkRead(answer.data(), int(answer.size()));
    EXPECT_GE(n, len);
    // A negative error code leaves an empty answer instead of a huge resize. The EXPECT above has
    // already reported it.
    answer.resize(size_t(std::max(n, 0)));
    return answer;
}

// Little-endian 32-bit word i, read from bytes 4i to 4i+3.
uint32_t Word(const TSimBytes& b, size_t i) {
    return uint32_t(b[4 * i]) | (uint32_t(b[4 * i + 1]) << 8) | (uint32_t(b[4 * i + 2]) << 16) |
           (uint32_t(b[4 * i + 3]) << 24);
}

// A write takes the header, then the data as a second transfer, then a full 64-byte
// acknowledgement that must be read to finish the command.
void Write(TSimDevice& d, uint16_t mem, uint32_t addr, const TSimBytes& data) {
    TSimBytes h = Header(CmdWriteMem, mem, addr, int32_t(data.size()));
    ASSERT_EQ(d.BulkWrite(h.data(), 12), 12);
    ASSERT_EQ(d.BulkWrite(data.data(), int(data.size())), int(data.size()));
    TSimBytes ack(64);
    ASSERT_EQ(d.BulkRead(ack.data(), 64), 64);
}

// A program record of `length` bytes plus an archive record for it, in the device's layout.
TSimBytes ProgramRecord(uint16_t id, uint32_t length) {
    TSimRecordWriter w(256);
    w.Header(3, id, 100, 0, 0, 1);
    w.Item(1, TSimBytes(length - 100, uint8_t(id)));
    w.Item(2, SimNames("x", "x"));
    return w.Finish();
}

// An archive record for program id with the given number. Its area item reserves length bytes, and
// the tests' address sums rely on that.
TSimBytes ArchiveRecord(uint16_t id, uint32_t number, uint32_t length) {
    TSimRecordWriter w(256);
    w.ArchiveHeader(1, id, 100, number);
    w.Item(10, {0, 0});
    w.AreaItem(1, length);
    return w.Finish();
}

class SimDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "system", error)) << error;
    }
    void Place(const std::vector<TSimBytes>& records) {
        uint32_t at = 0;
        for (const TSimBytes& r : records) {
            // Records are laid back to back from address 0, so a record's address is the sum of
            // the sizes before it, as the chain tests compute.
            std::copy(r.begin(), r.end(), Dev.Memory[1].begin() + at);
            at += uint32_t(r.size());
        }
    }
    TSimDevice Dev;
};

TEST_F(SimDeviceTest, AnswersComeInWholePackets) {
    TSimBytes h = Header(CmdReadMem, 1, 0, 128);
    ASSERT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    TSimBytes buf(100);
    // The first 64-byte packet fits into 100 bytes, but the second needs 64 of the remaining 36.
    // The read fails whole, and the answer stays pending for the next read.
    EXPECT_EQ(Dev.BulkRead(buf.data(), 100), -EOVERFLOW) << "the second packet does not fit in 36 bytes";
    buf.resize(128);
    EXPECT_EQ(Dev.BulkRead(buf.data(), 128), 128);
    EXPECT_EQ(Dev.BulkRead(buf.data(), 128), -ETIMEDOUT) << "nothing more to read";
    h = Header(CmdGetDeviceInfo, 0, 0, 82);
    ASSERT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    // 82 bytes arrive as 64 + 18. The short second packet ends the transfer without a zero-length
    // packet.
    EXPECT_EQ(Dev.BulkRead(buf.data(), 128), 82) << "a short last packet ends the transfer";
    h = Header(CmdEndExchange, 0, 0, 0);
    ASSERT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    EXPECT_EQ(Dev.BulkRead(buf.data(), 0), 0);
}

TEST_F(SimDeviceTest, StateScreenshotsAndScreen) {
    // With Ready set the state word is 1. Clearing Ready or ScreenShots changes the answered
    // words, which are compared as fixed values.
    EXPECT_EQ(Word(Ask(Dev, CmdGetState, 0, 0, 4), 0), 1u);
    Dev.Settings.Ready = false;
    EXPECT_EQ(Word(Ask(Dev, CmdGetState, 0, 0, 4), 0), 0x525804FCu);
    EXPECT_EQ(Word(Ask(Dev, CmdCheckScreenShots, 0, 0, 4), 0), 0x4F9EA4C3u);
    Dev.Settings.ScreenShots = false;
    EXPECT_NE(Word(Ask(Dev, CmdCheckScreenShots, 0, 0, 4), 0), 0x4F9EA4C3u);
    TSimBytes info = Ask(Dev, CmdGetScreenInfo, 0, 0, 12);
    EXPECT_EQ(Word(info, 0), 320u);
    EXPECT_EQ(Word(info, 1), 240u);
    EXPECT_EQ(Word(info, 2), 2u);
    // The screen is 320 × 240 × 2 bytes, the product of the three info words, and comes back byte
    // for byte as Dev.Screen.
    TSimBytes screen = Ask(Dev, CmdGetScreen, 0, 0, 320 * 240 * 2);
    EXPECT_EQ(screen.size(), size_t(320 * 240 * 2));
    EXPECT_EQ(screen, Dev.Screen);
}

TEST_F(SimDeviceTest, PresetsHoldTheIdentityAndSystemProgram) {
    TSimBytes info = Ask(Dev, CmdGetDeviceInfo, 0, 0, 82);
    uint32_t loaderData = Word(info, 1);
    // The loader data address points 10 bytes before item 1's data of the record at page 256.
    TSimChain sys = SimWalkChain(Dev.Memory[0], 256, uint32_t(Dev.Memory[0].size()));
    ASSERT_EQ(sys.Records.size(), 1u);
    EXPECT_EQ(sys.Records[0].Kind, 3);
    EXPECT_EQ(sys.Records[0].ProgramId, 1);
    TSimItem loader;
    ASSERT_TRUE(SimFindItem(Dev.Memory[0], sys.Records[0], 1, loader));
    EXPECT_EQ(loaderData, 256 + loader.Offset + 8 - 10);
    std::string error;
    // The factory-fresh preset has no system program, so the loader address is 0, and memory 1 is
    // fully erased to 0xFF.
    ASSERT_TRUE(ApplySimPreset(Dev, "factory-fresh", error));
    info = Ask(Dev, CmdGetDeviceInfo, 0, 0, 82);
    EXPECT_EQ(Word(info, 1), 0u) << "no system program";
    EXPECT_EQ(Dev.Memory[1], TSimBytes(Dev.Memory[1].size(), 0xFF));
    EXPECT_FALSE(ApplySimPreset(Dev, "nonsense", error));
}

TEST_F(SimDeviceTest, TheIdentityIsAnsweredExactlyAsStored) {
    TSimBytes info = Ask(Dev, CmdGetDeviceInfo, 0, 0, 82);
    ASSERT_EQ(info.size(), 82u);
    EXPECT_EQ(TSimBytes(info.begin(), info.end()),
              TSimBytes(Dev.Memory[0].begin(), Dev.Memory[0].begin() + 82));
    EXPECT_EQ(Word(TSimBytes(info.begin() + 0x16, info.end()), 0), 256u);
    // Word 1 from 0x26 is the word at 0x2A: memory 1's flash size of 8 << 20 bytes in the system
    // preset.
    EXPECT_EQ(Word(TSimBytes(info.begin() + 0x26, info.end()), 1), 8u << 20);

    // A wrong record written by the workstation is what the next query reads, geometry included.
    TSimBytes wrong(82);
    for (size_t i = 0; i < wrong.size(); ++i)
        wrong[i] = uint8_t(i * 3);
    Write(Dev, 0, 0, wrong);
    EXPECT_EQ(Ask(Dev, CmdGetDeviceInfo, 0, 0, 82), wrong);

    // An erased device holds only the geometry it was built with.
    Dev.Settings.PageSize[0] = 512;
    Dev.Settings.FlashSize[1] = 1u << 16;
    // Reset erases memory 0. The identity then holds only the page sizes at 0x16 and 0x1A and the
    // flash sizes at 0x26 and 0x2A, as set in Settings. Here that is 512 for memory 0, 256 for
    // memory 1, 1 << 20 and 1 << 16.
    Dev.Reset();
    info = Ask(Dev, CmdGetDeviceInfo, 0, 0, 82);
    TSimBytes expected(82, 0xFF);
    SimPut32(expected, 0x16, 512);
    SimPut32(expected, 0x1A, 256);
    SimPut32(expected, 0x26, 1u << 20);
    SimPut32(expected, 0x2A, 1u << 16);
    EXPECT_EQ(info, expected);
}

TEST_F(SimDeviceTest, SystemUpdatedShowsTheLiveFpgaImagesVersionAndEndsTheExchange) {
    // Builds an archive record of kind 2 with the given version. Zeroing the 16 bits at offset 6
    // clears the flags, as the defragmentation test does to remove a record.
    auto fpga = [](uint16_t version, bool live) {
        TSimRecordWriter w(256);
        w.ArchiveHeader(2, 1, version, 0);
        w.Item(1, TSimBytes(300, 0x6A), true);
        TSimBytes r = w.Finish();
        if (!live)
            SimPut16(r, 6, 0);
        return r;
    };
    TSimRecordWriter system(256);
    system.ArchiveHeader(1, 1, 113, 1);
    system.Item(10, {0, 0});
    system.AreaItem(1, 512);
    // The dead image 90 comes first and two live images follow. The field answers 123, the first
    // live image in the chain and not the highest version.
    Place({fpga(90, false), system.Finish(), fpga(123, true), fpga(124, true)});
    Ask(Dev, CmdBeginExchange, 0, 0, 0);
    EXPECT_TRUE(Dev.InExchange());
    TSimBytes before = Ask(Dev, CmdGetDeviceInfo, 0, 0, 82);
    // Before the update, the word at 0x1E holds the preset's 102.
    EXPECT_EQ(Word(TSimBytes(before.begin() + 0x1E, before.end()), 0), 102u);
    Ask(Dev, CmdSystemUpdated, 0, 0, 0);
    EXPECT_FALSE(Dev.InExchange()) << "the restart ends the exchange";
    TSimBytes info = Ask(Dev, CmdGetDeviceInfo, 0, 0, 82);
    EXPECT_EQ(Word(TSimBytes(info.begin() + 0x1E, info.end()), 0), 123u);

    // Without a live FPGA image the field keeps what it held.
    Place({fpga(123, false)});
    Ask(Dev, CmdSystemUpdated, 0, 0, 0);
    info = Ask(Dev, CmdGetDeviceInfo, 0, 0, 82);
    EXPECT_EQ(Word(TSimBytes(info.begin() + 0x1E, info.end()), 0), 123u);
}

TEST_F(SimDeviceTest, ArchiveInfoAndProgramAddressComeFromTheChain) {
    TSimBytes p32 = ProgramRecord(32, 512), a32 = ArchiveRecord(32, 2, 1024);
    TSimBytes p33 = ProgramRecord(33, 768), a33 = ArchiveRecord(33, 2, 512);
    Place({p32, a32, p33, a33});
    // The header's mem field carries the archive number and addr the program id. For program 33,
    // archive 2, the answer is a33's start + 56 and an area length of 512 - 56 = 456.
    TSimBytes answer = Ask(Dev, CmdGetArchiveInfo, 2, 33, 8);
    uint32_t a33At = uint32_t(p32.size() + a32.size() + p33.size());
    EXPECT_EQ(Word(answer, 0), a33At + 56);
    EXPECT_EQ(Word(answer, 1), 512u - 56);
    answer = Ask(Dev, CmdGetArchiveInfo, 1, 33, 8);
    EXPECT_EQ(Word(answer, 0), 0u) << "no archive number 1";
    // The answer is an address inside p33: p33's start plus 16 + 34 + 8 bytes. A request with no
    // matching record answers 0xFFFFFFFF.
    EXPECT_EQ(Word(Ask(Dev, CmdGetProgramAddr, 1, 1, 4), 0), uint32_t(p32.size() + a32.size() + 16 + 34 + 8));
    EXPECT_EQ(Word(Ask(Dev, CmdGetProgramAddr, 1, 7, 4), 0), 0xFFFFFFFFu);
}

TEST_F(SimDeviceTest, DefragmentationPacksStepByStep) {
    TSimBytes p32 = ProgramRecord(32, 4096), a32 = ArchiveRecord(32, 2, 8192);
    TSimBytes p33 = ProgramRecord(33, 2048), a33 = ArchiveRecord(33, 2, 1024);
    // Clearing the flags of both p32 records makes them removed space that defragmentation must
    // reclaim.
    p32[6] = 0; // removed: its flags cleared
    a32[6] = 0;
    Place({p32, a32, p33, a33});
    // A 1000-byte step makes moving the 2048-byte program and its archive take several polls, so
    // progress shows intermediate values.
    Dev.Settings.DefragStepBytes = 1000;
    Ask(Dev, CmdStartDefrag, 1, 0, 4);
    std::vector<uint32_t> totals;
    // The 100-poll cap makes a stalled defragmentation fail the ASSERT below instead of looping
    // forever.
    for (int i = 0; i < 100; ++i) {
        TSimBytes hdr = Header(CmdGetDefragProgress, 0, 0, 8);
        ASSERT_EQ(Dev.BulkWrite(hdr.data(), 12), 12);
        TSimBytes reply(64);
        // Progress is 8 bytes, which arrive as one short packet.
        ASSERT_EQ(Dev.BulkRead(reply.data(), 64), 8);
        totals.push_back(Word(reply, 0));
        EXPECT_LE(Word(reply, 1), 100u);
        if (totals.back() == 100)
            break;
    }
    ASSERT_EQ(totals.back(), 100u);
    EXPECT_GE(totals.size(), 3u) << "progress is reported in steps";
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    TSimChain chain = SimWalkChain(Dev.Memory[1], 0, uint32_t(Dev.Memory[1].size()));
    ASSERT_EQ(chain.Records.size(), 2u);
    EXPECT_EQ(chain.Records[0].ProgramId, 33);
    EXPECT_EQ(chain.Records[0].Address, 0u);
    EXPECT_EQ(chain.Records[1].Kind, 1);
    EXPECT_TRUE(std::equal(p33.begin(), p33.end(), Dev.Memory[1].begin()));
    // After the packed chain the memory must be erased again, so later appends land on 0xFF bytes.
    EXPECT_TRUE(std::all_of(Dev.Memory[1].begin() + chain.EndAddress, Dev.Memory[1].end(),
                            [](uint8_t b) { return b == 0xFF; }));
    // No violations means every move followed the flash rules tested next.
    EXPECT_TRUE(Dev.Violations.empty());
}

// Flash rules: writing into erased space and clearing flag bits pass. Setting cleared bits again,
// 0 back to 5, counts as a violation. Memory 0 is exempt, since it is rewritten whole.
TEST_F(SimDeviceTest, FlashDisciplineAllowsAppendsAndClearedFlagsOnly) {
    TSimBytes p = ProgramRecord(32, 512);
    Write(Dev, 1, 0, p);
    Write(Dev, 1, uint32_t(p.size()), {0xFF, 0xFF, 0xFF, 0xFF});
    Write(Dev, 1, 6, {0, 0}); // removal
    EXPECT_TRUE(Dev.Violations.empty());
    Write(Dev, 1, 6, {5, 0}); // bringing a removed record back
    EXPECT_EQ(Dev.Violations.size(), 1u);
    Write(Dev, 0, 0, TSimBytes(82, 0xFF)); // the system memory is rewritten whole by design
    EXPECT_EQ(Dev.Violations.size(), 1u);
}

TEST_F(SimDeviceTest, FaultsHitTheirTransfer) {
    // Faults name the transfer they hit, counted from 1. The header is transfer 1, so the read,
    // transfer 2, times out.
    Dev.Faults.push_back({TSimFaultKind::Timeout, 2});
    TSimBytes h = Header(CmdGetState, 0, 0, 4), buf(64);
    EXPECT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    EXPECT_EQ(Dev.BulkRead(buf.data(), 64), -ETIMEDOUT);

    // Adding 2 to the count skips the next header and aims the fault at the data or answer
    // transfer after it.
    Dev.Faults.push_back({TSimFaultKind::ShortAnswer, Dev.TransferCount() + 2});
    h = Header(CmdReadMem, 1, 0, 128);
    buf.resize(128);
    EXPECT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    // The short answer delivers one 64-byte packet of the 128 asked for.
    EXPECT_EQ(Dev.BulkRead(buf.data(), 128), 64);

    // A write's data that times out is still awaited: sent again, it lands.
    Dev.Faults.push_back({TSimFaultKind::Timeout, Dev.TransferCount() + 2});
    TSimBytes four = {0, 1, 0, 0};
    h = Header(CmdWriteMem, 1, 0x80, 4);
    EXPECT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    EXPECT_EQ(Dev.BulkWrite(four.data(), 4), -ETIMEDOUT);
    EXPECT_EQ(Dev.Memory[1][0x81], 0xFF);
    EXPECT_EQ(Dev.BulkWrite(four.data(), 4), 4);
    EXPECT_EQ(Dev.Memory[1][0x81], 0x01);

    // Failing flash leaves one bit it should program erased, never touching others: clearing the
    // Flags 0x0005 leaves the live bit.
    Write(Dev, 1, 0x90, {5, 0});
    Dev.Faults.push_back({TSimFaultKind::CorruptWrite, Dev.TransferCount() + 2});
    // Writing 0 over 5 (binary 101) should clear two bits. The fault leaves one erased, so the
    // byte reads 0x01. Only cleared bits were asked for, so no violation is counted.
    Write(Dev, 1, 0x90, {0, 0});
    EXPECT_EQ(Dev.Memory[1][0x90], 0x01);
    EXPECT_TRUE(Dev.Violations.empty());

    // Pulled out during the data of a write: the first half of its 64-byte packets lands; a write
    // of one packet does not.
    Dev.Faults.push_back({TSimFaultKind::Unplug, Dev.TransferCount() + 2});
    TSimBytes data(200, 0x11);
    h = Header(CmdWriteMem, 1, 0x100, 200);
    EXPECT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    // 200 bytes are 4 packets of 64, 64, 64 and 8. Half of them, 128 bytes, land, so byte 127 is
    // written and byte 128 stays 0xFF.
    EXPECT_EQ(Dev.BulkWrite(data.data(), 200), -ENODEV);
    EXPECT_FALSE(Dev.Settings.Plugged);
    EXPECT_EQ(Dev.Memory[1][0x100 + 127], 0x11);
    EXPECT_EQ(Dev.Memory[1][0x100 + 128], 0xFF);
    // While unplugged, even a header fails with -ENODEV.
    EXPECT_EQ(Dev.BulkWrite(h.data(), 12), -ENODEV);
    Dev.Plug();
    Dev.Faults.push_back({TSimFaultKind::Unplug, Dev.TransferCount() + 2});
    h = Header(CmdWriteMem, 1, 0x400, 4);
    EXPECT_EQ(Dev.BulkWrite(h.data(), 12), 12);
    // One packet has no first half, so nothing of the 4 bytes lands.
    EXPECT_EQ(Dev.BulkWrite(four.data(), 4), -ENODEV);
    EXPECT_EQ(Dev.Memory[1][0x400], 0xFF);
}

TEST_F(SimDeviceTest, BusTimeFollowsTheFullSpeedModel) {
    TSimBusAccount bus;
    bus.Add(12);   // one packet, one frame
    bus.Add(0);    // a zero-length packet still takes a frame
    bus.Add(4096); // 64 packets: four frames
    EXPECT_EQ(bus.Packets, 1u + 1u + 64u);
    // Each Add takes whole 1000 µs frames of at most 19 packets. 1 packet, 0 packets and 64
    // packets (4 frames) make 6 frames, or 6000 µs.
    EXPECT_EQ(bus.TimeUs, 6000u);
    // The limit packs all 65 packets end to end at 19 per frame: 65 × 1000 / 19 ≈ 3421 µs.
    EXPECT_NEAR(bus.LimitUs(), 65 * 1000.0 / 19, 1e-6); // 4108 bytes in 65 packets end to end
}

TEST(SimUsb, BusListHandlesAndEndpoints) {
    TSimDevice dev;
    const TUsbApi* api = BindSimUsb(&dev);
    api->Init();
    api->FindBusses();
    api->FindDevices();
    struct usb_device* d = api->GetBusses()->devices;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->descriptor.idVendor, 0x1333);
    EXPECT_EQ(d->descriptor.idProduct, 1);
    usb_dev_handle* h = api->Open(d);
    ASSERT_NE(h, nullptr);
    TSimBytes hdr = Header(CmdGetState, 0, 0, 4);
    // Endpoint 0x02 is refused until the configuration is set and interface 0 is claimed. Endpoint
    // 0x01 is refused even after that.
    EXPECT_EQ(api->BulkWrite(h, 0x02, reinterpret_cast<const char*>(hdr.data()), 12, 5000), -EINVAL)
        << "interface not claimed";
    EXPECT_EQ(api->SetConfiguration(h, 1), 0);
    EXPECT_EQ(api->ClaimInterface(h, 0), 0);
    EXPECT_EQ(api->BulkWrite(h, 0x01, reinterpret_cast<const char*>(hdr.data()), 12, 5000), -EINVAL);
    EXPECT_EQ(api->BulkWrite(h, 0x02, reinterpret_cast<const char*>(hdr.data()), 12, 5000), 12);
    char buf[64];
    // The state answer comes in on endpoint 0x81 as 4 bytes.
    EXPECT_EQ(api->BulkRead(h, 0x81, buf, 64, 5000), 4);
    dev.Unplug();
    EXPECT_EQ(api->GetBusses()->devices, nullptr);
    EXPECT_EQ(api->BulkWrite(h, 0x02, reinterpret_cast<const char*>(hdr.data()), 12, 5000), -ENODEV);
    dev.Plug();
    EXPECT_EQ(api->BulkWrite(h, 0x02, reinterpret_cast<const char*>(hdr.data()), 12, 5000), -ENODEV)
        << "a handle from before the unplug stays dead";
    api->Close(h);
    EXPECT_EQ(SimUsbState().OpenHandles, 0);
    // Unbinding leaves the shared USB state empty for other tests.
    BindSimUsb(nullptr);
}

TEST(SimStore, StateSurvivesBetweenRuns) {
    // The process id in the folder name keeps parallel test runs apart.
    auto dir = std::filesystem::temp_directory_path() / ("kesta-sim-store-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string error;
    ASSERT_TRUE(InitSimFolder(dir.string(), "system", error)) << error;
    {
        auto dev = LoadSimDevice(dir.string(), error);
        ASSERT_TRUE(dev) << error;
        dev->Memory[1][10] = 0x5A;
        dev->Settings.Ready = false;
        // Transfers 1 and 2 happen in this run. The fault set for transfer 3 is saved as 1,
        // counted again from the next run's first transfer.
        dev->Faults.push_back({TSimFaultKind::Unplug, 3});
        TSimBytes h = Header(CmdGetState, 0, 0, 4), buf(64);
        dev->BulkWrite(h.data(), 12);
        dev->BulkRead(buf.data(), 64);
        ASSERT_TRUE(SaveSimDevice(*dev, dir.string(), error)) << error;
    }
    auto dev = LoadSimDevice(dir.string(), error);
    ASSERT_TRUE(dev) << error;
    EXPECT_EQ(dev->Memory[1][10], 0x5A);
    EXPECT_FALSE(dev->Settings.Ready);
    ASSERT_EQ(dev->Faults.size(), 1u);
    EXPECT_EQ(dev->Faults[0].Transfer, 1u) << "counted again from the next run's first transfer";
    EXPECT_FALSE(LoadSimDevice((dir / "missing").string(), error));
    // A missing folder fails to load, and the error names "sim init" as the way to make one.
    EXPECT_NE(error.find("sim init"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(SimStore, OlderFoldersGetTheirGeometryAndNewerOnesKeepTheirIdentity) {
    auto dir =
        std::filesystem::temp_directory_path() / ("kesta-sim-identity-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string error;
    ASSERT_TRUE(InitSimFolder(dir.string(), "system", error)) << error;
    auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
        std::ifstream in(dir / name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        change(text);
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
    };
    auto geometry = [](const TSimDevice& d) {
        return TSimBytes(d.Memory[0].begin() + 0x16, d.Memory[0].begin() + 0x1E);
    };
    // A folder from before: no identity key, and a record whose geometry was never stored.
    rewrite("device.conf", [](std::string& t) { t.erase(t.find("identity=stored\n"), 16); });
    rewrite("memory0.bin", [](std::string& t) { std::fill_n(t.begin() + 0x16, 8, '\0'); });
    auto dev = LoadSimDevice(dir.string(), error);
    ASSERT_TRUE(dev) << error;
    TSimBytes expected(8);
    SimPut32(expected, 0, 256);
    SimPut32(expected, 4, 256);
    // Without the key, loading fills the page sizes from device.conf, 256 for both memories.
    EXPECT_EQ(geometry(*dev), expected) << "the geometry device.conf gave it";
    ASSERT_TRUE(SaveSimDevice(*dev, dir.string(), error)) << error;

    // Saved since: a wrong record stays as written.
    rewrite("memory0.bin", [](std::string& t) { std::fill_n(t.begin() + 0x16, 8, '\0'); });
    dev = LoadSimDevice(dir.string(), error);
    ASSERT_TRUE(dev) << error;
    EXPECT_EQ(geometry(*dev), TSimBytes(8, 0));
    std::filesystem::remove_all(dir);
}

TEST(SimStore, SizesSurviveAProgramUnderADecimalCommaLocale) {
    TCommaLocale locale;
    if (!locale.Enter())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    auto dir = std::filesystem::temp_directory_path() / ("kesta-sim-locale-test-" + std::to_string(getpid()));
    std::string error;
    bool made = InitSimFolder(dir.string(), "system", error);
    TSimSettings before, after;
    // The work runs as chained ifs instead of ASSERTs. An ASSERT returns from the test, which
    // would skip Leave and leave the comma locale active for later tests.
    if (auto dev = made ? LoadSimDevice(dir.string(), error) : nullptr) {
        before = dev->Settings;
        // The command is logged as four plain numbers. A length of 4096 is large enough to show
        // digit grouping if the locale leaked into the log.
        TSimBytes h = Header(CmdGetState, 0, 0, 4096), buf(4096);
        dev->BulkWrite(h.data(), 12);
        made = SaveSimDevice(*dev, dir.string(), error);
    }
    if (auto dev = made ? LoadSimDevice(dir.string(), error) : nullptr)
        after = dev->Settings;
    std::ifstream log(dir / "commands.log");
    std::string line;
    std::getline(log, line);
    // The locale is left and the folder removed before any assertion, so a failure cannot skip
    // either step.
    locale.Leave();
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(made) << error;
    // Flash sizes of 1000 and more would be grouped under such a locale, so a round trip that
    // keeps them shows the store ignores the locale.
    EXPECT_GE(before.FlashSize[1], 1000u) << "the figures must be long enough to be grouped";
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(after.PageSize[m], before.PageSize[m]);
        EXPECT_EQ(after.FlashSize[m], before.FlashSize[m]);
    }
    EXPECT_EQ(after.DefragStepBytes, before.DefragStepBytes);
    EXPECT_EQ(line, std::to_string(CmdGetState) + " 0 0 4096");
}

} // namespace
