#pragma once
// Item 0 of every record begins with these 22 bytes; archive and FPGA image records hold exactly
// them. Kind u16, ProgramId u16, Version u16, ArchiveNumber u32, 12 reserved bytes.
#include <array>
#include <cstdint>

enum TRecordKind : uint16_t { KindArchive = 1, KindFpgaImage = 2, KindProgram = 3 };

struct TArchiveHeader {
    static constexpr int ByteSize = 22;

    uint16_t Kind = 0;
    uint16_t ProgramId = 0;
    uint16_t Version = 0;
    uint32_t ArchiveNumber = 0;
    std::array<uint8_t, 12> Reserved{};

    // p holds at least ByteSize bytes.
    static TArchiveHeader FromBytes(const uint8_t* p);
    std::array<uint8_t, ByteSize> Bytes() const;
};
