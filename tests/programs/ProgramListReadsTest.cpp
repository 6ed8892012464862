// What loading the program list costs the detector: the list of a detector with many programs is
// built in a few reads per program record, and is the same list as a plain walk of the memory
// gives.
#include "ArcFlash.h"
#include "Cp1251.h"
#include "LittleEndian.h"
#include "ProgramList.h"
#include "RamFlash.h"
#include "SimRecordWriter.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

namespace {

class ProgramListReads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "system", error)) << error;
        Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(Usb.CheckConnection());
        Memory1.Init(1, uint16_t(Dev.Settings.PageSize[1]), int32_t(Dev.Settings.FlashSize[1]));
    }
    void TearDown() override { BindSimUsb(nullptr); }

    // count program records as installed packages leave them: bodies of a few hundred bytes to
    // tens of kilobytes (so the names lie inside or far beyond a record's first page), settings
    // behind the names, every third program followed by an archive record, one removed program.
    void Lay(int count) {
        TSimBytes& m = Dev.Memory[1];
        uint32_t page = Dev.Settings.PageSize[1];
        size_t at = 0;
        auto put = [&](const TSimBytes& r) {
            std::copy(r.begin(), r.end(), m.begin() + long(at));
            at += r.size();
        };
        const size_t bodies[] = {100, 700, 3000, 21000};
        for (int i = 0; i < count; ++i) {
            TSimRecordWriter w(page);
            w.Header(3, uint16_t(40 + i), uint16_t(100 + i), 0x21500000 | uint32_t(i), 0x21400000, 1);
            w.Item(1, TSimBytes(bodies[i % 4], uint8_t(i)), true);
            w.Item(2, SimNames(EncodeCp1251("Программа ") + std::to_string((i * 37) % count),
                               "Program " + std::to_string(i)));
            w.Item(4, TSimBytes(40, 0x33), true);
            put(w.Finish());
            if (i % 3 == 0) {
                TSimRecordWriter a(page);
                a.ArchiveHeader(1, uint16_t(40 + i), uint16_t(100 + i), 1);
                a.AreaItem(1, 4 * page);
                put(a.Finish());
            }
        }
        TSimRecordWriter gone(page);
        gone.Header(3, 99, 100, 0, 0, 0);
        gone.Item(1, TSimBytes(500, 0), true);
        gone.Item(2, SimNames("Removed", "Removed"), true);
        TSimBytes removed = gone.Finish();
        SimPut16(removed, 6, 0);
        put(removed);
        SimPut32(m, at, 0xFFFFFFFF);
    }

    // The list as a walk over a copy of memory 1 in PC memory sees it.
    void ExpectSameAsPlainWalk(TProgramList& list) {
        TRAMFlash image;
        image.Image = Dev.Memory[1];
        image.Size = int32_t(image.Image.size());
        TProgramList plain;
        plain.Load(image);
        ASSERT_EQ(list.Count(), plain.Count());
        for (int i = 0; i < plain.Count(); ++i)
            for (int c = ColRussianName; c <= ColCreateTime; ++c)
                EXPECT_EQ(list.Column(i, TProgramColumn(c)), plain.Column(i, TProgramColumn(c)))
                    << i << "/" << c;
        TSpaceFigures a = list.Space(), b = plain.Space();
        EXPECT_EQ(a.Capacity, b.Capacity);
        EXPECT_EQ(a.Occupied, b.Occupied);
        EXPECT_EQ(a.Free, b.Free);
        EXPECT_EQ(a.Tail, b.Tail);
        EXPECT_EQ(list.StoreView->Count(), plain.StoreView->Count());
    }

    TSimDevice Dev;
    TUSBConnection Usb;
    TArcFlash Memory1{Usb};
};

} // namespace

TEST_F(ProgramListReads, AtMostThreeReadsPerProgramRecordForTheSameListAndFigures) {
    for (int count : {50, 120}) {
        SCOPED_TRACE(count);
        Lay(count);
        Dev.CommandLog.clear();
        TProgramList list;
        list.Load(Memory1);
        size_t commands = Dev.CommandLog.size();
        for (const TCmdHeader& h : Dev.CommandLog)
            EXPECT_EQ(h.Cmd, CmdReadMem);
        EXPECT_LE(commands, size_t(3 * count)) << commands << " commands for " << count << " programs";
        ASSERT_EQ(list.Count(), count);
        ExpectSameAsPlainWalk(list);
    }
}

TEST_F(ProgramListReads, AfterLoadingReadsAndWritesReachTheMemoryItself) {
    Lay(4);
    TProgramList list;
    list.Load(Memory1);
    ASSERT_EQ(list.Count(), 4);
    // The device moves and rewrites records on its own (defragmentation): what is read after the
    // load must be what the memory holds now.
    int32_t address = list.ProgramView->Records[0].Address;
    uint16_t version = GetU16(&Dev.Memory[1][size_t(address) + 16 + 4]);
    SimPut16(Dev.Memory[1], size_t(address) + 16 + 4, uint16_t(version + 7));
    EXPECT_EQ(list.ReadProgramHeader(0).Version, version + 7);
    // A removal through the store rewrites the memory and reads it back from there.
    int before = list.StoreView->Count();
    list.StoreView->RemoveRecord(0);
    EXPECT_EQ(list.StoreView->Count(), before - 1);
    EXPECT_EQ(GetU16(&Dev.Memory[1][size_t(list.StoreView->Start) + 6]) & 1, 0);
}
