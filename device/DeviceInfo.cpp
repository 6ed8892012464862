/*
 * Converts the 82-byte identity record to and from its fields at fixed little-endian offsets. The
 * 28 bytes from 0x36 to 0x52 are copied through untouched. Also derives where the system record
 * starts in memory 0, and checks whether a record's memory sizes can be used.
 */
#include "DeviceInfo.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

TDeviceInfo TDeviceInfo::FromBytes(const uint8_t* p) {
    TDeviceInfo d;
    d.Reserved0 = GetU32(p + 0x00);
    d.LoaderDataAddr = GetU32(p + 0x04);
    d.Flags = GetU16(p + 0x08);
    d.SerialNo = GetU32(p + 0x0A);
    d.MadeAt = TPackedDateTime(GetU32(p + 0x0E));
    d.VersionA = GetU32(p + 0x12);
    d.PageSize = {GetU32(p + 0x16), GetU32(p + 0x1A)};
    d.FPGAVersion = GetU32(p + 0x1E);
    d.LoaderAddr = GetU32(p + 0x22);
    d.FlashSize = {GetU32(p + 0x26), GetU32(p + 0x2A)};
    d.Reserved2E = GetU32(p + 0x2E);
    d.VersionB = GetU32(p + 0x32);
    std::memcpy(d.Reserved36.data(), p + 0x36, d.Reserved36.size());
    return d;
}

TDeviceInfo TDeviceInfo::FromBytes(const TByteVec& bytes) {
    std::array<uint8_t, Size> raw{};
    // Bytes past the end of a short answer stay zero; bytes beyond 82 are ignored.
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), Size), raw.begin());
    return FromBytes(raw.data());
}

std::array<uint8_t, TDeviceInfo::Size> TDeviceInfo::Bytes() const {
    std::array<uint8_t, Size> b{};
    uint8_t* p = b.data();
    PutU32(p + 0x00, Reserved0);
    PutU32(p + 0x04, LoaderDataAddr);
    PutU16(p + 0x08, Flags);
    PutU32(p + 0x0A, SerialNo);
    PutU32(p + 0x0E, MadeAt.Value);
    PutU32(p + 0x12, VersionA);
    PutU32(p + 0x16, PageSize[0]);
    PutU32(p + 0x1A, PageSize[1]);
    PutU32(p + 0x1E, FPGAVersion);
    PutU32(p + 0x22, LoaderAddr);
    PutU32(p + 0x26, FlashSize[0]);
    PutU32(p + 0x2A, FlashSize[1]);
    PutU32(p + 0x2E, Reserved2E);
    PutU32(p + 0x32, VersionB);
    std::memcpy(p + 0x36, Reserved36.data(), Reserved36.size());
    return b;
}

uint32_t SystemRecordAddress(uint32_t pageSize0) {
    if (pageSize0 == 0)
        return TDeviceInfo::Size;
    // Rounds 82 up to a page boundary: with a page size of 64, (82 + 63) / 64 * 64 = 128; with
    // 256, the result is 256.
    return (TDeviceInfo::Size + pageSize0 - 1) / pageSize0 * pageSize0;
}

bool GeometryPlausible(const TDeviceInfo& info) {
    for (size_t m = 0; m < 2; ++m) {
        uint32_t page = info.PageSize[m], flash = info.FlashSize[m];
        // A power of two has a single bit set, so page & (page - 1) clears it to zero. For
        // example, 512 passes and 768 (0x300) fails.
        bool powerOfTwo = page != 0 && (page & (page - 1)) == 0;
        if (!powerOfTwo || page < 16 || page > 0x10000 || flash < page || flash > 0x7FFFFFFF ||
            flash % page != 0)
            return false;
    }
    return true;
}
