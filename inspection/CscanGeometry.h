#pragma once
// Item 1 of an inspection record, 6 bytes: Width i16 (cells across), Height i16 (cells down),
// Step i16 (cell pitch in millimetres).
#include <cstdint>

struct TCscanGeometry {
    static constexpr int ByteSize = 6;

    int16_t Width = 0;
    int16_t Height = 0;
    int16_t Step = 0;

    static TCscanGeometry FromBytes(const uint8_t* p);
};
