/*
 * Checks the 12-byte command header and the 82-byte device record against byte layouts written out
 * by hand, in both directions. It also covers how the record's identity is shown, the factory
 * edits that change the record, and which page and flash sizes count as a plausible detector
 * geometry.
 */
#include "CmdHeader.h"
#include "DeviceInfo.h"
#include "Identity.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The header holds four little-endian fields in order: two 16-bit fields (Cmd, MemID) and two
// 32-bit fields (Addr, Len). Len is signed, so -1 is written as FF FF FF FF, and 82 as 0x52.
TEST(CmdHeader, BytesAreLittleEndianInFieldOrder) {
    struct Case {
        TCmdHeader Header;
        std::array<uint8_t, 12> Bytes;
    };
    const Case cases[] = {
        {TCmdHeader(12, 0, 0, 82), {0x0C, 0, 0, 0, 0, 0, 0, 0, 0x52, 0, 0, 0}},
        {TCmdHeader(11, 2, 33, 8), {0x0B, 0, 0x02, 0, 0x21, 0, 0, 0, 0x08, 0, 0, 0}},
        {TCmdHeader(0, 1, 0x12345678, -1), {0, 0, 1, 0, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Header.Bytes(), c.Bytes);
        TCmdHeader back = TCmdHeader::FromBytes(c.Bytes.data());
        EXPECT_EQ(back.Cmd, c.Header.Cmd);
        EXPECT_EQ(back.MemID, c.Header.MemID);
        EXPECT_EQ(back.Addr, c.Header.Addr);
        EXPECT_EQ(back.Len, c.Header.Len);
    }
}

// A record as the device answers it, every field a distinct value at its offset.
const std::array<uint8_t, 82> Fixture = {
    0xFF, 0xFF, 0xFF, 0xFF, // 0x00 Reserved0
    0x30, 0x01, 0x00, 0x00, // 0x04 LoaderDataAddr 0x130
    0x12, 0x00,             // 0x08 Flags
    0x2A, 0x00, 0x00, 0x00, // 0x0A SerialNo 42
    0x00, 0x00, 0x50, 0x21, // 0x0E MadeAt 0x21500000
    0x71, 0x00, 0x00, 0x00, // 0x12 VersionA 113
    0x00, 0x01, 0x00, 0x00, // 0x16 PageSize[0] 256
    0x10, 0x02, 0x00, 0x00, // 0x1A PageSize[1] 528
    0x66, 0x00, 0x00, 0x00, // 0x1E FPGAVersion 102
    0x00, 0x00, 0x01, 0x00, // 0x22 LoaderAddr 0x10000
    0x00, 0x00, 0x10, 0x00, // 0x26 FlashSize[0] 1 MiB
    0x00, 0x00, 0x80, 0x00, // 0x2A FlashSize[1] 8 MiB
    0xAA, 0xBB, 0xCC, 0xDD, // 0x2E Reserved2E
    0xE8, 0x03, 0x00, 0x00, // 0x32 VersionB 1000
    1,    2,    3,    4,    5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
    15,   16,   17,   18,   19, 20, 21, 22, 23, 24, 25, 26, 27, 28, // 0x36 Reserved36
};

// Every field is read from its own offset. Bytes() must reproduce all 82 bytes, including the
// reserved areas, so that writing back a record that was read changes nothing.
TEST(DeviceInfo, FieldsAtTheirOffsetsAndBackUnchanged) {
    TDeviceInfo d = TDeviceInfo::FromBytes(Fixture.data());
    EXPECT_EQ(d.LoaderDataAddr, 0x130u);
    EXPECT_EQ(d.Flags, 0x12);
    EXPECT_EQ(d.SerialNo, 42u);
    EXPECT_EQ(d.MadeAt.Value, 0x21500000u);
    EXPECT_EQ(d.VersionA, 113u);
    EXPECT_EQ(d.PageSize[0], 256u);
    EXPECT_EQ(d.PageSize[1], 528u);
    EXPECT_EQ(d.FPGAVersion, 102u);
    EXPECT_EQ(d.LoaderAddr, 0x10000u);
    EXPECT_EQ(d.FlashSize[0], 1u << 20);
    EXPECT_EQ(d.FlashSize[1], 8u << 20);
    EXPECT_EQ(d.VersionB, 1000u);
    EXPECT_EQ(d.Bytes(), Fixture);
}

// Loader and FPGA versions are shown in hundredths, so 113 reads as "1.13" and 102 as "1.02". The
// hardware version passes through only up to 999, and both 1000 and 0xFFFFFFFF give 0.
TEST(DeviceInfo, IdentityAsTheWindowShowsIt) {
    TDeviceInfo d = TDeviceInfo::FromBytes(Fixture.data());
    TDeviceIdentity id = DescribeIdentity(d);
    EXPECT_EQ(id.Serial, "00042");
    EXPECT_EQ(id.ManufactureDate, "09.06.2008");
    EXPECT_EQ(d.MadeAt.Text(), "09.06.2008 00:00:00");
    EXPECT_EQ(id.LoaderVersion, "1.13");
    EXPECT_EQ(id.FPGAVersion, "1.02");
    EXPECT_EQ(id.HardwareVersion, 0u) << "values above 999 show as 0";
    d.VersionB = 999;
    EXPECT_EQ(DescribeIdentity(d).HardwareVersion, 999u);
    d.VersionB = 0xFFFFFFFF;
    EXPECT_EQ(DescribeIdentity(d).HardwareVersion, 0u);
}

// Fourteen bytes reach just past SerialNo at 0x0A..0x0D. The missing fields come back as zero
// rather than as an error.
TEST(DeviceInfo, ShortAnswerReadsAsZeros) {
    TByteVec part(Fixture.begin(), Fixture.begin() + 14);
    TDeviceInfo d = TDeviceInfo::FromBytes(part);
    EXPECT_EQ(d.SerialNo, 42u);
    EXPECT_EQ(d.MadeAt.Value, 0u);
    EXPECT_EQ(d.FlashSize[1], 0u);
}

// Out-of-range date parts are cut to their bit widths. Day 0 minus one masks to 31 in 5 bits,
// which Day() shows as 32; month 16 masks to 0 in 4 bits, and year offset 64 masks to 0 in 6 bits.
// Setting the hardware version must leave the loader version in VersionA untouched.
TEST(Identity, FactoryEditsPackTheDateAndCutEachField) {
    TDeviceInfo d = TDeviceInfo::FromBytes(Fixture.data());
    // 0x0001F7BF lies wholly below bit 17, so only the time fields are set, and the date setter
    // must clear them.
    d.MadeAt = TPackedDateTime(0x0001F7BF); // time bits set: they are cleared
    SetManufactureDate(d, 9, 6, 2008);
    EXPECT_EQ(d.MadeAt.Value, 0x21500000u);
    SetManufactureDate(d, 0, 17, 2064); // day 0 -> 31 stored, month 17 -> 0, year 2064 -> 0
    EXPECT_EQ(d.MadeAt.Day(), 32);
    EXPECT_EQ(d.MadeAt.Month(), 1);
    EXPECT_EQ(d.MadeAt.Year(), 2000);
    SetSerialNumber(d, 123);
    EXPECT_EQ(DescribeIdentity(d).Serial, "00123");
    uint32_t loader = d.VersionA;
    SetHardwareVersion(d, 105);
    EXPECT_EQ(d.VersionB, 105u);
    EXPECT_EQ(d.VersionA, loader);
    // The three cases agree with rounding the 82-byte record up to whole pages: 82 fits in one
    // page of 256, needs two pages of 64 (128), and needs 41 pages of 2 (82).
    EXPECT_EQ(SystemRecordAddress(256), 256u);
    EXPECT_EQ(SystemRecordAddress(64), 128u);
    EXPECT_EQ(SystemRecordAddress(2), 82u);
}

} // namespace

// The geometry a detector can have; a record cut off in its write (test pattern words in the
// size fields, a bit left set by a failed write) has none.
TEST(DeviceInfo, GeometryIsPlausibleOnlyInPowersOfTwoAndWholePages) {
    const struct {
        const char* What;
        uint32_t Page0, Page1, Flash0, Flash1;
        bool Plausible;
    } cases[] = {
        {"the simulator's", 256, 256, 1u << 20, 1u << 22, true},
        {"smallest pages, one page each", 16, 16, 16, 16, true},
        {"largest pages", 0x10000, 0x10000, 0x10000, 0x7FFF0000, true},
        {"page size 0", 0, 256, 1u << 20, 1u << 22, false},
        {"page size 8", 8, 256, 1u << 20, 1u << 22, false},
        {"page above 64 kB", 256, 0x20000, 1u << 20, 1u << 22, false},
        {"page not a power of two", 257, 256, 1u << 20, 1u << 22, false},
        {"test pattern words", 0x000C000B, 256, 1u << 20, 1u << 22, false},
        {"flash one byte over whole pages", 256, 256, 8388609, 1u << 22, false},
        {"flash below one page", 256, 256, 128, 1u << 22, false},
        {"flash of 2 GB", 256, 256, 1u << 20, 0x80000000u, false},
        {"erased record", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    // SCOPED_TRACE names the failing case. Each record is default-constructed with only its two
    // page sizes and two flash sizes set, so nothing but geometry decides the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDeviceInfo info;
        info.PageSize = {c.Page0, c.Page1};
        info.FlashSize = {c.Flash0, c.Flash1};
        EXPECT_EQ(GeometryPlausible(info), c.Plausible);
    }
}
