/*
 * Keeps a record's bytes in a vector and checks every read and write against the current size,
 * throwing a corrupt-chain error on overrun; only Append grows it.
 */
#include "ArcStream.h"

#include "Error.h"
#include "Format.h"
#include "LittleEndian.h"
#include "RecHeader.h"

#include <algorithm>
#include <string>

namespace {

// Sums in 64 bits so address plus length cannot overflow: 8 bytes at 60 fail in a 64-byte record,
// 4 bytes at 60 pass.
void CheckRange(const TStreamVec& bytes, int32_t address, int32_t length, const char* what) {
    if (address < 0 || length < 0 || int64_t(address) + length > int64_t(bytes.size()))
        throw TKestaError(TMessage("IDS_CorruptChain", {},
                                   std::string(what) + " of " + std::to_string(length) + " bytes @" +
                                       FormatHex(uint32_t(address)) + " past the end of a " +
                                       std::to_string(bytes.size()) + "-byte record"));
}

} // namespace

TArcStream::TArcStream(bool withHeader) {
    if (withHeader)
        TRecHeader{0, 0, FlagsPlain}.AppendTo(Bytes);
}

void TArcStream::ReadAt(int32_t address, uint8_t* buffer, int32_t length) {
    CheckRange(Bytes, address, length, "read");
    std::copy_n(Bytes.begin() + address, length, buffer);
}

// The progress callback is not called; the copy is immediate.
void TArcStream::WriteAt(int32_t address, const uint8_t* buffer, int32_t length, const TProgressFn&) {
    CheckRange(Bytes, address, length, "write");
    std::copy_n(buffer, length, Bytes.begin() + address);
}

void TArcStream::Append(const uint8_t* buffer, size_t length) {
    Bytes.insert(Bytes.end(), buffer, buffer + length);
}

// The first four bytes as a little-endian word.
uint32_t TArcStream::DeclaredLength() const {
    return Bytes.size() >= 4 ? GetU32(Bytes.data()) : 0;
}
