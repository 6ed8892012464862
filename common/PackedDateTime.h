#pragma once
// The device's 32-bit time stamp: bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day-1,
// 22-25 month-1, 26-31 year-2000. Unpacking makes no range check.
#include <cstdint>
#include <functional>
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
    // The time the workstation stamps what it writes with: the PC's local time, or what the
    // clock source set below says.
    static TPackedDateTime Now();
    // The PC's local time, packed.
    static TPackedDateTime LocalNow();

    // "dd.mm.yyyy hh:mm:ss"
    std::string Text() const;
    // "dd.mm.yyyy"
    std::string DateText() const;

    bool operator==(const TPackedDateTime&) const = default;
};

// Where TPackedDateTime::Now reads the time; empty: the PC's clock. A recorded session keeps
// the readings and its replay hands them back, so what is stamped with the time goes to the
// detector byte for byte as it did. Process-wide, as the clock itself is.
using TClockSource = std::function<TPackedDateTime()>;
// Returns the source it replaces.
TClockSource SetClockSource(TClockSource source);
