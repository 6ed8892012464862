// The record store over a chain in memory: listing, counters, append, removal, sorting and the
// refusal of corrupt chains.
#include "Archive.h"
#include "Error.h"
#include "Items.h"
#include "RecordBuilding.h"
#include "StoreFixtures.h"

#include <gtest/gtest.h>

namespace {

// A record of length bytes holding item 0 with the given first data byte.
void PutRecord(TArcStream& m, size_t at, uint32_t length, uint16_t flags, uint8_t tag = 0) {
    PutHeader(m, at, length, 0, flags);
    PutHeader(m, at + 8, 9, 0, 0x0005);
    m.Bytes[at + 16] = tag;
}

} // namespace

TEST(Archive, ErasedChainIsEmpty) {
    TArcStream m = ErasedMemory(1024);
    TArchive store(0, 1024, m);
    store.Load();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Position, 0);
    EXPECT_EQ(store.LiveBytes, 0);
    EXPECT_EQ(store.Capacity(), 1020);
    EXPECT_EQ(store.TailSpace(), 1020);
}

TEST(Archive, RemovedRecordCountsAsDeadAndTheLiveOneIsIndexZero) {
    TArcStream m = ErasedMemory(1024);
    PutRecord(m, 0, 64, 0x0000);
    PutRecord(m, 64, 32, 0x0005);
    TArchive store(0, 1024, m);
    store.Load();
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Records[0].Address, 64);
    EXPECT_EQ(store.Records[0].Length, 32);
    EXPECT_EQ(store.DeadBytes, 64);
    EXPECT_EQ(store.LiveBytes, 32);
    EXPECT_EQ(store.Position, 96);
}

TEST(Archive, RemovingRecordZeroOfThree) {
    TArcStream m = ErasedMemory(1024);
    PutRecord(m, 0, 100, 0x0005);
    PutRecord(m, 100, 200, 0x0005);
    PutRecord(m, 300, 50, 0x0005);
    TArchive store(0, 1024, m);
    store.Load();
    int32_t position = store.Position, tail = store.TailSpace(), free = store.FreeSpace();

    store.RemoveRecord(0);

    ASSERT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Records[0].Address, 100);
    EXPECT_EQ(store.Records[1].Address, 300);
    EXPECT_EQ(store.Position, position);
    EXPECT_EQ(store.TailSpace(), tail);
    EXPECT_EQ(store.FreeSpace(), free + 100);
    EXPECT_EQ(GetU16(&m.Bytes[6]), 0) << "only the Flags word changes";
    EXPECT_EQ(GetU32(&m.Bytes[0]), 100u);

    TArchive reread(0, 1024, m);
    reread.Load();
    EXPECT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.DeadBytes, 100);
    EXPECT_THROW(store.RemoveRecord(2), std::out_of_range);
}

TEST(Archive, AppendingAShortStreamAdvancesByItsDeclaredLength) {
    TArcStream m = ErasedMemory(8192);
    TArchive store(0, 8192, m);
    store.Load();
    TArcStream record(TStreamVec(60, 0xAB));
    PutU32(record.Bytes.data(), 4096);
    PutU16(&record.Bytes[6], 0x0005);

    EXPECT_EQ(store.AppendRecord(record), 0);

    EXPECT_EQ(store.Position, 4096);
    EXPECT_EQ(store.LiveBytes, 4096);
    EXPECT_EQ(m.Bytes[59], 0xAB);
    EXPECT_EQ(m.Bytes[60], 0xFF) << "the rest stays erased";
    EXPECT_EQ(GetU32(&m.Bytes[4096]), EndMark);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Records[0].Length, 4096);
}

TEST(Archive, AppendThatWouldNotLeaveRoomForTheEndMarkIsRefused) {
    TArcStream m = ErasedMemory(1024);
    TArchive store(0, 1024, m);
    store.Load();
    TArcStream record(true);
    PutU32(record.Bytes.data(), 1024);
    EXPECT_EQ(ErrorId([&] { store.AppendRecord(record); }), "IDS_NotEnaphArcSpace");
    EXPECT_EQ(m.Bytes, ErasedMemory(1024).Bytes) << "nothing written";
    PutU32(record.Bytes.data(), 1020);
    EXPECT_EQ(store.AppendRecord(record), 0);
    EXPECT_EQ(store.TailSpace(), 0);
}

TEST(Archive, CorruptChainsAreRefusedNotWalked) {
    struct {
        const char* name;
        std::function<void(TArcStream&)> damage;
    } cases[] = {
        {"Length 0", [](TArcStream& m) { PutHeader(m, 0, 0, 0, 5); }},
        {"Length 4", [](TArcStream& m) { PutHeader(m, 0, 4, 0, 5); }},
        {"runs past End", [](TArcStream& m) { PutHeader(m, 0, 300, 0, 5); }},
        {"no end mark",
         [](TArcStream& m) {
             PutHeader(m, 0, 128, 0, 5);
             PutHeader(m, 128, 124, 0, 0);
             m.Bytes[252] = 0; // the last four bytes are not an end mark
         }},
        {"dead record with Length 0", [](TArcStream& m) { PutHeader(m, 0, 0, 0, 0); }},
    };
    for (auto& c : cases) {
        TArcStream m = ErasedMemory(256);
        c.damage(m);
        TArchive store(0, 256, m);
        EXPECT_EQ(ErrorId([&] { store.Load(); }), "IDS_CorruptChain") << c.name;
        EXPECT_EQ(store.Count(), 0) << c.name;
        EXPECT_EQ(store.Position, 0) << c.name;
    }
}

// Memory 1's stores prove the end of the chain. Record A (96 bytes: its header item and a 58-byte
// body) is followed by B, an archive record of 512 bytes of which only the first 48 are written:
// its header item and the header of its room, the rest erased; then C (64 bytes). The end mark
// lies at 672.
TEST(Archive, AnEndMarkThatADamagedLengthLedToIsRefused) {
    auto chain = [] {
        TArcStream m = ErasedMemory(2048);
        PutHeader(m, 0, 96, 0, FlagsPlain);
        PutHeader(m, 8, 30, 0, FlagsPlain);
        PutHeader(m, 38, 58, 1, FlagsPlain);
        PutHeader(m, 96, 512, 0, 0); // removed, as when its program was replaced
        PutHeader(m, 104, 30, 0, FlagsPlain);
        PutHeader(m, 134, 474, 1, FlagsPlain);
        PutHeader(m, 608, 64, 0, FlagsPlain);
        PutHeader(m, 616, 30, 0, FlagsPlain);
        PutHeader(m, 646, 26, 1, FlagsPlain);
        return m;
    };
    struct {
        const char* Name;
        std::function<void(TArcStream&)> Change;
        bool Refused;
    } cases[] = {
        {"as written", [](TArcStream&) {}, false},
        {"A longer, into B's room", [](TArcStream& m) { PutU32(m.Bytes.data(), 96 + 0xFF); }, true},
        {"B shorter, into its own room", [](TArcStream& m) { PutU32(&m.Bytes[96], 256); }, true},
        // C as the last append of an operation leaves it when cut or when its read-back fails:
        // linked as removed with what reached the flash.
        {"C cut before its body", [](TArcStream& m) { PutU32(&m.Bytes[646], EndMark); }, false},
        {"C's body Length with a bit left erased", [](TArcStream& m) { m.Bytes[646] |= 0x20; }, false},
        {"C's body Length with a high bit left erased", [](TArcStream& m) { m.Bytes[647] |= 0x02; }, false},
        {"C's body Length below a header", [](TArcStream& m) { PutU32(&m.Bytes[646], 3); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TArcStream m = chain();
        c.Change(m);
        TArchive proving(0, 2048, m), plain(0, 2048, m);
        proving.ProveEnd = true;
        if (c.Refused) {
            EXPECT_EQ(ErrorId([&] { proving.Load(); }), "IDS_CorruptChain");
            EXPECT_EQ(proving.Count(), 0);
        } else {
            proving.Load();
            EXPECT_EQ(proving.Position, 672);
        }
        // A store that need not prove its end (an archive area's records) walks as before.
        plain.Load();
        EXPECT_NE(plain.Position, 0);
    }
}

TEST(Archive, ChainFillingTheWholeAreaLoads) {
    TArcStream m = ErasedMemory(256);
    PutRecord(m, 0, 128, 5);
    PutRecord(m, 128, 124, 5); // end mark in the last four bytes
    TArchive store(0, 256, m);
    store.Load();
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.FreeSpace(), 0);
}

TEST(Archive, FilterDecidesWhatIsListedAndCounted) {
    TArcStream m = ErasedMemory(1024);
    PutRecord(m, 0, 64, 5, 3);
    PutRecord(m, 64, 64, 5, 1);
    PutRecord(m, 128, 64, 5, 3);
    auto kind3 = [](TArchive& s, int32_t address) {
        uint8_t kind = 0;
        ReadItem(s.Source, address, 0, &kind, 1);
        return kind == 3;
    };
    TArchive store(0, 1024, m, {}, kind3);
    store.Load();
    ASSERT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Records[1].Address, 128);
    EXPECT_EQ(store.LiveBytes, 128);
    EXPECT_EQ(store.Position, 192);
}

TEST(Archive, DecoderSortsByteWiseWithAPrefixFirst) {
    // Keys as raw Windows-1251 bytes: 0xC0 ("А") sorts after ASCII.
    std::vector<std::string> keys = {"\xC0\xC1", "AB", "ABC", "A", "\xC0"};
    TArcStream m = ErasedMemory(1024);
    for (size_t i = 0; i < keys.size(); ++i)
        PutRecord(m, i * 32, 32, 5, uint8_t(i));
    auto decoder = [&](TArchive& s, int index) {
        uint8_t tag = 0;
        s.ReadItem(index, 0, &tag, 1);
        s.Records[size_t(index)].Columns.emplace_back("shown", keys[tag]);
    };
    TArchive store(0, 1024, m, decoder);
    store.Load();
    std::vector<std::string> order;
    for (const TRecord& r : store.Records)
        order.push_back(r.Columns[0].Key);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "AB", "ABC", "\xC0", "\xC0\xC1"}));

    // An appended record takes its sorted place.
    keys.push_back("AA");
    TArcStream record(true);
    const uint8_t tag = 5;
    AppendItem(record, 0, &tag, 1);
    PutU32(record.Bytes.data(), uint32_t(record.Bytes.size()));
    store.AppendRecord(record);
    EXPECT_EQ(store.Records[1].Columns[0].Key, "AA");
}
