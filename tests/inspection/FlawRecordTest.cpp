// Inspection records turned into their summary texts and the parts of a results row.
#include "FlawRecord.h"
#include "Archive.h"
#include "Error.h"
#include "LittleEndian.h"
#include "PackedDateTime.h"
#include "RecordBuilding.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Brace initialisation fills these fields in declared order, so a case's fourth value is
// CompressProbe; Geometry and Image are only ever set by assignment. Any item left nullopt is not
// written into the record at all.
struct TRecordLayout {
    std::optional<std::vector<uint8_t>> Header = std::nullopt; // item 0 as stored
    std::optional<std::string> Name = std::nullopt;            // item 2 data, its NUL included
    std::optional<std::string> Probe = std::nullopt;           // item 13 data
    bool CompressProbe = false;
    std::optional<std::vector<uint8_t>> Geometry = std::nullopt;
    std::optional<std::vector<uint8_t>> Image = std::nullopt;
    bool CompressImage = false;
};

// Stamp goes at offset 0, probe at 8, slider at 12; negative values are cast to uint32_t, so -5 is
// stored as 0xFFFFFFFB. The resize comes last and cuts fields already written: length 8 keeps the
// stamp and byte 4 and drops probe and slider.
std::vector<uint8_t> Header(uint32_t stamp, int32_t probe, int32_t slider, size_t length = 16) {
    std::vector<uint8_t> h(16, 0);
    PutU32(h.data(), stamp);
    h[4] = 0xAA; // bytes 4..7 mean nothing to the workstation
    PutU32(h.data() + 8, uint32_t(probe));
    PutU32(h.data() + 12, uint32_t(slider));
    h.resize(length);
    return h;
}

// Z("") is one byte, a lone NUL, which differs from an empty std::string, and that gives an empty
// item.
std::string Z(const std::string& s) {
    return s + std::string(1, '\0');
}

// size() counts embedded NULs, so data such as "AB\0CD" is stored with all five bytes.
void Put(TArcStream& r, int16_t id, const std::string& data, bool compress = false) {
    AppendItem(r, id, reinterpret_cast<const uint8_t*>(data.data()), data.size(), compress);
}

// A memory holding the records back to back, and a store over it.
struct TFixture {
    TArcStream Memory;
    std::unique_ptr<TArchive> Store;

    // Each record is built in its own stream so its length can be patched before it joins Memory;
    // items go in the order 0, 1, 2, 13, 6.
    explicit TFixture(const std::vector<TRecordLayout>& layouts) {
        for (const TRecordLayout& s : layouts) {
            TArcStream r(true);
            if (s.Header)
                AppendItem(r, 0, s.Header->data(), s.Header->size());
            if (s.Geometry)
                AppendItem(r, 1, s.Geometry->data(), s.Geometry->size());
            if (s.Name)
                Put(r, 2, *s.Name);
            if (s.Probe)
                Put(r, 13, *s.Probe, s.CompressProbe);
            if (s.Image)
                AppendItem(r, 6, s.Image->data(), s.Image->size(), s.CompressImage);
            // Runs after every item is appended, so the count written into the first four bytes
            // covers the whole record.
            PutU32(r.Bytes.data(), uint32_t(r.Bytes.size()));
            Memory.Append(r.Bytes.data(), r.Bytes.size());
        }
        // Four 0xFF bytes follow the last record and close the chain.
        uint8_t end[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        Memory.Append(end, 4);
        // The store spans all of Memory from offset 0; loading here lets each test read records by
        // index straight away.
        Store = std::make_unique<TArchive>(0, int32_t(Memory.Bytes.size()), Memory);
        Store->Load();
    }
};

} // namespace

// Each case expects four texts: date and time, name, probe name with number, and slider. Numbers
// are padded to five places, e.g. 1201 becomes "01201" and -5 becomes "-0005", while 123456 stays
// whole. Stamp 0 gives 01.01.2000, and all bits set gives fields beyond their ranges.
TEST(FlawRecord, SummaryTextsOfEveryEdge) {
    struct TCase {
        const char* What;
        TRecordLayout Layout;
        std::vector<std::string> Texts;
    } cases[] = {
        {"zero stamp", {Header(0, 0, 0), Z(""), Z("")}, {"01.01.2000 00:00:00", "", ", 00000", "00000"}},
        {"every stamp bit set, no range check",
         {Header(0xFFFFFFFF, 1, 2), Z("N"), Z("P")},
         {"32.16.2063 31:63:63", "N", "P, 00001", "00002"}},
        {"an ordinary moment",
         {Header(TPackedDateTime::Pack(2010, 3, 15, 10, 41, 12).Value, 1201, 7), Z("Panel 4"), Z("IP-12")},
         {"15.03.2010 10:41:12", "Panel 4", "IP-12, 01201", "00007"}},
        {"8-byte header: probe and slider read as zero",
         {Header(0, 99, 99, 8), Z("N"), Z("ABC")},
         {"01.01.2000 00:00:00", "N", "ABC, 00000", "00000"}},
        {"probe number of six digits printed whole",
         {Header(0, 123456, 0), Z(""), Z("ABC")},
         {"01.01.2000 00:00:00", "", "ABC, 123456", "00000"}},
        {"no probe name item",
         {Header(0, 12, 0), Z("N"), std::nullopt},
         {"01.01.2000 00:00:00", "N", ", 00012", "00000"}},
        {"name of only its NUL",
         {Header(0, 0, 0), std::string(1, '\0'), Z("P")},
         {"01.01.2000 00:00:00", "", "P, 00000", "00000"}},
        {"name cut at a NUL inside",
         {Header(0, 0, 0), Z(std::string("AB\0CD", 5)), Z("P")},
         {"01.01.2000 00:00:00", "AB", "P, 00000", "00000"}},
        {"empty name item",
         {Header(0, 0, 0), std::string(), Z("P")},
         {"01.01.2000 00:00:00", "", "P, 00000", "00000"}},
        {"negative slider keeps its sign in five places",
         {Header(0, 0, -5), Z(""), Z("")},
         {"01.01.2000 00:00:00", "", ", 00000", "-0005"}},
        {"no header item at all",
         {std::nullopt, Z("N"), Z("P")},
         {"01.01.2000 00:00:00", "N", "P, 00000", "00000"}},
        {"compressed probe name, Windows-1251 bytes kept",
         {Header(0, 3, 4), Z("\xCB\xEE\xED\xE6\xE5\xF0\xEE\xED"), Z("\xC8\xCF-12"), true},
         {"01.01.2000 00:00:00", "\xCB\xEE\xED\xE6\xE5\xF0\xEE\xED", "\xC8\xCF-12, 00003", "00004"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh fixture per case keeps each record at index 0.
        TFixture f({c.Layout});
        std::vector<std::string> texts;
        DecodeFlawRecord(*f.Store, 0, texts);
        EXPECT_EQ(texts, c.Texts);
    }
}

// The decoder does not clear the list: one entry already there plus four gives five, and the name
// moves to index 2.
TEST(FlawRecord, DecoderAppendsToWhatTheListHolds) {
    TFixture f({{Header(0, 1, 2), Z("A"), Z("B")}});
    std::vector<std::string> texts = {"kept"};
    DecodeFlawRecord(*f.Store, 0, texts);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "kept");
    EXPECT_EQ(texts[2], "A");
}

// The serial is padded to five digits (42 becomes 00042), but a longer one is kept whole.
TEST(FlawRecord, RecordKeyJoinsSerialDateTimeAndName) {
    EXPECT_EQ(MakeRecordKey(42, "15.03.2010 10:41:12", "Panel 4"), "00042_15.03.2010 10:41:12_Panel 4");
    EXPECT_EQ(MakeRecordKey(1234567, "d", "n"), "1234567_d_n");
}

TEST(FlawRecord, GeometryAndImageComeOnlyFromTheirOwnRecord) {
    // Read as three 16-bit values: width 48, height 32, step 2.
    std::vector<uint8_t> geometry = {48, 0, 32, 0, 2, 0};
    std::vector<uint8_t> cells(48 * 32);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint8_t(i % 3);
    TRecordLayout withScan{Header(0, 1, 1), Z("A"), Z("P")};
    withScan.Geometry = geometry;
    withScan.Image = cells;
    withScan.CompressImage = true;
    TRecordLayout bare{Header(0, 1, 1), Z("B"), Z("P")};
    TRecordLayout negative{Header(0, 1, 1), Z("C"), Z("P")};
    // 0xFFFF reads as a width of -1 and 3 as the height; with no third value Step stays zero.
    negative.Geometry = std::vector<uint8_t>{0xFF, 0xFF, 3, 0}; // short item: Step stays zero
    TFixture f({withScan, bare, negative});

    TFlawRecord a = ReadFlawRecord(*f.Store, 0);
    EXPECT_EQ(a.Geometry.Width, 48);
    EXPECT_EQ(a.Geometry.Height, 32);
    EXPECT_EQ(a.Geometry.Step, 2);
    EXPECT_EQ(a.Image, cells);
    // The bare record sits between the two with geometry and must show zeros and no image, so
    // nothing carries over from its neighbours.
    TFlawRecord b = ReadFlawRecord(*f.Store, 1);
    EXPECT_EQ(b.Geometry.Width, 0);
    EXPECT_EQ(b.Geometry.Height, 0);
    EXPECT_EQ(b.Geometry.Step, 0);
    EXPECT_TRUE(b.Image.empty());
    TFlawRecord c = ReadFlawRecord(*f.Store, 2);
    EXPECT_EQ(c.Geometry.Width, -1);
    EXPECT_EQ(c.Geometry.Height, 3);
    EXPECT_EQ(c.Geometry.Step, 0);
}

TEST(FlawRecord, DamagedRecordIsRefused) {
    TFixture f({{Header(0, 1, 1), Z("A"), Z("P")}});
    // The name item's Length now runs past its record.
    PutU32(f.Memory.Bytes.data() + 8 + 24, 400);
    std::vector<std::string> texts;
    // A return without an exception fails the test; the refusal must be a TKestaError with the id
    // IDS_CorruptChain.
    try {
        DecodeFlawRecord(*f.Store, 0, texts);
        FAIL() << "decoded a damaged record";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_CorruptChain");
    }
}
