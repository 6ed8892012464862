#pragma once
// Item 0 of a program record, 34 bytes: Kind u16 (3), ProgramId u16, Version u16, Size u32,
// 12 reserved bytes, LoadTime u32, CreateTime u32, 2 reserved bytes, ArchiveCount u16.
// The reserved bytes are carried through unchanged.
#include "PackedDateTime.h"

#include <array>
#include <cstdint>

struct TProgramHeader {
    static constexpr int ByteSize = 34;
    static constexpr int SizeOffset = 6;
    static constexpr int LoadTimeOffset = 22;

    uint16_t Kind = 0;
    uint16_t ProgramId = 0;
    uint16_t Version = 0;
    uint32_t Size = 0;
    std::array<uint8_t, 12> Reserved1{};
    TPackedDateTime LoadTime;
    TPackedDateTime CreateTime;
    std::array<uint8_t, 2> Reserved2{};
    uint16_t ArchiveCount = 0;

    // p holds at least ByteSize bytes.
    static TProgramHeader FromBytes(const uint8_t* p);
    std::array<uint8_t, ByteSize> Bytes() const;
};
