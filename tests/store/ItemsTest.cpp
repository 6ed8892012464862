// Finding and reading items: plain, compressed, text, and the refusal of damaged items.
#include "Items.h"
#include "Error.h"
#include "ItemCompression.h"
#include "RecordBuilding.h"
#include "StoreFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// A record of the given items, its Length set.
TArcStream Record(std::initializer_list<std::pair<int16_t, TStreamVec>> items, bool compressLast = false) {
    // Starts the stream with an 8-byte record header, so the first item lands at offset 8.
    TArcStream s(true);
    size_t i = 0;
    for (auto& [id, data] : items)
        AppendItem(s, id, data.data(), data.size(), compressLast && ++i == items.size());
    // AppendItem does not update the record's Length, so it is written last, covering every byte
    // appended.
    PutU32(s.Bytes.data(), uint32_t(s.Bytes.size()));
    return s;
}

TStreamVec Counting(size_t n) {
    TStreamVec v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i % 13);
    return v;
}

} // namespace

TEST(Items, FindItemWalksToTheFirstMatch) {
    // Each item takes 8 header bytes plus its data: item 0 spans 8..18, the first item 4 spans
    // 18..27, and the second item 4 starts at 27.
    TArcStream s = Record({{0, {1, 2}}, {4, {3}}, {4, {9, 9}}});
    EXPECT_EQ(FindItem(s, 0, 0), 8);
    // With two items 4, the earlier address 18 is returned. The duplicate at 27 is reached only by
    // listing.
    EXPECT_EQ(FindItem(s, 0, 4), 18);
    EXPECT_EQ(FindItem(s, 0, 7), -1);
    std::vector<std::pair<int32_t, int16_t>> listed;
    for (const TItemInfo& item : ListItems(s, 0))
        listed.emplace_back(item.Address, item.Header.Id);
    // ListItems keeps stream order and includes duplicate ids.
    EXPECT_EQ(listed, (std::vector<std::pair<int32_t, int16_t>>{{8, 0}, {18, 4}, {27, 4}}));
}

TEST(Items, ItemStartingInTheLastEightBytesIsAbsent) {
    // Record of 24 bytes: item 0 (8 bytes header only), then an empty item 5 at offset 16.
    TArcStream s(Bytes({24, 0, 0, 0, 0, 0, 5, 0, //
                        8,  0, 0, 0, 0, 0, 5, 0, //
                        8,  0, 0, 0, 5, 0, 5, 0}));
    EXPECT_EQ(FindItem(s, 0, 0), 8);
    // Item 5 starts at 16, which is inside the record's last eight bytes (24 - 8), so the search
    // does not see it.
    EXPECT_EQ(FindItem(s, 0, 5), -1);
}

TEST(Items, ReadsPlainItemsUpToTheBuffer) {
    TArcStream s = Record({{0, {1, 2, 3, 4, 5}}});
    uint8_t buffer[8] = {};
    // The return value is the data's address (item at 8 plus its 8-byte header). Only the 3 bytes
    // that fit in the buffer are copied.
    EXPECT_EQ(ReadItem(s, 0, 0, buffer, 3), 16);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 0);
    uint8_t untouched[2] = {7, 7};
    // An absent id gives -1 before any byte is written.
    EXPECT_EQ(ReadItem(s, 0, 9, untouched, 2), -1);
    EXPECT_EQ(untouched[0], 7);
    TByteVec all;
    // ReadItemBytes gives the same data address and sizes the vector to the whole item.
    EXPECT_EQ(ReadItemBytes(s, 0, 0, all), 16);
    EXPECT_EQ(all, (TByteVec{1, 2, 3, 4, 5}));
}

TEST(Items, CompressedItemIntoATwentyTwoByteBuffer) {
    TStreamVec big = Counting(5000);
    // Item 0 spans 8..17 (8 + 8 + 1), so the compressed item 1 has its header at 17 and its flags
    // at 17 + 6.
    TArcStream s = Record({{0, {1}}, {1, big}}, true);
    EXPECT_EQ(GetU16(&s.Bytes[17 + 6]), FlagsCompressed);
    uint8_t buffer[22];
    // A buffer far smaller than the 5000 bytes still receives the first 22 decompressed bytes.
    EXPECT_GE(ReadItem(s, 0, 1, buffer, 22), 0);
    EXPECT_EQ(0, memcmp(buffer, big.data(), 22));
    TByteVec all;
    ReadItemBytes(s, 0, 1, all);
    EXPECT_EQ(all, big);
    TItemInfo info = ItemInfo(s, 0, 1);
    EXPECT_EQ(info.Address, 17);
    // ItemInfo reports data length, not stored length. It gives the decompressed size for a
    // compressed item and leaves out the 8-byte header for a plain one, so item 0, stored with
    // Length 9, reads as 1.
    EXPECT_EQ(info.Header.Length, 5000u);
    EXPECT_EQ(info.Header.Flags, FlagsCompressed);
    EXPECT_EQ(ItemInfo(s, 0, 0).Header.Length, 1u);
    EXPECT_FALSE(ItemInfo(s, 0, 3).Present());
}

TEST(Items, TextItems) {
    TArcStream s = Record({{2, {'A', 'b', 0}}, {3, {0}}});
    std::string text = "before";
    EXPECT_GE(ReadItemText(s, 0, 2, text), 0);
    // The trailing NUL is dropped from the text.
    EXPECT_EQ(text, "Ab");
    text = "kept";
    EXPECT_GE(ReadItemText(s, 0, 3, text), 0);
    EXPECT_EQ(text, "kept") << "a lone NUL leaves the text as it was";
    EXPECT_EQ(ReadItemText(s, 0, 9, text), -1);
    // Unlike the lone-NUL case, an absent item clears the text as well as returning -1.
    EXPECT_EQ(text, "");
}

TEST(Items, DamagedCompressedDataIsAnErrorNotAPartialBuffer) {
    TStreamVec source = Counting(300);
    // The compressed form begins with a 4-byte word giving the uncompressed length. withLength
    // overwrites only that word, leaving the zlib stream intact.
    TByteVec good = CompressItemData(source.data(), source.size());
    auto withLength = [&](uint32_t declared) {
        TByteVec d = good;
        PutU32(d.data(), declared);
        return d;
    };
    TByteVec flipped = good;
    flipped[good.size() / 2] ^= 0x55;
    TByteVec truncated(good.begin(), good.end() - 6);
    struct {
        const char* name;
        TByteVec data;
    } cases[] = {
        {"declares more", withLength(301)}, {"declares less", withLength(299)},
        {"flipped byte", flipped},          {"truncated stream", truncated},
        {"no length word", {1, 2}},         {"absurd length", withLength(0xFFFFFFF0)},
    };
    for (auto& c : cases) {
        TArcStream s(true);
        // Builds the record by hand, with an item header whose Length is the data plus its 8
        // header bytes, so each damaged payload reaches the reader unchanged.
        TRecHeader{uint32_t(c.data.size() + 8), 1, FlagsCompressed}.AppendTo(s.Bytes);
        s.Append(c.data.data(), c.data.size());
        PutU32(s.Bytes.data(), uint32_t(s.Bytes.size()));
        TByteVec target = {42};
        EXPECT_EQ(ErrorId([&] { ReadItemBytes(s, 0, 1, target); }), "IDS_CorruptChain") << c.name;
        // On failure, the target keeps its old contents rather than a partly decompressed result.
        EXPECT_EQ(target, TByteVec{42}) << c.name;
        uint8_t buffer[4] = {};
        EXPECT_EQ(ErrorId([&] { ReadItem(s, 0, 1, buffer, 4); }), "IDS_CorruptChain") << c.name;
    }
}

TEST(Items, DamagedItemWalksAreRefused) {
    struct {
        const char* name;
        TStreamVec bytes;
    } cases[] = {
        {"item Length 0", {32, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 1, 0, 5, 0}},
        {"item Length 7", {32, 0, 0, 0, 0, 0, 5, 0, 7, 0, 0, 0, 1, 0, 5, 0}},
        {"item past the record", {24, 0, 0, 0, 0, 0, 5, 0, 40, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"record Length 4", {4, 0, 0, 0, 0, 0, 5, 0}},
        {"record past the memory", {64, 0, 0, 0, 0, 0, 5, 0, 8, 0, 0, 0, 1, 0, 5, 0}},
        {"end mark as record", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (auto& c : cases) {
        TArcStream s(c.bytes);
        // Pads every case to at least 32 bytes with zeros, so failures come from the declared
        // lengths and not from a short buffer. The 64-byte record still overruns.
        s.Bytes.resize(std::max<size_t>(s.Bytes.size(), 32), 0);
        // Id 3 appears in no case, so the search must walk every header and meet the damage.
        EXPECT_EQ(ErrorId([&] { FindItem(s, 0, 3); }), "IDS_CorruptChain") << c.name;
    }
}

TEST(Items, ItemLongerThanTheBytesHeldIsRefusedBeforeReading) {
    // A record and item declaring 1.6 GB in a 32-byte buffer: refused, not allocated.
    TArcStream s(Bytes({0x57, 0x06, 0x00, 0xFF, 0, 0, 5, 0, 0x18, 0x00, 0x00, 0x64, 6, 0, 5, 0}));
    s.Bytes.resize(32, 0);
    TByteVec target;
    EXPECT_EQ(ErrorId([&] { ReadItemBytes(s, 0, 6, target); }), "IDS_CorruptChain");
    // The match is the first item, so the walk stops at its header and succeeds even though the
    // read above was refused.
    EXPECT_EQ(FindItem(s, 0, 6), 8) << "finding it reads only its header";
}
