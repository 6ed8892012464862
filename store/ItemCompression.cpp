/*
 * Packs item data as a u32 length word followed by a zlib stream, and unpacks it. The claimed
 * length is checked against a ratio cap before anything is allocated, and against what zlib
 * produced afterwards; every failure becomes IDS_CorruptChain.
 */
#include "ItemCompression.h"

#include "Error.h"
#include "LittleEndian.h"

#include <algorithm>
#include <string>
#include <zlib.h>

namespace {

// deflate cannot do better than about 1032:1, so a larger claim is corrupt, not a reason to
// allocate gigabytes.
constexpr uint64_t MaxInflateRatio = 1032;

[[noreturn]] void Corrupt(const std::string& detail) {
    throw TKestaError(TMessage("IDS_CorruptChain", {}, "compressed item: " + detail));
}

} // namespace

TByteVec CompressItemData(const uint8_t* data, size_t n) {
    // For n = 1000 the n / 500 + n + 12 term is 1014; the larger of it and compressBound is taken
    // as the room.
    uLongf room = uLongf(std::max<uint64_t>(n / 500 + n + 12, compressBound(uLong(n))));
    TByteVec out(4 + room);
    PutU32(out.data(), uint32_t(n));
    int rc = compress(out.data() + 4, &room, data, uLong(n));
    if (rc != Z_OK)
        throw TKestaError(
            TMessage("IDS_CorruptChain", {}, "zlib compress failed (" + std::to_string(rc) + ")"));
    out.resize(4 + room);
    return out;
}

uint32_t DeclaredInflatedLength(const uint8_t* data, size_t length) {
    if (length < 4)
        Corrupt("only " + std::to_string(length) + " bytes, no length word");
    return GetU32(data);
}

void InflateItemData(const uint8_t* data, size_t length, TByteVec& target) {
    uint32_t declared = DeclaredInflatedLength(data, length);
    size_t packed = length - 4;
    // Example: 10 packed bytes allow at most 11 * 1032 = 11352 declared bytes; the product is
    // taken in 64 bits so it cannot wrap.
    if (declared > (uint64_t(packed) + 1) * MaxInflateRatio)
        Corrupt("claims " + std::to_string(declared) + " bytes from " + std::to_string(packed));
    TByteVec out(declared);
    uLongf got = declared;
    // An empty vector's data may be null, so a declared length of 0 hands uncompress a one-byte
    // dummy instead.
    uint8_t dummy = 0;
    int rc = uncompress(declared ? out.data() : &dummy, &got, data + 4, uLong(packed));
    if (rc == Z_DATA_ERROR)
        Corrupt("the data is not a valid zlib stream (zlib error " + std::to_string(rc) + ")");
    if (rc == Z_BUF_ERROR)
        Corrupt("the zlib stream ends early or holds more than the " + std::to_string(declared) +
                " bytes declared (zlib error " + std::to_string(rc) + ")");
    if (rc != Z_OK)
        Corrupt("zlib error " + std::to_string(rc));
    // A stream that inflates to fewer bytes than declared can still return Z_OK, so the count is
    // compared as well.
    if (got != declared)
        Corrupt("inflates to " + std::to_string(got) + " bytes, declares " + std::to_string(declared));
    target = std::move(out);
}
