/*
 * Decodes item 0's fields at offsets 0, 8 and 12; bytes 4 to 7 are skipped.
 */
#include "FlawHeader.h"

#include "LittleEndian.h"

TInspectionHeader TInspectionHeader::FromBytes(const uint8_t* p) {
    TInspectionHeader h;
    h.Stamp = TPackedDateTime(GetU32(p));
    h.ProbeNumber = GetI32(p + 8);
    h.SliderNumber = GetI32(p + 12);
    return h;
}
