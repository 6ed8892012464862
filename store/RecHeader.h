#pragma once
// The 8-byte header shared by records and by the items inside them: Length u32 (header
// included), Id i16, Flags u16.
#include "ByteVec.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t EndMark = 0xFFFFFFFF;

constexpr uint16_t FlagLive = 0x0001;
constexpr uint16_t FlagCompressed = 0x0002;
// Every header the workstation writes carries bit 2 as well.
constexpr uint16_t FlagsPlain = 0x0005;
constexpr uint16_t FlagsCompressed = 0x0007;

struct TRecHeader {
    static constexpr int ByteSize = 8;

    uint32_t Length = 0;
    int16_t Id = 0;
    uint16_t Flags = 0;

    bool Live() const { return Flags & FlagLive; }
    bool Compressed() const { return Flags & FlagCompressed; }

    static TRecHeader FromBytes(const uint8_t* p);
    void ToBytes(uint8_t* p) const;
    // Appends the 8 bytes to v.
    void AppendTo(TByteVec& v) const;
};
