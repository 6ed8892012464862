#pragma once
// The detector's identity as people read it, and the factory's edits of it. VersionA is the
// loader's version; VersionB holds the hardware version, written and shown in the same field so a
// written number comes back where it was typed and the loader version stays the loader's.
#include "DeviceInfo.h"

#include <string>

struct TDeviceIdentity {
    std::string Serial;          // "00042"
    std::string ManufactureDate; // "09.06.2008"
    std::string LoaderVersion;   // "1.13"
    std::string FPGAVersion;     // "1.02"
    uint32_t HardwareVersion = 0;
};

TDeviceIdentity DescribeIdentity(const TDeviceInfo& info);

// What the factory may write: values outside would be cut to their bit fields and read back as
// another date, or not be shown at all.
struct TIdentityLimits {
    static constexpr int64_t MaxSerial = 0xFFFFFFFF;
    static constexpr int MinDay = 1, MaxDay = 31;
    static constexpr int MinMonth = 1, MaxMonth = 12;
    static constexpr int MinYear = 2000, MaxYear = 2063;
    static constexpr int MaxHardwareVersion = 999;
};

void SetSerialNumber(TDeviceInfo& info, uint32_t serial);
// Date bits replaced (each cut to its field width), time bits cleared.
void SetManufactureDate(TDeviceInfo& info, int day, int month, int year);
void SetHardwareVersion(TDeviceInfo& info, uint32_t version);
