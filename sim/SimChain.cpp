/*
 * Walks a chain of length-prefixed records held in a byte image and finds items inside one record.
 * SimWalkChain follows each record's 32-bit little-endian length from start until it reads a
 * length of 0xFFFFFFFF or finds a bad length, keeping each record's flags and, when item 0 is
 * present, its kind, program, version and archive number. SimFindItem then scans one of those
 * records through its items' own length prefixes.
 */
#include "SimChain.h"

namespace {

// Little-endian; the caller keeps a..a+3 inside m, and nothing here checks it.
uint32_t U32(const std::vector<uint8_t>& m, uint32_t a) {
    return uint32_t(m[a]) | (uint32_t(m[a + 1]) << 8) | (uint32_t(m[a + 2]) << 16) |
           (uint32_t(m[a + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& m, uint32_t a) {
    return uint16_t(m[a] | (m[a + 1] << 8));
}

} // namespace

TSimChain SimWalkChain(const std::vector<uint8_t>& memory, uint32_t start, uint32_t end) {
    TSimChain chain;
    if (end > memory.size())
        end = uint32_t(memory.size());
    uint32_t at = start;
    while (true) {
        // Too few bytes before end to read a length means the end mark was never found; the 64-bit
        // sum keeps a start near 4 GiB from wrapping.
        if (uint64_t(at) + 4 > end) {
            chain.Corrupt = true;
            break;
        }
        uint32_t length = U32(memory, at);
        if (length == 0xFFFFFFFF)
            break;
        // A length under the 8 header bytes could never move the walk forward.
        if (length < 8 || uint64_t(at) + length > end) {
            chain.Corrupt = true;
            break;
        }
        TSimRecord r;
        r.Address = at;
        r.Length = length;
        r.Flags = U16(memory, at + 6);
        // Item 0 starts right behind the record header; its first 22 bytes say what the record is.
        if (length >= 16 + 10 && U16(memory, at + 12) == 0) {
            uint32_t h = at + 16;
            r.Kind = U16(memory, h);
            r.ProgramId = U16(memory, h + 2);
            r.Version = U16(memory, h + 4);
            r.ArchiveNumber = U32(memory, h + 6);
        }
        chain.Records.push_back(r);
        at += length;
    }
    chain.EndAddress = at;
    return chain;
}

bool SimFindItem(const std::vector<uint8_t>& memory, const TSimRecord& record, int16_t id, TSimItem& item) {
    uint32_t offset = 8;
    // Items begin after the 8-byte record header, each with a 32-bit length and a 16-bit id at +4;
    // the id is matched before the length is checked.
    while (offset + 8 < record.Length) {
        uint32_t a = record.Address + offset;
        uint32_t length = U32(memory, a);
        if (int16_t(U16(memory, a + 4)) == id) {
            item = {offset, length};
            return true;
        }
        // A length under 8 would never move past this item, so the search gives up.
        if (length < 8)
            return false;
        offset += length;
    }
    return false;
}
