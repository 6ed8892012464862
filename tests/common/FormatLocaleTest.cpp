// Figures keep their decimal point on a desktop whose locale writes a decimal comma.
#include "Format.h"
#include "PackedDateTime.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>

namespace {

class FormatUnderCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Locale.Enter())
            GTEST_SKIP() << "no locale with a decimal comma can be made here";
        char probe[8];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the C library must be writing commas for this test to mean anything";
    }
    void TearDown() override { Locale.Leave(); }

    TCommaLocale Locale;
};

// The C locale's "%.*f" of value, the format these figures always had, without going through printf.
std::string Fixed(double value, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

} // namespace

TEST_F(FormatUnderCommaLocale, VersionsAndSizesKeepTheDecimalPoint) {
    struct TCase {
        std::string Got;
        const char* Want;
    } cases[] = {
        {FormatVersion(113), "1.13"},
        {FormatVersion(5), "0.05"},
        {FormatVersion(0), "0.00"},
        {FormatVersion(-5), "-0.05"},
        {FormatVersion(65535), "655.35"},
        {FormatVersion(INT64_MIN), "-92233720368547758.08"},
        {FormatKB(12800), "12.5"},
        {FormatKB(12800, " kB"), "12.5 kB"},
        {FormatKB(0), "0.0"},
        {FormatKB(1023), "1.0"},
        {FormatKB(8388608), "8192.0"},
        // Exact ties round to even, as "%.1f" did: 0.25 -> 0.2, 0.75 -> 0.8; carries reach the units.
        {FormatKB(256), "0.2"},
        {FormatKB(768), "0.8"},
        {FormatKB(1024 * 9 + 972), "9.9"},
        {FormatKB(1024 * 9 + 1023), "10.0"},
        {FormatKB(-12800), "-12.5"},
        {FormatKB(-1), "-0.0"},
        {FormatKB(INT64_MAX), "9007199254740992.0"},
        {TPackedDateTime(0x21500000).Text(), "09.06.2008 00:00:00"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Got, c.Want);
}

TEST_F(FormatUnderCommaLocale, SizesMatchTheFormerPrintfRoundingEverywhere) {
    // Every remainder of 1024, over a few whole kilobytes, against the exact decimal rounding.
    for (int64_t bytes = 0; bytes < 4 * 1024; ++bytes) {
        ASSERT_EQ(FormatKB(bytes), Fixed(double(bytes) / 1024, 1)) << bytes;
        ASSERT_EQ(FormatKB(-bytes), Fixed(double(-bytes) / 1024, 1)) << bytes;
    }
    for (int64_t version = 0; version < 100000; version += 7)
        ASSERT_EQ(FormatVersion(version), Fixed(double(version) * 0.01, 2)) << version;
}
