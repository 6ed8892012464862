/*
 * Converts the 22-byte archive header to and from bytes at fixed offsets; FromBytes and Bytes use
 * the same offsets, so a round trip keeps every field, the reserved bytes included.
 */
#include "ArchiveHeader.h"

#include "LittleEndian.h"

#include <algorithm>

TArchiveHeader TArchiveHeader::FromBytes(const uint8_t* p) {
    TArchiveHeader h;
    h.Kind = GetU16(p);
    h.ProgramId = GetU16(p + 2);
    h.Version = GetU16(p + 4);
    h.ArchiveNumber = GetU32(p + 6);
    std::copy_n(p + 10, h.Reserved.size(), h.Reserved.begin());
    return h;
}

std::array<uint8_t, TArchiveHeader::ByteSize> TArchiveHeader::Bytes() const {
    std::array<uint8_t, ByteSize> b{};
    PutU16(&b[0], Kind);
    PutU16(&b[2], ProgramId);
    PutU16(&b[4], Version);
    PutU32(&b[6], ArchiveNumber);
    std::copy(Reserved.begin(), Reserved.end(), b.begin() + 10);
    return b;
}
