/*
 * Packs and unpacks the 12-byte command header little-endian at offsets 0, 2, 4 and 8; Len travels
 * as its unsigned bit pattern.
 */
#include "CmdHeader.h"

#include "LittleEndian.h"

std::array<uint8_t, TCmdHeader::Size> TCmdHeader::Bytes() const {
    std::array<uint8_t, Size> b{};
    PutU16(&b[0], Cmd);
    PutU16(&b[2], MemID);
    PutU32(&b[4], Addr);
    PutU32(&b[8], uint32_t(Len));
    return b;
}

TCmdHeader TCmdHeader::FromBytes(const uint8_t* p) {
    return TCmdHeader(GetU16(p), GetU16(p + 2), GetU32(p + 4), GetI32(p + 8));
}
