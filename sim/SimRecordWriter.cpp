/*
 * Little-endian builders for the device's record layout. A record starts with an 8-byte header
 * (length, id, flag word) that Finish fills last. Item, CompressedItem and AreaItem each append an
 * item with its own 8-byte header of the same shape, so the offsets they return count from the
 * record start. Finish must come after the last item.
 */
#include "SimRecordWriter.h"

#include <zlib.h>

#include <algorithm>

// Low byte first; the caller must make sure at + 1 lies inside m.
void SimPut16(TSimBytes& m, size_t at, uint16_t v) {
    m[at] = uint8_t(v);
    m[at + 1] = uint8_t(v >> 8);
}

void SimPut32(TSimBytes& m, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m[at + i] = uint8_t(v >> (8 * i));
}

TSimBytes SimNames(const std::string& russian, const std::string& english) {
    TSimBytes b(russian.begin(), russian.end());
    b.push_back(0);
    b.insert(b.end(), english.begin(), english.end());
    b.push_back(0);
    return b;
}

void TSimRecordWriter::Header(uint16_t kind, uint16_t programId, uint16_t version, uint32_t loadTime,
                              uint32_t createTime, uint16_t archiveCount) {
    TSimBytes h(34, 0);
    SimPut16(h, 0, kind);
    SimPut16(h, 2, programId);
    SimPut16(h, 4, version);
    SimPut32(h, 22, loadTime);
    SimPut32(h, 26, createTime);
    SimPut16(h, 32, archiveCount);
    Item(0, h);
}

void TSimRecordWriter::ArchiveHeader(uint16_t kind, uint16_t programId, uint16_t version,
                                     uint32_t archiveNumber) {
    TSimBytes h(22, 0);
    SimPut16(h, 0, kind);
    SimPut16(h, 2, programId);
    SimPut16(h, 4, version);
    SimPut32(h, 6, archiveNumber);
    Item(0, h);
}

uint32_t TSimRecordWriter::Item(int16_t id, const TSimBytes& data, bool pad) {
    size_t at = Bytes.size();
    size_t length = 8 + data.size();
    // Stretches the item so the record ends on a page boundary. Page 256, at 42, 2048 data bytes:
    // length 2056 ends at 2098, and 206 more bytes end it at 2304.
    if (pad && Page)
        length += (Page - (at + length) % Page) % Page;
    // Padding takes 0xFF, the erased-flash value.
    Bytes.resize(at + length, 0xFF);
    SimPut32(Bytes, at, uint32_t(length));
    SimPut16(Bytes, at + 4, uint16_t(id));
    SimPut16(Bytes, at + 6, 0x0005);
    std::copy(data.begin(), data.end(), Bytes.begin() + at + 8);
    return uint32_t(at + 8);
}

void TSimRecordWriter::CompressedItem(int16_t id, const TSimBytes& data) {
    // compressBound gives the worst-case size, and compress lowers packed to the real stream
    // length.
    uLongf packed = compressBound(uLong(data.size()));
    TSimBytes stream(packed);
    compress(stream.data(), &packed, data.data(), uLong(data.size()));
    size_t at = Bytes.size();
    // Eight header bytes plus the 4-byte unpacked length come before the stream.
    Bytes.resize(at + 12 + packed);
    SimPut32(Bytes, at, uint32_t(12 + packed));
    SimPut16(Bytes, at + 4, uint16_t(id));
    SimPut16(Bytes, at + 6, 0x0007);
    SimPut32(Bytes, at + 8, uint32_t(data.size()));
    std::copy(stream.begin(), stream.begin() + long(packed), Bytes.begin() + long(at + 12));
}

uint32_t TSimRecordWriter::AreaItem(int16_t id, uint32_t recordLength, const TSimBytes& chain) {
    size_t at = Bytes.size();
    // The chain and its end mark must fit; a larger record is taken rather than a cut chain.
    recordLength = std::max<uint32_t>(recordLength, uint32_t(at + 8 + chain.size() + 4));
    Bytes.resize(recordLength, 0xFF);
    // The item's length runs to the record's end; the 0xFF fill after the chain serves as its end
    // mark.
    SimPut32(Bytes, at, uint32_t(recordLength - at));
    SimPut16(Bytes, at + 4, uint16_t(id));
    SimPut16(Bytes, at + 6, 0x0005);
    std::copy(chain.begin(), chain.end(), Bytes.begin() + at + 8);
    return uint32_t(at + 8);
}

TSimBytes TSimRecordWriter::Finish() {
    // The record header gets the final size, id 0 and the same flag word as plain items.
    SimPut32(Bytes, 0, uint32_t(Bytes.size()));
    SimPut16(Bytes, 4, 0);
    SimPut16(Bytes, 6, 0x0005);
    // Item 0 of a program record (34 bytes, Kind 3) carries the size of what was written from
    // the package; other records' item 0 may well start with a 3.
    if (Bytes.size() >= 16 + 34 && Bytes[8] == 42 && Bytes[9] == 0 && Bytes[16] == 3 && Bytes[17] == 0)
        SimPut32(Bytes, 16 + 6, uint32_t(Bytes.size()));
    return Bytes;
}
