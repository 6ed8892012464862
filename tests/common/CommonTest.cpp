/*
 * Checks the packed date/time word in both directions, the way sizes, versions and serial numbers
 * are formatted for display, and conversion of Russian text between UTF-8 and CP1251, one byte per
 * character.
 */
#include "Cp1251.h"
#include "Format.h"
#include "PackedDateTime.h"

#include <gtest/gtest.h>

namespace {

// The fourth case gives the bit layout from high to low: year minus 2000, month minus 1, day minus
// 1, hour, minute and second. All-ones unpacks to 32.16.2063 31:63:63, which shows that
// out-of-range fields are printed as stored.
TEST(PackedDateTime, UnpacksWithoutRangeChecks) {
    struct Case {
        uint32_t Value;
        const char* Text;
    };
    const Case cases[] = {
        {0x21500000, "09.06.2008 00:00:00"},
        {0, "01.01.2000 00:00:00"},
        {0xFFFFFFFF, "32.16.2063 31:63:63"},
        // 2026-12-12 15:39:31
        {(26u << 26) | (11u << 22) | (11u << 17) | (15u << 12) | (39u << 6) | 31u, "12.12.2026 15:39:31"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPackedDateTime(c.Value).Text(), c.Text);
    EXPECT_EQ(TPackedDateTime::Pack(2026, 12, 12, 15, 39, 31).Text(), "12.12.2026 15:39:31");
    // For Pack(2008, 6, 9): 8<<26 = 0x20000000, 5<<22 = 0x01400000 and 8<<17 = 0x00100000, which
    // sum to 0x21500000.
    EXPECT_EQ(TPackedDateTime::Pack(2008, 6, 9).Value, 0x21500000u);
}

TEST(Format, NumbersAsTheWindowShowsThem) {
    // Bytes are divided by 1024 and shown with one decimal, with the unit appended directly. For
    // example 1000/1024 ≈ 0.977 rounds to "1.0".
    EXPECT_EQ(FormatKB(12800, "kB"), "12.5kB");
    EXPECT_EQ(FormatKB(1536), "1.5");
    EXPECT_EQ(FormatKB(1000), "1.0");
    EXPECT_EQ(FormatKB(0), "0.0");
    EXPECT_EQ(FormatVersion(113), "1.13");
    EXPECT_EQ(FormatVersion(100), "1.00");
    EXPECT_EQ(FormatVersion(5), "0.05");
    // Serial numbers are zero-padded to five digits, and longer ones are printed in full.
    EXPECT_EQ(FormatSerial(42), "00042");
    EXPECT_EQ(FormatSerial(1234567), "1234567");
}

TEST(Cp1251, RoundTripsRussianText) {
    const std::string utf8 = "Дефектоскоп ВД-70 №2 ёЁ";
    std::string bytes = EncodeCp1251(utf8);
    // The sample text has 23 characters, so 23 bytes shows one byte per character. Index 18 is the
    // № sign that follows "Дефектоскоп ВД-70 ".
    EXPECT_EQ(bytes.size(), 23u);
    EXPECT_EQ(uint8_t(bytes[0]), 0xC4);  // Д
    EXPECT_EQ(uint8_t(bytes[18]), 0xB9); // №
    EXPECT_EQ(DecodeCp1251(bytes), utf8);
    // Each character with no CP1251 byte becomes a single '?'.
    EXPECT_EQ(EncodeCp1251("日本"), "??");
    // Byte 0x98 has no character in CP1251, so it decodes to U+FFFD, the Unicode replacement
    // character, whose UTF-8 is EF BF BD.
    EXPECT_EQ(DecodeCp1251("\x98"), "\xEF\xBF\xBD");
}

} // namespace
