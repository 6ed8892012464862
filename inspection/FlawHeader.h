#pragma once
// Item 0 of an inspection record, 16 bytes: Stamp u32 (packed date-time), 4 bytes the workstation
// does not interpret, ProbeNumber i32, SliderNumber i32.
#include "PackedDateTime.h"

#include <cstdint>

struct TInspectionHeader {
    static constexpr int ByteSize = 16;

    TPackedDateTime Stamp;
    int32_t ProbeNumber = 0;
    int32_t SliderNumber = 0;

    // p holds ByteSize bytes; bytes an item did not supply are zero.
    static TInspectionHeader FromBytes(const uint8_t* p);
};
