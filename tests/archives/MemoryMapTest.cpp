// The map of memory 1: every record of the chain in order with its state and kind, the dead
// bytes, the free tail and what packing would win, checked against the simulator's own walk of
// the same bytes; a tail that is not erased and a damaged chain.
#include "MemoryMap.h"
#include "RamFlash.h"
#include "SimChain.h"
#include "SimDevice.h"
#include "SimRecordWriter.h"
#include "SimStore.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The workstation knows archive 2 of the impedance (32) and eddy-current (33) programs.
bool Inspection(uint16_t programId, uint32_t archiveNumber) {
    return (programId == 32 || programId == 33) && archiveNumber == 2;
}

class MemoryMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "demo", error)) << error;
    }
    TMemoryMap Map() {
        TRAMFlash memory;
        memory.Image = Dev.Memory[1];
        memory.Size = int32_t(memory.Image.size());
        return ReadMemoryMap(memory, Inspection);
    }
    TSimChain Walk() const { return SimWalkChain(Dev.Memory[1], 0, uint32_t(Dev.Memory[1].size())); }
    // Clears the Flags word of record i of the chain, as a removal does.
    void Remove(size_t i) { SimPut16(Dev.Memory[1], Walk().Records.at(i).Address + 6, 0); }

    // The map lists the chain the simulator walks, record by record, with the totals that follow.
    void ExpectSameAsWalk(const TMemoryMap& map) {
        TSimChain walk = Walk();
        ASSERT_FALSE(walk.Corrupt);
        ASSERT_EQ(map.Records.size(), walk.Records.size());
        int64_t dead = 0, live = 0;
        for (size_t i = 0; i < walk.Records.size(); ++i) {
            const TSimRecord& w = walk.Records[i];
            const TMapRecord& m = map.Records[i];
            SCOPED_TRACE("record " + std::to_string(i) + " @" + std::to_string(w.Address));
            EXPECT_EQ(m.Address, w.Address);
            EXPECT_EQ(m.Length, w.Length);
            EXPECT_EQ(m.Live, w.Live());
            EXPECT_EQ(m.RecordKind, w.Kind);
            EXPECT_EQ(m.ProgramId, w.ProgramId);
            EXPECT_EQ(m.Version, w.Version);
            EXPECT_EQ(m.ArchiveNumber, w.ArchiveNumber);
            TSimItem settings;
            if (w.Kind == 3 && SimFindItem(Dev.Memory[1], w, 4, settings)) {
                EXPECT_EQ(m.SettingsOffset, settings.Offset);
                EXPECT_EQ(m.SettingsLength, settings.Length);
            } else {
                EXPECT_EQ(m.SettingsLength, 0u);
            }
            (w.Live() ? live : dead) += w.Length;
        }
        EXPECT_EQ(map.DeadBytes, dead);
        EXPECT_EQ(map.LiveBytes, live);
        EXPECT_EQ(map.ChainEnd, walk.EndAddress);
        EXPECT_EQ(map.TailFree(), int64_t(Dev.Memory[1].size()) - 4 - walk.EndAddress);
        EXPECT_EQ(map.DefragGain(), dead);
        EXPECT_FALSE(map.DirtyTail);
        EXPECT_FALSE(map.Damaged);
    }

    TSimDevice Dev;
};

TEST_F(MemoryMapTest, DemoPresetListsEveryRecordWithItsStateAndKind) {
    TMemoryMap map = Map();
    ExpectSameAsWalk(map);
    // The demo's chain: the FPGA image, the replaced impedance program and its archive (removed),
    // the impedance program, the eddy-current program with its results and a second archive, and
    // a program without archives.
    struct TExpected {
        TMapKind Kind;
        uint16_t ProgramId;
        bool Live;
    };
    const TExpected expected[] = {
        {TMapKind::FpgaImage, 1, true}, {TMapKind::Program, 32, false}, {TMapKind::Archive, 32, false},
        {TMapKind::Program, 32, true},  {TMapKind::Archive, 32, true},  {TMapKind::Program, 33, true},
        {TMapKind::Archive, 33, true},  {TMapKind::Settings, 33, true}, {TMapKind::Program, 40, true}};
    ASSERT_EQ(map.Records.size(), std::size(expected));
    for (size_t i = 0; i < map.Records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.Records[i].Kind, expected[i].Kind);
        EXPECT_EQ(map.Records[i].ProgramId, expected[i].ProgramId);
        EXPECT_EQ(map.Records[i].Live, expected[i].Live);
    }
    EXPECT_GT(map.DeadBytes, 0);
    // A program record's settings item is drawn as settings, the rest of it as program code.
    const TMapRecord& program = map.Records[3];
    ASSERT_GT(program.SettingsLength, 0u);
    EXPECT_EQ(map.KindAt(program, program.Address + program.SettingsOffset), TMapKind::Settings);
    EXPECT_EQ(map.KindAt(program, program.Address + program.SettingsOffset - 1), TMapKind::Program);
    EXPECT_EQ(map.KindAt(program, program.Address + program.SettingsOffset + program.SettingsLength),
              TMapKind::Program);
    EXPECT_EQ(map.RecordAt(program.Address + program.Length - 1), &program);
    EXPECT_EQ(map.RecordAt(map.ChainEnd), nullptr);
}

TEST_F(MemoryMapTest, RemovedRecordsCountAsDeadSpaceWhereverTheyLie) {
    // The first record, records in the middle side by side, and the last one.
    const std::vector<std::vector<size_t>> cases = {{0}, {3, 4}, {8}, {0, 5, 6, 7, 8}};
    for (const auto& removed : cases) {
        SCOPED_TRACE(::testing::PrintToString(removed));
        SetUp();
        for (size_t i : removed)
            Remove(i);
        TMemoryMap map = Map();
        ExpectSameAsWalk(map);
        for (size_t i : removed)
            EXPECT_FALSE(map.Records[i].Live);
    }
}

TEST_F(MemoryMapTest, TailNotErasedLeavesNoRoomAndPackingWinsIt) {
    uint32_t end = Walk().EndAddress;
    // An append that wrote its Id and Flags but was never linked.
    SimPut16(Dev.Memory[1], end + 6, 0x0005);
    TMemoryMap map = Map();
    EXPECT_TRUE(map.DirtyTail);
    EXPECT_EQ(map.ChainEnd, end);
    EXPECT_EQ(map.TailFree(), 0);
    EXPECT_EQ(map.DefragGain(), map.Capacity() - map.LiveBytes);
}

TEST_F(MemoryMapTest, DamagedChainKeepsTheRecordsBeforeTheDamage) {
    TSimChain walk = Walk();
    // Lengths that run past the memory, below a header, and zero.
    for (uint32_t length : {uint32_t(Dev.Memory[1].size()), 7u, 0u}) {
        SCOPED_TRACE(length);
        SetUp();
        SimPut32(Dev.Memory[1], walk.Records[5].Address, length);
        TMemoryMap map = Map();
        EXPECT_TRUE(map.Damaged);
        EXPECT_EQ(map.Damage.Id, "IDS_CorruptChain");
        ASSERT_EQ(map.Records.size(), 5u);
        EXPECT_EQ(map.ChainEnd, walk.Records[5].Address);
        EXPECT_EQ(map.TailFree(), 0);
        EXPECT_EQ(map.DefragGain(), 0);
    }
}

TEST_F(MemoryMapTest, ALengthThatEndsTheChainInsideARecordIsDamage) {
    TSimChain walk = Walk();
    // The removed impedance program's Length reaching into its archive's erased room, and that
    // archive's own Length falling short into it.
    ASSERT_EQ(walk.Records[2].Kind, 1);
    for (auto [record, length] :
         {std::pair<size_t, uint32_t>{1, walk.Records[1].Length + 0xFF}, {2, 0x1000}}) {
        SCOPED_TRACE(record);
        SetUp();
        SimPut32(Dev.Memory[1], walk.Records[record].Address, length);
        TMemoryMap map = Map();
        EXPECT_TRUE(map.Damaged);
        EXPECT_EQ(map.Damage.Id, "IDS_CorruptChain");
        ASSERT_EQ(map.Records.size(), record + 1);
        EXPECT_EQ(map.ChainEnd, walk.Records[record].Address + length);
        EXPECT_EQ(map.TailFree(), 0);
        EXPECT_EQ(map.DefragGain(), 0);
    }
}

TEST(MemoryMap, ErasedMemoryIsAllTail) {
    TRAMFlash memory;
    memory.Image.assign(4096, 0xFF);
    memory.Size = 4096;
    TMemoryMap map = ReadMemoryMap(memory);
    EXPECT_TRUE(map.Records.empty());
    EXPECT_EQ(map.TailFree(), 4092);
    EXPECT_EQ(map.DeadBytes, 0);
    EXPECT_EQ(map.DefragGain(), 0);
}

} // namespace
