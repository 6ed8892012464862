/*
 * Packs calendar parts into the device's 32-bit stamp, formats stamps as text and supplies the
 * stamping time. Now takes that time from the process-wide clock source when one is set.
 */
#include "PackedDateTime.h"

#include <cstdio>
#include <ctime>
#include <utility>

TPackedDateTime TPackedDateTime::Pack(int year, int month, int day, int hour, int minute, int second) {
    // Out-of-range parts wrap instead of failing. Year 2064 gives 64 & 0x3F = 0 and reads back as
    // 2000, and day 0 gives all ones in its field and reads back as 32.
    uint32_t v = (uint32_t(second) & 0x3F) | ((uint32_t(minute) & 0x3F) << 6) |
                 ((uint32_t(hour) & 0x1F) << 12) | ((uint32_t(day - 1) & 0x1F) << 17) |
                 ((uint32_t(month - 1) & 0x0F) << 22) | ((uint32_t(year - 2000) & 0x3F) << 26);
    return TPackedDateTime(v);
}

namespace {
TClockSource Source;
} // namespace

TClockSource SetClockSource(TClockSource source) {
    std::swap(Source, source);
    return source;
}

TPackedDateTime TPackedDateTime::Now() {
    if (Source)
        return Source();
    return LocalNow();
}

TPackedDateTime TPackedDateTime::LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return Pack(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
}

std::string TPackedDateTime::Text() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", Day(), Month(), Year(), Hour(), Minute(),
                  Second());
    return buf;
}

std::string TPackedDateTime::DateText() const {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", Day(), Month(), Year());
    return buf;
}
