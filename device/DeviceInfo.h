#pragma once
// The 82-byte device information record: the answer to CmdGetDeviceInfo and the block at
// address 0 of the system memory. Read and written field by field; fields the workstation does
// not interpret are kept as raw bytes so a rewrite leaves them as they were.
#include "ByteVec.h"
#include "PackedDateTime.h"

#include <array>
#include <cstdint>

struct TDeviceInfo {
    static constexpr int Size = 82;

    uint32_t Reserved0 = 0xFFFFFFFF;      // 0x00
    uint32_t LoaderDataAddr = 0;          // 0x04: 0 = no system program
    uint16_t Flags = 0x0012;              // 0x08
    uint32_t SerialNo = 0;                // 0x0A
    TPackedDateTime MadeAt;               // 0x0E
    uint32_t VersionA = 0;                // 0x12: loader version, hundredths
    std::array<uint32_t, 2> PageSize{};   // 0x16: memory 0, memory 1
    uint32_t FPGAVersion = 0;             // 0x1E
    uint32_t LoaderAddr = 0;              // 0x22
    std::array<uint32_t, 2> FlashSize{};  // 0x26: memory 0, memory 1
    uint32_t Reserved2E = 0;              // 0x2E
    uint32_t VersionB = 0;                // 0x32: hardware version field
    std::array<uint8_t, 28> Reserved36{}; // 0x36

    static TDeviceInfo FromBytes(const uint8_t* p);
    static TDeviceInfo FromBytes(const TByteVec& bytes); // shorter input reads as zeros
    std::array<uint8_t, Size> Bytes() const;

    bool HasSystemProgram() const { return LoaderDataAddr != 0; }
    // The hardware version as the window shows it: values above 999 read as 0.
    uint32_t ShownHardwareVersion() const { return VersionB > 999 ? 0 : VersionB; }

    bool operator==(const TDeviceInfo&) const = default;
};

// Address of the system program's record in memory 0: the first page boundary not below 82.
uint32_t SystemRecordAddress(uint32_t pageSize0);

// Whether the record's memory geometry can be a detector's: each page size a power of two from
// 16 to 65536, each flash size a whole number of pages (at least one) below 2 GB. A record
// cut off in its write (part test pattern, part new record) fails this, and nothing may then be
// read or written by its sizes.
bool GeometryPlausible(const TDeviceInfo& info);
