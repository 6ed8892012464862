/*
 * Reads the items of a record from any data source. Walk checks the record header, then steps item
 * by item by each item's Length and hands each item to a visitor; Locate, ListItems and the read
 * functions build on it. Compressed items are read whole and inflated, and a failure is tagged
 * with the item's id and address. Damaged Lengths throw IDS_CorruptChain rather than being
 * skipped.
 */
#include "Items.h"

#include "ArcStream.h"
#include "RamFlash.h"

#include "Error.h"
#include "Format.h"
#include "ItemCompression.h"

#include <algorithm>

namespace {

[[noreturn]] void Corrupt(int32_t at, const std::string& detail) {
    throw TKestaError(TMessage("IDS_CorruptChain", {}, detail + " @" + FormatHex(uint32_t(at))));
}

// How many bytes the source holds: in-memory sources know exactly, device memory by its size
// (0 when unknown). A buffer is never sized from a stored Length the source cannot back.
int64_t Extent(TUDataSource& source) {
    // In-memory sources are sized by their buffers, which give the exact count of bytes held.
    if (auto* stream = dynamic_cast<TArcStream*>(&source))
        return int64_t(stream->Bytes.size());
    if (auto* image = dynamic_cast<TRAMFlash*>(&source))
        return int64_t(image->Image.size());
    return source.Size;
}

TRecHeader ReadHeader(TUDataSource& source, int32_t address) {
    uint8_t b[TRecHeader::ByteSize];
    source.ReadAt(address, b, sizeof b);
    return TRecHeader::FromBytes(b);
}

// Walks the items of the record in order until visit returns true; returns that item, or an
// absent one.
template <class TVisit> TItemInfo Walk(TUDataSource& source, int32_t record, TVisit visit) {
    if (record < 0)
        Corrupt(record, "record address below 0");
    TRecHeader rec = ReadHeader(source, record);
    int64_t end = int64_t(record) + rec.Length;
    // A Length below 8 could not even hold the header, and an end mark is no record.
    if (rec.Length < TRecHeader::ByteSize || rec.Length == EndMark)
        Corrupt(record, "record Length " + std::to_string(rec.Length));
    if (source.Size > 0 && end > source.Size)
        Corrupt(record, "record of " + std::to_string(rec.Length) + " bytes runs past the memory");
    TItemInfo info;
    // The loop stops once fewer than 8 bytes remain before end, so trailing bytes too short for an
    // item header are passed over. Example: a record at 0x100 with Length 0x20 ends at 0x120, so
    // items are read only from 0x108 up to below 0x118.
    for (int64_t p = int64_t(record) + TRecHeader::ByteSize; p < end - TRecHeader::ByteSize;) {
        TRecHeader item = ReadHeader(source, int32_t(p));
        // An item reaching past the record's end throws instead of reading into whatever follows
        // the record.
        if (item.Length < TRecHeader::ByteSize || p + item.Length > end)
            Corrupt(int32_t(p), "item Length " + std::to_string(item.Length) + " in a record of " +
                                    std::to_string(rec.Length) + " bytes");
        info.Header = item;
        info.Address = int32_t(p);
        if (visit(info))
            return info;
        p += item.Length;
    }
    return TItemInfo();
}

// Inflates the data of a compressed item; a failure names the item and where it lies.
void Inflate(const TItemInfo& at, const TByteVec& raw, TByteVec& target) {
    try {
        InflateItemData(raw.data(), raw.size(), target);
    } catch (const TKestaError& e) {
        TMessage m = e.Message;
        m.Detail =
            "item " + std::to_string(at.Header.Id) + " @" + FormatHex(uint32_t(at.Address)) + ": " + m.Detail;
        throw TKestaError(m);
    }
}

TItemInfo Locate(TUDataSource& source, int32_t record, int16_t id) {
    return Walk(source, record, [id](const TItemInfo& item) { return item.Header.Id == id; });
}

TByteVec ReadRaw(TUDataSource& source, const TItemInfo& at) {
    int64_t extent = Extent(source);
    // Checked before raw is sized, so a damaged Length cannot cause a huge allocation; an extent
    // of 0 means unknown and skips the check.
    if (extent > 0 && int64_t(at.Address) + at.Header.Length > extent)
        Corrupt(at.Address, "item of " + std::to_string(at.Header.Length) + " bytes runs past the " +
                                std::to_string(extent) + " bytes held");
    TByteVec raw(at.Header.Length - TRecHeader::ByteSize);
    source.ReadAt(at.DataAddress(), raw.data(), int32_t(raw.size()));
    return raw;
}

} // namespace

int32_t FindItem(TUDataSource& source, int32_t record, int16_t id) {
    return Locate(source, record, id).Address;
}

int32_t ReadItem(TUDataSource& source, int32_t record, int16_t id, uint8_t* buffer, int32_t maxLength) {
    TItemInfo at = Locate(source, record, id);
    if (!at.Present())
        return -1;
    int32_t dataLength = int32_t(at.Header.Length - TRecHeader::ByteSize);
    int32_t room = std::max(maxLength, 0);
    if (!at.Header.Compressed()) {
        // Uncompressed data is read straight into buffer and cut to room; the data address is
        // returned even when not all of it was copied.
        source.ReadAt(at.DataAddress(), buffer, std::min(room, dataLength));
        return at.DataAddress();
    }
    TByteVec raw = ReadRaw(source, at);
    TByteVec data;
    Inflate(at, raw, data);
    // The whole item is inflated even when room is smaller; only its first room bytes are copied.
    std::copy_n(data.begin(), std::min<size_t>(size_t(room), data.size()), buffer);
    return at.DataAddress();
}

int32_t ReadItemBytes(TUDataSource& source, int32_t record, int16_t id, TByteVec& target) {
    TItemInfo at = Locate(source, record, id);
    if (!at.Present())
        return -1;
    TByteVec raw = ReadRaw(source, at);
    if (at.Header.Compressed())
        Inflate(at, raw, target);
    else
        target = std::move(raw);
    return at.DataAddress();
}

int32_t ReadItemText(TUDataSource& source, int32_t record, int16_t id, std::string& text) {
    TByteVec data;
    int32_t address = ReadItemBytes(source, record, id, data);
    // A missing item clears text; otherwise the last byte is dropped as a terminator, and data of
    // one byte or none leaves text unchanged.
    if (address < 0)
        text.clear();
    else if (data.size() > 1)
        text.assign(data.begin(), data.end() - 1);
    return address;
}

TItemInfo ItemInfo(TUDataSource& source, int32_t record, int16_t id) {
    TItemInfo at = Locate(source, record, id);
    if (!at.Present())
        return at;
    // Length is rewritten: for a compressed item it becomes the declared uncompressed size, read
    // from the first word without inflating; otherwise it becomes the data length without the
    // header.
    if (at.Header.Compressed()) {
        uint8_t word[4] = {};
        int32_t available = int32_t(at.Header.Length - TRecHeader::ByteSize);
        source.ReadAt(at.DataAddress(), word, std::min(available, 4));
        // A compressed item with fewer than 4 data bytes throws here.
        at.Header.Length = DeclaredInflatedLength(word, size_t(std::min(available, 4)));
    } else {
        at.Header.Length -= TRecHeader::ByteSize;
    }
    return at;
}

std::vector<TItemInfo> ListItems(TUDataSource& source, int32_t record) {
    std::vector<TItemInfo> items;
    // The visitor always returns false, so every item is collected and Walk's absent result is
    // ignored.
    Walk(source, record, [&](const TItemInfo& item) {
        items.push_back(item);
        return false;
    });
    return items;
}
