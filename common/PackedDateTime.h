#pragma once
// The device's 32-bit time stamp: bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day-1,
// 22-25 month-1, 26-31 year-2000. Unpacking makes no range check.
#include <cstdint>
#include <string>

struct TPackedDateTime {
    uint32_t Value = 0;

    TPackedDateTime() = default;
    explicit TPackedDateTime(uint32_t value) : Value(value) {}

    int Second() const { return int(Value & 0x3F); }
    int Minute() const { return int((Value >> 6) & 0x3F); }
    int Hour() const { return int((Value >> 12) & 0x1F); }
    int Day() const { return int((Value >> 17) & 0x1F) + 1; }
    int Month() const { return int((Value >> 22) & 0x0F) + 1; }
    int Year() const { return int(Value >> 26) + 2000; }

    // Each part is cut to its field width, as the device stores it.
    static TPackedDateTime Pack(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // The PC's local time, packed.
    static TPackedDateTime Now();

    // "dd.mm.yyyy hh:mm:ss"
    std::string Text() const;
    // "dd.mm.yyyy"
    std::string DateText() const;

    bool operator==(const TPackedDateTime&) const = default;
};
