/*
 * Decodes item 1's six bytes as three little-endian i16 values.
 */
#include "CscanGeometry.h"

#include "LittleEndian.h"

TCscanGeometry TCscanGeometry::FromBytes(const uint8_t* p) {
    TCscanGeometry g;
    g.Width = GetI16(p);
    g.Height = GetI16(p + 2);
    g.Step = GetI16(p + 4);
    return g;
}
