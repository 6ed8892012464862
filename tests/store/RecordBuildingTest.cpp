// Building records in memory: items, reserved areas, page fitting, and files.
#include "RecordBuilding.h"
#include "Error.h"
#include "Items.h"
#include "StoreFixtures.h"
#include "StreamFiles.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {} // namespace

TEST(RecordBuilding, ResetAndAppendPlainItems) {
    TArcStream s(TStreamVec{9, 9, 9});
    // Replaces the three stray bytes with a bare record header: Length 0, Id 0, Flags 5.
    ResetRecord(s);
    const uint8_t data[3] = {0xA1, 0xA2, 0xA3};
    AppendItem(s, -3, data, 3);
    // Id -3 is stored as 0xFFFD. The item's Length 11 counts its header, while the record's Length
    // stays 0 because AppendItem does not update it.
    EXPECT_EQ(s.Bytes, Bytes({0, 0, 0, 0, 0, 0, 5, 0, 11, 0, 0, 0, 0xFD, 0xFF, 5, 0, 0xA1, 0xA2, 0xA3}));
}

TEST(RecordBuilding, CompressedItemCarriesItsLengthWordAndZlibStream) {
    TStreamVec data(1000, 'x');
    TArcStream s(true);
    AppendItem(s, 1, data.data(), data.size(), true);
    uint32_t length = GetU32(&s.Bytes[8]);
    // The item's Length reaches the end of the stream, which is its header plus the compressed
    // payload.
    EXPECT_EQ(length, s.Bytes.size() - 8);
    EXPECT_LT(length, 100u);
    EXPECT_EQ(GetU16(&s.Bytes[14]), FlagsCompressed);
    // The payload opens with the uncompressed length, 1000, at offset 16; the zlib stream follows
    // at 20.
    EXPECT_EQ(GetU32(&s.Bytes[16]), 1000u);
    EXPECT_EQ(s.Bytes[20], 0x78) << "zlib header";
}

TEST(RecordBuilding, PadRecordAndStretchItemFitALaterRecordToPages) {
    // A 300-byte record: item 0 (30 bytes), item 1 running to its end.
    TArcStream s(true);
    // The body is 254 bytes, so item 1 runs from 38 to 300: 38 + 8 + 254.
    TStreamVec head(22, 0), body(300 - 8 - 30 - 8, 0x11);
    AppendItem(s, 0, head.data(), head.size());
    AppendItem(s, 1, body.data(), body.size());
    PutU32(s.Bytes.data(), 300);
    ASSERT_EQ(s.Bytes.size(), 300u);

    // AlignToPage(300, 256) is 512, so the record grows by 212 bytes, filled with 0xFF.
    PadRecord(s, 0, 256);
    // Item 1's Length then reaches 504, eight bytes short of the new record end.
    StretchItem(s, 0, 1);

    EXPECT_EQ(s.Bytes.size(), 512u);
    EXPECT_EQ(GetU32(s.Bytes.data()), 512u);
    int32_t h = FindItem(s, 0, 1);
    EXPECT_EQ(h + GetU32(&s.Bytes[h]), 504u);
    // The original data ends at 299 intact, and the new padding begins at 300.
    EXPECT_EQ(s.Bytes[299], 0x11);
    EXPECT_EQ(s.Bytes[300], 0xFF);
}

TEST(RecordBuilding, PadItemMovesTheItemsBehind) {
    TArcStream s(true);
    TStreamVec body(10, 0x22), settings = {1, 2, 3};
    AppendItem(s, 1, body.data(), body.size());
    AppendItem(s, 4, settings.data(), settings.size());
    PutU32(s.Bytes.data(), uint32_t(s.Bytes.size()));

    // Item 1 spans 8..26. Padding it to end at 64 moves item 4 from 26 to 64.
    PadItem(s, 1, 0, 64);
    // Item 4 is then padded to 128, and the record's Length and the stream grow with it.
    PadItem(s, 4, 0, 64);

    EXPECT_EQ(GetU32(&s.Bytes[8]), 56u) << "item 1 ends at 64";
    EXPECT_EQ(s.Bytes[26], 0xFF);
    EXPECT_EQ(FindItem(s, 0, 4), 64);
    EXPECT_EQ(GetU32(&s.Bytes[64]), 64u) << "item 4 ends at 128";
    EXPECT_EQ(GetU32(s.Bytes.data()), 128u);
    EXPECT_EQ(s.Bytes.size(), 128u);
    TByteVec back;
    ReadItemBytes(s, 0, 4, back);
    // Only the first 3 bytes are compared, because the padding now counts as item data.
    EXPECT_EQ(TStreamVec(back.begin(), back.begin() + 3), settings);
}

TEST(RecordBuilding, AddReservedItemReservesWholePages) {
    TArcStream s(true);
    TStreamVec head(22, 0);
    AppendItem(s, 0, head.data(), head.size());
    // Item 1's header goes at 38. The record Length becomes AlignToPage(1046, 256) = 1280.
    AddReservedItem(s, 1, 1000, 256);
    EXPECT_EQ(GetU32(s.Bytes.data()), 1280u) << "AlignToPage(1000 + 38 + 8)";
    EXPECT_EQ(GetU32(&s.Bytes[38]), 1280u - 38);
    EXPECT_EQ(GetU32(&s.Bytes[46]), EndMark);
    // Only the item header and the end mark are held in memory. The reserved area exists only in
    // the declared Lengths.
    EXPECT_EQ(s.Bytes.size(), 50u);
}

TEST(RecordBuilding, PageFittingRefusesWhatWouldDamageTheRecord) {
    // Item 1 ends exactly at 256, the record's end.
    auto sample = [](uint32_t declared) {
        TArcStream s(true);
        TStreamVec body(248, 0x33);
        // The stream holds 264 bytes: the 8-byte record header plus item 1's Length of 256.
        AppendItem(s, 1, body.data(), body.size());
        PutU32(s.Bytes.data(), declared);
        return s;
    };
    struct {
        const char* name;
        uint32_t declared;
        std::function<void(TArcStream&)> op;
    } cases[] = {
        {"PadItem on an absent item", 256, [](TArcStream& s) { PadItem(s, 4, 0, 256); }},
        {"StretchItem on an absent item", 256, [](TArcStream& s) { StretchItem(s, 0, 4); }},
        {"StretchItem cutting the item's last bytes", 256, [](TArcStream& s) { StretchItem(s, 0, 1); }},
        {"PadRecord on a record longer than the stream", 900, [](TArcStream& s) { PadRecord(s, 0, 256); }},
        {"PadRecord past the stream", 256, [](TArcStream& s) { PadRecord(s, 250, 256); }},
        {"PadItem on a record longer than the stream", 900, [](TArcStream& s) { PadItem(s, 1, 0, 1024); }},
        {"StretchItem on a record longer than the stream", 900, [](TArcStream& s) { StretchItem(s, 0, 1); }},
    };
    for (auto& c : cases) {
        TArcStream s = sample(c.declared);
        TStreamVec before = s.Bytes;
        EXPECT_EQ(ErrorId([&] { c.op(s); }), "IDS_CorruptChain") << c.name;
        // A refused operation leaves every byte unchanged, so all checks must come before the
        // first write.
        EXPECT_EQ(s.Bytes, before) << c.name;
    }
}

TEST(RecordBuilding, FilesInAndOut) {
    auto path = (std::filesystem::temp_directory_path() / "kesta-stream-files.bin").string();
    TArcStream out(TStreamVec{1, 2, 3, 4, 5});
    ASSERT_TRUE(SaveFile(out, path));
    TArcStream in(TStreamVec{9});
    // The limit caps the bytes appended, and the return value counts them.
    EXPECT_EQ(AppendFile(in, path, 3), 3);
    EXPECT_EQ(in.Bytes, (TStreamVec{9, 1, 2, 3}));
    EXPECT_EQ(AppendFile(in, path), 5);
    EXPECT_EQ(in.Bytes.size(), 9u);
    std::filesystem::remove(path);
    // A missing file returns -1 and appends nothing.
    EXPECT_EQ(AppendFile(in, path), -1);
    EXPECT_EQ(in.Bytes.size(), 9u);
    // A directory that cannot be opened makes SaveFile return false rather than throw.
    EXPECT_FALSE(SaveFile(out, "/nonexistent-dir/x.bin"));
}
