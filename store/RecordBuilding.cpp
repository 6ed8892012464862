/*
 * Builds records in a stream's byte vector and fits them to page boundaries. ResetRecord starts a
 * record with Length 0, and AppendItem adds items after it. The padding and stretching functions
 * rewrite Length fields in place. A size above the int32_t maximum throws TKestaError before any
 * byte is written or inserted.
 */
#include "RecordBuilding.h"

#include "AlignToPage.h"
#include "Error.h"
#include "ItemCompression.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RecHeader.h"

#include <limits>
#include <string>

namespace {

[[noreturn]] void Refuse(const std::string& detail) {
    throw TKestaError(TMessage("IDS_CorruptChain", {}, detail));
}

// The Length of the record at offset r, which must be held whole by the stream: fitting a record
// the stream holds only part of would write past its bytes.
uint32_t HeldRecordLength(const TArcStream& stream, int32_t r) {
    // The offset must leave room for a whole 8-byte header inside the stream.
    if (r < 0 || size_t(r) + TRecHeader::ByteSize > stream.Bytes.size())
        Refuse("no record header at offset " + std::to_string(r));
    uint32_t length = GetU32(stream.Bytes.data() + r);
    // The sum is taken in int64_t so that a huge Length cannot wrap. For example, r = 100 with
    // Length 0xFFFFFFF0 is refused rather than overflowing.
    if (length < TRecHeader::ByteSize || int64_t(r) + length > int64_t(stream.Bytes.size()))
        Refuse("record Length " + std::to_string(length) + " at offset " + std::to_string(r) +
               " in a stream of " + std::to_string(stream.Bytes.size()) + " bytes");
    return length;
}

// The limit is int32_t's maximum because record and item offsets are held as int32_t.
void CheckLength(int64_t length) {
    if (length > std::numeric_limits<int32_t>::max())
        Refuse("record would grow to " + std::to_string(length) + " bytes");
}

int32_t RequireItem(TArcStream& stream, int32_t r, int16_t id) {
    int32_t h = FindItem(stream, r, id);
    if (h < 0)
        Refuse("item " + std::to_string(id) + " absent from the record at offset " + std::to_string(r));
    return h;
}

} // namespace

void ResetRecord(TArcStream& stream) {
    stream.Bytes.clear();
    TRecHeader{0, 0, FlagsPlain}.AppendTo(stream.Bytes);
}

void AppendItem(TArcStream& stream, int16_t id, const uint8_t* data, size_t length, bool compress) {
    if (compress) {
        TByteVec packed = CompressItemData(data, length);
        // The check counts the compressed size plus the header, because that is the Length that
        // gets stored.
        CheckLength(int64_t(packed.size()) + TRecHeader::ByteSize);
        TRecHeader{uint32_t(packed.size() + TRecHeader::ByteSize), id, FlagsCompressed}.AppendTo(
            stream.Bytes);
        stream.Append(packed.data(), packed.size());
        return;
    }
    CheckLength(int64_t(length) + TRecHeader::ByteSize);
    TRecHeader{uint32_t(length + TRecHeader::ByteSize), id, FlagsPlain}.AppendTo(stream.Bytes);
    stream.Append(data, length);
}

void AddReservedItem(TArcStream& stream, int16_t id, int64_t length, uint32_t page) {
    if (length < 0)
        Refuse("negative reserved length " + std::to_string(length));
    int64_t c = int64_t(stream.Bytes.size());
    // total is the record's end, counted from offset 0. It is the current size c, plus the header,
    // plus the reserved data length, rounded by AlignToPage.
    int64_t total = AlignToPage(length + c + TRecHeader::ByteSize, page);
    CheckLength(total);
    // The item's Length runs from its header to the record's end. For example, with c = 40 and
    // total = 192, it is 152. Only its header and the 4-byte end mark are appended.
    TRecHeader{uint32_t(total - c), id, FlagsPlain}.AppendTo(stream.Bytes);
    uint8_t mark[4];
    PutU32(mark, EndMark);
    stream.Append(mark, sizeof mark);
    // The record's Length is written at offset 0, so this function assumes the record starts
    // there.
    PutU32(stream.Bytes.data(), uint32_t(total));
}

void PadRecord(TArcStream& stream, int32_t r, uint32_t page) {
    uint32_t length = HeldRecordLength(stream, r);
    int64_t padded = AlignToPage(length, page);
    CheckLength(padded);
    // The 0xFF bytes are inserted right behind the record, which shifts any later bytes in the
    // stream.
    stream.Bytes.insert(stream.Bytes.begin() + r + length, size_t(padded - length), 0xFF);
    PutU32(stream.Bytes.data() + r, uint32_t(padded));
}

void PadItem(TArcStream& stream, int16_t id, int32_t r, uint32_t page) {
    uint32_t recordLength = HeldRecordLength(stream, r);
    int32_t h = RequireItem(stream, r, id);
    uint32_t itemLength = GetU32(stream.Bytes.data() + h);
    // e is the item's end, counted from the stream's start because h is an absolute offset.
    int64_t e = int64_t(h) + itemLength;
    int64_t grow = AlignToPage(e, page) - e;
    // The record grows by the same count as the item, so it is the record's new Length that is
    // checked.
    CheckLength(recordLength + grow);
    stream.Bytes.insert(stream.Bytes.begin() + e, size_t(grow), 0xFF);
    PutU32(stream.Bytes.data() + h, uint32_t(itemLength + grow));
    // Both Lengths must grow: the item Length covers the padding, and the record Length covers the
    // item.
    PutU32(stream.Bytes.data() + r, uint32_t(recordLength + grow));
}

void StretchItem(TArcStream& stream, int32_t r, int16_t id) {
    uint32_t recordLength = HeldRecordLength(stream, r);
    int32_t h = RequireItem(stream, r, id);
    // stretched is the span from the item's header to 8 bytes before the record's end. For
    // example, with r = 0, a record Length of 512 and h = 200, it is 304, so the item ends at 504.
    int64_t stretched = int64_t(r) + recordLength - h - TRecHeader::ByteSize;
    if (stretched < int64_t(GetU32(stream.Bytes.data() + h)))
        Refuse("item " + std::to_string(id) + " would lose its last bytes");
    PutU32(stream.Bytes.data() + h, uint32_t(stretched));
}
