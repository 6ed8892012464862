// Package files: validation, splitting, page fitting, archive records and the stream operations
// the installer and the carry-over use.
#include "PackItems.h"
#include "ArchiveHeader.h"
#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RecordBuilding.h"
#include "ScriptedPrompter.h"
#include "StreamFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Each value takes 4 bytes through PutU32, in the order given, so a negative size keeps its bit
// pattern; {7, 2} becomes 8 bytes.
TByteVec Table(std::initializer_list<int32_t> values) {
    TByteVec b(values.size() * 4);
    size_t i = 0;
    for (int32_t v : values)
        PutU32(&b[4 * i++], uint32_t(v));
    return b;
}

// A program record: the items given, with item 0 a program header of the given archive count.
struct TPackageBuilder {
    // Items are written in this order with their ids; Later holds whole records appended after the
    // program record, outside its Length.
    std::vector<std::pair<int16_t, TByteVec>> Items;
    std::vector<TByteVec> Later;

    // Items 0 to 4 are present by default, with a header of 0 archives and an empty item 3. A test
    // that wants archives calls Archives, and one that wants a broken file drops or replaces an
    // item.
    TPackageBuilder() {
        Items = {{0, Header(0)},
                 {1, TByteVec(100, 0xB0)},
                 {2, {'R', 0, 'E', 0}},
                 {3, {}},
                 {4, TByteVec(10, 0x40)}};
    }
    static TByteVec Header(uint16_t archiveCount) {
        TProgramHeader h;
        h.Kind = 3;
        h.ProgramId = 32;
        h.Version = 105;
        h.CreateTime = TPackedDateTime(0x12345678);
        h.ArchiveCount = archiveCount;
        auto hb = h.Bytes();
        return TByteVec(hb.begin(), hb.end());
    }
    // Keeps the header's archive count and item 3's size table in step; tests that need them out
    // of step call Set afterward.
    TPackageBuilder& Archives(std::initializer_list<int32_t> sizes) {
        Set(0, Header(uint16_t(sizes.size())));
        Set(3, Table(sizes));
        return *this;
    }
    // An existing id keeps its place in the record and only its data changes; a new id goes to the
    // end.
    TPackageBuilder& Set(int16_t id, TByteVec data) {
        for (auto& item : Items)
            if (item.first == id) {
                item.second = std::move(data);
                return *this;
            }
        Items.emplace_back(id, std::move(data));
        return *this;
    }
    TPackageBuilder& Drop(int16_t id) {
        std::erase_if(Items, [&](auto& item) { return item.first == id; });
        return *this;
    }
    TByteVec Bytes() const {
        TArcStream r(true);
        for (auto& [id, data] : Items)
            AppendItem(r, id, data.data(), data.size());
        // The record's first 4 bytes are its Length, written only once every item is in, so it
        // covers them all and none of Later.
        PutU32(r.Bytes.data(), uint32_t(r.Bytes.size()));
        for (const TByteVec& l : Later)
            r.Bytes.insert(r.Bytes.end(), l.begin(), l.end());
        return r.Bytes;
    }
};

// A later record: item 0 (22 bytes) and item 1 with body bytes.
TByteVec LaterRecord(size_t body, uint8_t fill = 0xC1) {
    // Callers pass a body of the wanted total minus 38, so LaterRecord(300 - 38) makes a 300-byte
    // record.
    TArcStream r(true);
    TArchiveHeader h;
    h.Kind = KindFpgaImage;
    auto hb = h.Bytes();
    AppendItem(r, 0, hb.data(), hb.size());
    TByteVec data(body, fill);
    AppendItem(r, 1, data.data(), data.size());
    PutU32(r.Bytes.data(), uint32_t(r.Bytes.size()));
    return r.Bytes;
}

struct TLoaded {
    TPackItems Pack;
    TScriptedPrompter Prompter;
    bool Ok = false;
};

std::unique_ptr<TLoaded> Load(TByteVec bytes, uint32_t page = 256, bool system = false) {
    auto l = std::make_unique<TLoaded>();
    // The prompter given receives the error message when the bytes are refused.
    l->Ok = l->Pack.LoadPackageBytes(std::move(bytes), page, system, l->Prompter);
    return l;
}

// FindItem gives the offset of the item's header, whose first 4 bytes are the item's Length, so
// offset plus Length is where the item ends in the stream.
uint32_t ItemEnd(TArcStream& s, int16_t id) {
    int32_t h = FindItem(s, 0, id);
    return uint32_t(h) + GetU32(&s.Bytes[size_t(h)]);
}

} // namespace

TEST(PackItems, InvalidFilesAreRefusedWithTheMessage) {
    TByteVec good = TPackageBuilder().Archives({100}).Bytes();
    // Overwrites only the first record's Length, in a copy of the good package.
    auto withR0Length = [&](uint32_t length) {
        TByteVec b = good;
        PutU32(b.data(), length);
        return b;
    };
    auto withLater = [&](TByteVec later) {
        TByteVec b = good;
        b.insert(b.end(), later.begin(), later.end());
        return b;
    };
    struct {
        const char* name;
        TByteVec bytes;
    } cases[] = {
        {"7-byte file", {8, 0, 0, 0, 0, 0, 5}},
        {"first record longer than the file", withR0Length(uint32_t(good.size() + 1))},
        {"first record Length 4", withR0Length(4)},
        {"item 0 missing", TPackageBuilder().Drop(0).Bytes()},
        {"program header of 20 bytes", TPackageBuilder().Set(0, TByteVec(20, 3)).Bytes()},
        {"item 1 missing", TPackageBuilder().Drop(1).Bytes()},
        {"item 2 missing", TPackageBuilder().Drop(2).Bytes()},
        {"item 3 missing", TPackageBuilder().Drop(3).Bytes()},
        {"item 4 missing", TPackageBuilder().Drop(4).Bytes()},
        {"item 3 shorter than the archive count",
         TPackageBuilder().Archives({1, 2}).Set(3, Table({1})).Bytes()},
        {"item 11 shorter than the archive count",
         TPackageBuilder().Archives({1, 2}).Set(11, Table({7})).Bytes()},
        {"negative archive size", TPackageBuilder().Archives({-1}).Bytes()},
        {"later record with Length 7", withLater({7, 0, 0, 0, 0, 0, 5, 0})},
        {"later record running past the file", withLater({0, 1, 0, 0, 0, 0, 5, 0, 1, 2})},
        {"later record cut before its header", withLater({1, 2, 3})},
        {"later record without item 1", withLater({16, 0, 0, 0, 0, 0, 5, 0, 8, 0, 0, 0, 0, 0, 5, 0})},
        {"item with Length 3 inside the program record", good},
    };
    // The last case starts as a copy of the good package. Here item 1's Length, after 8 bytes of
    // record header plus the 42-byte item 0, becomes 3; this needs the copy, so it is done once
    // the array is built.
    PutU32(&std::end(cases)[-1].bytes[8 + 42], 3); // item 1's header, behind the 42-byte item 0

    for (auto& c : cases) {
        // A package loaded before must not survive a failed load.
        auto l = Load(good);
        ASSERT_TRUE(l->Ok);
        // Reuses the same pack and prompter, so the checks below show that a failed load reports
        // exactly one error and clears the Streams left by the good load.
        l->Ok = l->Pack.LoadPackageBytes(c.bytes, 256, false, l->Prompter);
        EXPECT_FALSE(l->Ok) << c.name;
        ASSERT_EQ(l->Prompter.Errors.size(), 1u) << c.name;
        EXPECT_EQ(l->Prompter.Errors[0].Id, "IDS_InvalidPackage") << c.name;
        EXPECT_TRUE(l->Pack.Streams.empty()) << c.name;
    }
}

TEST(PackItems, ProgramRecordAloneWithoutArchives) {
    auto l = Load(TPackageBuilder().Bytes());
    ASSERT_TRUE(l->Ok);
    ASSERT_EQ(l->Pack.Streams.size(), 1u);
    TArcStream& r0 = l->Pack.Streams[0];
    // The program record is padded so item 1 and item 4 each end on a 256-byte page boundary, and
    // its Length matches the bytes held, which makes it complete.
    EXPECT_EQ(ItemEnd(r0, 1) % 256, 0u) << "body ends on a page";
    EXPECT_EQ(ItemEnd(r0, 4) % 256, 0u) << "settings end on a page";
    EXPECT_EQ(r0.DeclaredLength(), r0.ByteCount());
    EXPECT_TRUE(l->Pack.IsComplete(0));
    EXPECT_EQ(l->Pack.Header.ProgramId, 32);
    EXPECT_EQ(l->Pack.Header.CreateTime.Value, 0x12345678u);
    EXPECT_EQ(l->Pack.PadPageSize, 256u);
    TByteVec settings;
    ReadItemBytes(r0, 0, 4, settings);
    EXPECT_EQ(TByteVec(settings.begin(), settings.begin() + 10), TByteVec(10, 0x40));
    // Past the 10 settings bytes the item is filled with 0xFF up to its page end.
    EXPECT_EQ(settings.back(), 0xFF);
}

TEST(PackItems, ArchiveRecordsFollowThePackageRecords) {
    TPackageBuilder b;
    // Three archives of 1000, 10 and 0 bytes, with item 14 giving a value per archive. Together
    // with the later record this makes five streams: program record, later record, then one per
    // archive.
    b.Archives({1000, 10, 0}).Set(14, Table({0x1FF, 3, 0}));
    b.Later = {LaterRecord(300 - 38)};
    auto l = Load(b.Bytes());
    ASSERT_TRUE(l->Ok);
    auto& streams = l->Pack.Streams;
    ASSERT_EQ(streams.size(), 5u);

    EXPECT_EQ(streams[2].DeclaredLength(), 1280u) << "AlignToPage(1000 + 56, 256)";
    // Only the front of the archive stream is held, 60 bytes against 1280 declared, so it stays
    // incomplete until filled.
    EXPECT_EQ(streams[2].ByteCount(), 60u);
    EXPECT_FALSE(l->Pack.IsComplete(2));
    // No item 11: numbers 1..3 in order.
    for (uint32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(l->Pack.FindArchiveStream(n), int(n) + 1);
    // Without item 11 a number n maps to stream n + 1 as the loop checks, and a number past the
    // archive count has no stream.
    EXPECT_EQ(l->Pack.FindArchiveStream(4), -1);
    uint8_t state[2] = {9, 9};
    // Reads two bytes at offset 10 of item 0: the first is 0, the second is item 14's 0x1FF for
    // this archive cut down to 0xFF.
    ReadItem(streams[2], 0, 10, state, 2);
    EXPECT_EQ(state[0], 0);
    EXPECT_EQ(state[1], 0xFF) << "only the low byte of the kind";

    // The later record of 300 bytes grows to 512, item 1 ending 8 bytes before its end.
    EXPECT_EQ(streams[1].DeclaredLength(), 512u);
    EXPECT_EQ(streams[1].ByteCount(), 512u);
    EXPECT_EQ(ItemEnd(streams[1], 1), 504u);

    // The sum: the program record, the later record at 512, then the archives 1000 + 56 → 1280, 10
    // + 56 → 256 and 0 + 56 → 256.
    EXPECT_EQ(l->Pack.TotalSize(), int64_t(streams[0].DeclaredLength()) + 512 + 1280 + 256 + 256);
}

TEST(PackItems, ArchiveNumbersFromItemEleven) {
    // Item 11 supplies the numbers, so 7 and 2 map to streams 1 and 2 (there is no later record
    // here) and 1 matches nothing.
    auto l = Load(TPackageBuilder().Archives({10, 10}).Set(11, Table({7, 2})).Bytes());
    ASSERT_TRUE(l->Ok);
    EXPECT_EQ(l->Pack.FindArchiveStream(7), 1);
    EXPECT_EQ(l->Pack.FindArchiveStream(2), 2);
    EXPECT_EQ(l->Pack.FindArchiveStream(1), -1);
}

TEST(PackItems, LaterRecordFittingNeverCutsItemOne) {
    // Item 1 ends at 250 and 256: padding to 256 alone would leave it reaching into the last 8
    // bytes, so a page more is added.
    for (size_t body : {250 - 38, 256 - 38}) {
        TPackageBuilder b;
        b.Later = {LaterRecord(body)};
        auto l = Load(b.Bytes());
        ASSERT_TRUE(l->Ok) << body;
        // Both bodies need 512 bytes, with item 1 ending at 504, 8 bytes before the padded end;
        // the body bytes themselves are kept.
        TArcStream& s = l->Pack.Streams[1];
        EXPECT_EQ(s.DeclaredLength(), 512u) << body;
        EXPECT_EQ(ItemEnd(s, 1), 504u) << body;
        TByteVec data;
        ReadItemBytes(s, 0, 1, data);
        EXPECT_EQ(TByteVec(data.begin(), data.begin() + long(body)), TByteVec(body, 0xC1)) << body;
    }
}

TEST(PackItems, StampHeaderAndSystemTotals) {
    TPackageBuilder b;
    b.Archives({10});
    b.Later = {LaterRecord(100)};
    auto l = Load(b.Bytes(), 256, true);
    ASSERT_TRUE(l->Ok);
    EXPECT_TRUE(l->Pack.IsSystem);
    // With a system package the program record is left out of the total: the later record of 100
    // body bytes takes 256 and the archive, 10 + 56, takes 256.
    EXPECT_EQ(l->Pack.TotalSize(), 256 + 256) << "the system record goes to memory 0";
    // StampHeader writes the load time and the total 512 both into the header item in stream 0 and
    // into Header, leaving CreateTime as built.
    l->Pack.StampHeader(TPackedDateTime(0xABCDEF01));
    uint8_t h[TProgramHeader::ByteSize];
    ReadItem(l->Pack.Streams[0], 0, 0, h, sizeof h);
    TProgramHeader stamped = TProgramHeader::FromBytes(h);
    EXPECT_EQ(stamped.LoadTime.Value, 0xABCDEF01u);
    EXPECT_EQ(stamped.Size, 512u);
    EXPECT_EQ(stamped.CreateTime.Value, 0x12345678u);
    EXPECT_EQ(l->Pack.Header.Size, 512u);
}

TEST(PackItems, FillArchiveStreamCompletesTheRecord) {
    auto l = Load(TPackageBuilder().Archives({100, 300}).Bytes());
    ASSERT_TRUE(l->Ok);
    TByteVec old = {1, 2, 3, 4, 5};
    // Archive 2 is 300 + 56 → 512 bytes. The 5 old bytes land right after the first 56, the byte
    // after them reads 0, and the stream becomes complete.
    l->Pack.FillArchiveStream(2, old);
    TArcStream& s = l->Pack.Streams[2];
    EXPECT_TRUE(l->Pack.IsComplete(2));
    EXPECT_EQ(s.ByteCount(), 512u);
    EXPECT_EQ(TByteVec(s.Bytes.begin() + 56, s.Bytes.begin() + 61), old);
    EXPECT_EQ(s.Bytes[61], 0x00);

    TByteVec before = l->Pack.Streams[1].Bytes;
    try {
        // Stream 1's area is 256 - 56 = 200 bytes. 201 throws and the stream is checked unchanged
        // afterward, while exactly 200 fits and completes it.
        l->Pack.FillArchiveStream(1, TByteVec(256 - 56 + 1, 7));
        ADD_FAILURE() << "an archive longer than the area was accepted";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_NotEnaphArcSpace");
    }
    EXPECT_EQ(l->Pack.Streams[1].Bytes, before);
    l->Pack.FillArchiveStream(1, TByteVec(256 - 56, 7));
    EXPECT_TRUE(l->Pack.IsComplete(1));
    l->Pack.FillArchiveStream(9, old); // no such archive: nothing changes
}

TEST(PackItems, ImageRecordIsTheOnlyStream) {
    TPackItems pack;
    TByteVec record = LaterRecord(300 - 38);
    record.push_back(0xEE); // bytes behind the record are not part of it
    pack.LoadImageRecord(record, 256);
    ASSERT_EQ(pack.Streams.size(), 1u);
    // The record's Length, not the buffer's size, bounds it; 300 bytes grow to 512 with item 1
    // ending at 504.
    EXPECT_EQ(pack.Streams[0].DeclaredLength(), 512u);
    EXPECT_EQ(ItemEnd(pack.Streams[0], 1), 504u);
    EXPECT_EQ(pack.TotalSize(), 512);

    TByteVec noBody = {16, 0, 0, 0, 0, 0, 5, 0, 8, 0, 0, 0, 0, 0, 5, 0};
    for (TByteVec bad : {TByteVec{7, 0, 0, 0, 0, 0, 5, 0}, TByteVec{64, 0, 0, 0, 0, 0, 5, 0}, noBody}) {
        // Each of these three records throws, and the stream loaded before is kept.
        EXPECT_THROW(pack.LoadImageRecord(bad, 256), TKestaError);
        EXPECT_EQ(pack.Streams.size(), 1u);
    }
}

TEST(PackItems, LoadsFromAFile) {
    auto path = (std::filesystem::temp_directory_path() / "kesta-pack-test.pkg").string();
    ASSERT_TRUE(SaveFile(TArcStream(TPackageBuilder().Archives({5}).Bytes()), path));
    TPackItems pack;
    TScriptedPrompter prompter;
    // Page 512 here: the 5-byte archive plus 56 fits in one 512-byte page.
    EXPECT_TRUE(pack.LoadPackage(path, 512, false, prompter));
    EXPECT_EQ(pack.Streams.size(), 2u);
    EXPECT_EQ(pack.Streams[1].DeclaredLength(), 512u);
    std::filesystem::remove(path);
    // Loading the removed file fails, reports one error and clears the streams of the earlier
    // load.
    EXPECT_FALSE(pack.LoadPackage(path, 512, false, prompter));
    ASSERT_EQ(prompter.Errors.size(), 1u);
    EXPECT_EQ(prompter.Errors[0].Id, "IDS_InvalidPackage");
    EXPECT_TRUE(pack.Streams.empty());
}
