/*
 * Reads and writes the 34-byte program header as little-endian fields at fixed offsets. FromBytes
 * and Bytes use the same offsets, and together the fields cover all 34 bytes. The reserved bytes
 * are copied as raw bytes rather than decoded.
 */
#include "ProgramHeader.h"

#include "LittleEndian.h"

#include <algorithm>

TProgramHeader TProgramHeader::FromBytes(const uint8_t* p) {
    TProgramHeader h;
    h.Kind = GetU16(p);
    h.ProgramId = GetU16(p + 2);
    h.Version = GetU16(p + 4);
    h.Size = GetU32(p + SizeOffset);
    // Reserved1 fills offsets 10 to 21, between Size at 6 to 9 and LoadTime at 22.
    std::copy_n(p + 10, h.Reserved1.size(), h.Reserved1.begin());
    h.LoadTime = TPackedDateTime(GetU32(p + LoadTimeOffset));
    h.CreateTime = TPackedDateTime(GetU32(p + 26));
    std::copy_n(p + 30, h.Reserved2.size(), h.Reserved2.begin());
    h.ArchiveCount = GetU16(p + 32);
    return h;
}

std::array<uint8_t, TProgramHeader::ByteSize> TProgramHeader::Bytes() const {
    std::array<uint8_t, ByteSize> b{};
    PutU16(&b[0], Kind);
    PutU16(&b[2], ProgramId);
    PutU16(&b[4], Version);
    PutU32(&b[SizeOffset], Size);
    std::copy(Reserved1.begin(), Reserved1.end(), b.begin() + 10);
    PutU32(&b[LoadTimeOffset], LoadTime.Value);
    PutU32(&b[26], CreateTime.Value);
    std::copy(Reserved2.begin(), Reserved2.end(), b.begin() + 30);
    PutU16(&b[32], ArchiveCount);
    return b;
}
