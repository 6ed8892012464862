/*
 * Converts the 8-byte header to and from little-endian bytes at offsets 0, 4 and 6.
 */
#include "RecHeader.h"

#include "LittleEndian.h"

TRecHeader TRecHeader::FromBytes(const uint8_t* p) {
    TRecHeader h;
    h.Length = GetU32(p);
    h.Id = GetI16(p + 4);
    h.Flags = GetU16(p + 6);
    return h;
}

void TRecHeader::ToBytes(uint8_t* p) const {
    PutU32(p, Length);
    // Id is cast to uint16_t, so a negative Id keeps its bit pattern.
    PutU16(p + 4, uint16_t(Id));
    PutU16(p + 6, Flags);
}

void TRecHeader::AppendTo(TByteVec& v) const {
    size_t at = v.size();
    v.resize(at + ByteSize);
    ToBytes(v.data() + at);
}
