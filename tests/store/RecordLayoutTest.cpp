// Byte layouts of headers and of the archive records a package gets.
#include "AlignToPage.h"
#include "ArchiveHeader.h"
#include "ArchiveRecords.h"
#include "Error.h"
#include "ProgramHeader.h"
#include "RecHeader.h"

#include <gtest/gtest.h>

TEST(RecordLayout, HeadersReadAndWriteFieldsAtTheirOffsets) {
    const uint8_t rec[8] = {0x34, 0x12, 0x00, 0x00, 0xFE, 0xFF, 0x07, 0x00};
    TRecHeader h = TRecHeader::FromBytes(rec);
    EXPECT_EQ(h.Length, 0x1234u);
    // Id 0xFFFE reads as a signed -2.
    EXPECT_EQ(h.Id, -2);
    EXPECT_TRUE(h.Live());
    // Flags 7 sets both the live and the compressed bits.
    EXPECT_TRUE(h.Compressed());
    uint8_t back[8];
    h.ToBytes(back);
    EXPECT_EQ(0, memcmp(back, rec, 8));

    // Size is a 32-bit field at 6, and bytes 10..21 are reserved. LoadTime sits at 22, CreateTime
    // at 26, two more reserved bytes at 30, and ArchiveCount at 32.
    const uint8_t prog[34] = {3,    0,    32,   0,    105,  0,    0x00, 0x10, 0,  0,  1,    2,
                              3,    4,    5,    6,    7,    8,    9,    10,   11, 12, 0x11, 0x22,
                              0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xAA, 0xBB, 2,  0};
    TProgramHeader p = TProgramHeader::FromBytes(prog);
    EXPECT_EQ(p.Kind, 3);
    EXPECT_EQ(p.ProgramId, 32);
    EXPECT_EQ(p.Version, 105);
    EXPECT_EQ(p.Size, 0x1000u);
    EXPECT_EQ(p.LoadTime.Value, 0x44332211u);
    EXPECT_EQ(p.CreateTime.Value, 0x88776655u);
    EXPECT_EQ(p.ArchiveCount, 2);
    auto pb = p.Bytes();
    EXPECT_EQ(0, memcmp(pb.data(), prog, 34)) << "reserved bytes are carried through";

    // ArchiveNumber is a 32-bit field at 6, followed by 12 reserved bytes.
    const uint8_t arc[22] = {1, 0, 33, 0, 200, 0, 7, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    TArchiveHeader a = TArchiveHeader::FromBytes(arc);
    EXPECT_EQ(a.Kind, KindArchive);
    EXPECT_EQ(a.ProgramId, 33);
    EXPECT_EQ(a.Version, 200);
    EXPECT_EQ(a.ArchiveNumber, 7u);
    auto ab = a.Bytes();
    EXPECT_EQ(0, memcmp(ab.data(), arc, 22));
}

TEST(RecordLayout, AlignToPageRoundsUpToWholePages) {
    struct {
        int64_t value, page, aligned;
    } cases[] = {{0, 256, 0}, {1, 256, 256}, {256, 256, 256}, {1056, 256, 1280}, {82, 512, 512}, {77, 0, 77}};
    for (auto c : cases)
        EXPECT_EQ(AlignToPage(c.value, c.page), c.aligned) << c.value << " on " << c.page;
}

TEST(RecordLayout, ArchiveRecordMatchesTheDeviceLayout) {
    TArcLenInfo info(1);
    info.Numbers[0] = 2;
    info.Sizes[0] = 100;
    info.Kinds[0] = 0x1FF; // only the low byte is stored
    std::vector<TArcStream> out;
    // Arguments are program id 33, version 0x0102, and a page of 256.
    BuildArchiveRecords(33, 0x0102, info, 256, out);
    ASSERT_EQ(out.size(), 1u);
    // clang-format off
    const TStreamVec expected = {
        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, // record: Length 256, Id 0, Flags 5
        0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, // item 0: Length 30
        0x01, 0x00, 0x21, 0x00, 0x02, 0x01,             // Kind 1, ProgramId 33, Version 0x102
        0x02, 0x00, 0x00, 0x00,                         // ArchiveNumber 2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // reserved, 12 bytes
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x0A, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x05, 0x00, // item 10: Length 10
        0x00, 0xFF,                                     // discard mark 0, kind 0xFF
        0xD0, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00, // item 1: Length 256 - 48
        0xFF, 0xFF, 0xFF, 0xFF,                         // end mark of the empty area
    };
    // clang-format on
    EXPECT_EQ(out[0].Bytes, expected);
}

TEST(RecordLayout, ArchiveRecordLengthsFollowTheArchiveSize) {
    TArcLenInfo info(3);
    info.Sizes = {1000, 0, 200};
    info.Numbers = {1, 2, 3};
    std::vector<TArcStream> out;
    BuildArchiveRecords(32, 100, info, 256, out);
    ASSERT_EQ(out.size(), 3u);
    // 1000 + 56 = 1056, which AlignToPage rounds to 1280. For 0 and 200, the sums 56 and 256 both
    // fit in one page.
    EXPECT_EQ(out[0].DeclaredLength(), 1280u);
    EXPECT_EQ(out[1].DeclaredLength(), 256u) << "an empty archive still takes a page";
    EXPECT_EQ(out[2].DeclaredLength(), 256u);
    for (const TArcStream& s : out)
        EXPECT_EQ(s.ByteCount(), 60u);
}

TEST(RecordLayout, ArchiveSizesThatCannotBeRecordsAreAnInvalidPackage) {
    // -5 is negative, and INT32_MAX - 20 plus the 56 header bytes would take the record past
    // INT32_MAX.
    for (int32_t size : {-5, INT32_MAX - 20}) {
        TArcLenInfo info(1);
        info.Sizes[0] = size;
        std::vector<TArcStream> out;
        try {
            BuildArchiveRecords(32, 100, info, 256, out);
            ADD_FAILURE() << size << " accepted";
        } catch (const TKestaError& e) {
            EXPECT_EQ(e.Message.Id, "IDS_InvalidPackage");
        }
        // A refused size leaves the output empty, with no partial records.
        EXPECT_TRUE(out.empty());
    }
}
