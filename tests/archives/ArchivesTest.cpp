// Watching a defragmentation, and fitting a carried-over archive into a smaller area.
#include "Archive.h"
#include "CarryOver.h"
#include "Defragmentation.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "LittleEndian.h"
#include "ScriptedPrompter.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "SpacePlanning.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a defragmentation already running on the simulated device. Memory 1 holds
// a removed 4096-byte record at 0 and a live one at 0x1000. Each record's length sits
// little-endian in bytes 0 and 1, and its Flags word sits at byte 6.
class DefragWatch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "system", error)) << error;
        // Something to move: a live record behind a removed one.
        TSimBytes dead = {0x00, 0x10, 0, 0, 0, 0, 0, 0}, live = {0x00, 0x10, 0, 0, 0, 0, 5, 0};
        std::copy(dead.begin(), dead.end(), Dev.Memory[1].begin());
        std::copy(live.begin(), live.end(), Dev.Memory[1].begin() + 0x1000);
        // 1024-byte steps split the 4096-byte live record into four moves, which gives the four
        // progress readings checked below.
        Dev.Settings.DefragStepBytes = 1024;
        Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(Usb.CheckConnection());
        // Started here so that every test in this fixture watches a defragmentation already under
        // way.
        SendStartDefrag(Usb);
    }
    // Unbinds the simulated device from the USB layer once the test is over.
    void TearDown() override { BindSimUsb(nullptr); }

    TSimDevice Dev;
    TUSBConnection Usb;
};

TEST_F(DefragWatch, FollowsTheDeviceToCompletion) {
    TDefragWatch watch(Usb);
    std::vector<uint32_t> totals;
    // The caller supplies the time, advancing it one poll interval per reading; the loop stops as
    // soon as Done reports completion.
    for (int64_t t = 0; !watch.Done(); t += TDefragWatch::PollIntervalMs)
        totals.push_back(watch.Poll(t).Total);
    // Four steps of 1024 out of 4096 bytes give 25, 50, 75 and 100 percent, with no reading
    // repeated or skipped.
    EXPECT_EQ(totals, (std::vector<uint32_t>{25, 50, 75, 100}));
    // Byte 6 at address 0 is the Flags word of the first record; 5 there means the live record now
    // opens memory 1.
    EXPECT_EQ(Dev.Memory[1][6], 5) << "the live record moved to the front";
}

TEST_F(DefragWatch, StallEndsTheWait) {
    Dev.Settings.DefragStalls = true;
    // The second argument is the stall limit in milliseconds.
    TDefragWatch watch(Usb, 10000);
    EXPECT_NO_THROW(watch.Poll(0));
    // 9500 ms without progress is still under the 10000 ms limit.
    EXPECT_NO_THROW(watch.Poll(9500));
    try {
        // Reaching the limit exactly already counts as a stall.
        watch.Poll(10000);
        FAIL() << "no progress for the limit must end the wait";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_DefragStalled");
    }
}

TEST_F(DefragWatch, DeviceGoneOrSilentEndsTheWait) {
    for (TSimFaultKind fault : {TSimFaultKind::Timeout, TSimFaultKind::Unplug}) {
        // The fault is scheduled two transfers past the current count, so it strikes during the
        // first poll below.
        Dev.Faults.push_back({fault, Dev.TransferCount() + 2});
        TDefragWatch watch(Usb);
        EXPECT_THROW(watch.Poll(0), TDeviceError);
        // Replugging and reconnecting lets the next fault kind start its watch on a working
        // connection.
        Dev.Plug();
        Usb.CheckConnection();
        Usb.CheckConnection();
    }
}

TEST(FitArchiveArea, CutsAtARecordBoundaryAndEndsTheChain) {
    // Two inspection records of 16 and 24 bytes, the end mark, erased space.
    TByteVec area(100, 0xFF);
    const uint8_t first[8] = {16, 0, 0, 0, 0, 0, 5, 0}, second[8] = {24, 0, 0, 0, 0, 0, 5, 0};
    std::copy(first, first + 8, area.begin());
    std::copy(second, second + 8, area.begin() + 16);
    struct Case {
        int64_t Room;
        size_t Kept; // bytes of records kept before the end mark
    };
    // The records end at 40 and the end mark needs 4 more. Room 44 keeps both records, room 43
    // down to 20 keeps only the 16-byte first one, and 19 down to 4 keeps just the mark.
    for (Case c :
         {Case{100, 100}, Case{60, 40}, Case{44, 40}, Case{43, 16}, Case{20, 16}, Case{19, 0}, Case{4, 0}}) {
        SCOPED_TRACE(c.Room);
        TByteVec fit = FitArchiveArea(area, c.Room);
        ASSERT_LE(int64_t(fit.size()), c.Room);
        // With room for the whole area it comes back unchanged, with no end mark added.
        if (c.Room >= 100) {
            EXPECT_EQ(fit, area);
            continue;
        }
        ASSERT_EQ(fit.size(), c.Kept + 4);
        EXPECT_TRUE(std::equal(fit.begin(), fit.begin() + long(c.Kept), area.begin()));
        // The four bytes after the kept records are the erased end mark that closes the chain.
        EXPECT_EQ(TByteVec(fit.end() - 4, fit.end()), TByteVec(4, 0xFF));
    }
    // Three bytes cannot hold even the end mark, so nothing is returned.
    EXPECT_TRUE(FitArchiveArea(area, 3).empty());
}

TEST(SpacePlanning, APackageThatExactlyFillsTheFreeSpaceOrTheTailFits) {
    // A removed record of 1024 bytes, then a live one of 512, in a memory of 4096: capacity 4092,
    // free 3580, tail 2556.
    TArcStream memory(TStreamVec(4096, 0xFF));
    const uint8_t dead[8] = {0x00, 0x04, 0, 0, 0, 0, 0, 0}, live[8] = {0x00, 0x02, 0, 0, 0, 0, 5, 0};
    std::copy(dead, dead + 8, memory.Bytes.begin());
    std::copy(live, live + 8, memory.Bytes.begin() + 1024);
    TArchive store(0, 4096, memory);
    store.Load();
    // Capacity is 4096 less the 4-byte end mark, 4092. Free space is 4092 − 512 live = 3580. The
    // tail after the chain's 1536 bytes is 4092 − 1536 = 2556.
    ASSERT_EQ(store.FreeSpace(), 3580);
    ASSERT_EQ(store.TailSpace(), 2556);
    struct Case {
        const char* Name;
        int64_t Need;
        int64_t Freed; // bytes that removals before the write free
        bool Fits;
        int Errors;
        int Questions; // whether to defragment
    };
    const Case cases[] = {
        {"exactly the tail", 2556, 0, true, 0, 0},
        {"one byte past the tail", 2557, 0, false, 0, 1},
        {"exactly the free space", 3580, 0, false, 0, 1},
        {"one byte past the free space", 3581, 0, false, 1, 0},
        {"exactly the free space with freed bytes", 3680, 100, true, 0, 0},
        {"one byte past them", 3681, 100, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedPrompter prompter;
        // Every question is declined, so a package that fits only after packing is refused and the
        // defragment callback stays uncalled.
        prompter.Answer = false;
        bool defragmented = false;
        // With freed bytes, CheckFreeSpace adds them to the free space and offers no
        // defragmentation. Otherwise CheckStoreSpace accepts a tail fit silently, asks once when
        // only free space suffices, and reports an error beyond free space.
        bool fits = c.Freed ? CheckFreeSpace(store, c.Need, c.Freed, "p.pkg", prompter)
                            : CheckStoreSpace(store, c.Need, "p.pkg", prompter, [&] { defragmented = true; });
        EXPECT_EQ(fits, c.Fits);
        EXPECT_EQ(int(prompter.Errors.size()), c.Errors);
        EXPECT_EQ(int(prompter.Asked.size()), c.Questions);
        EXPECT_FALSE(defragmented) << "declined";
    }
}

} // namespace
