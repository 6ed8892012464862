/*
 * Checks a package file before anything is built from it. ReadPackageLayout first cuts the file
 * into back-to-back records by the Length at each record's start. It then requires R0's five fixed
 * items and reads its program header and archive tables, turning any TKestaError from the item
 * readers into a reason. CheckImageRecord makes the smaller check for a single FPGA image record.
 * Every read of R0's items works at record offset 0.
 */
#include "PackageLayout.h"

#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "PackItems.h"
#include "RecHeader.h"

#include <climits>

namespace {

// Reads item id of the record at offset 0 as count signed 32-bit entries. Absent: false with
// present cleared; shorter than count entries: throws, that would leave entries unset.
bool ReadTable(TUDataSource& file, int16_t id, int count, TIntVec& out) {
    TByteVec data;
    if (ReadItemBytes(file, 0, id, data) < 0)
        return false;
    if (data.size() < size_t(count) * 4)
        throw TKestaError(TMessage("IDS_InvalidPackage", {},
                                   "item " + std::to_string(id) + " holds " + std::to_string(data.size()) +
                                       " bytes for " + std::to_string(count) + " archives"));
    // Entry i is the four bytes at offset i*4; any bytes past count*4 are ignored.
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = GetI32(&data[size_t(i) * 4]);
    return true;
}

bool SplitRecords(TUDataSource& source, uint64_t size, TPackageLayout& layout, std::string& why) {
    // Records lie back to back: each starts where the previous one's Length ends, and the walk
    // must land exactly on size. In a 100-byte file, a record of Length 60 at offset 0 leaves one
    // of Length 40 at offset 60.
    for (uint64_t at = 0; at < size;) {
        if (size - at < TRecHeader::ByteSize) {
            why = "record header @" + std::to_string(at) + " cut short by the end of the file";
            return false;
        }
        uint8_t b[4];
        // The int32_t offset cannot overflow, because ReadPackageLayout refuses files above
        // INT32_MAX before calling here.
        source.ReadAt(int32_t(at), b, sizeof b);
        uint32_t length = GetU32(b);
        // A Length below the header size is refused so that at always advances; a Length of 0
        // would repeat the same record forever.
        if (length < TRecHeader::ByteSize || length > size - at) {
            why = "record @" + std::to_string(at) + " has Length " + std::to_string(length) + " with " +
                  std::to_string(size - at) + " bytes left in the file";
            return false;
        }
        layout.Records.emplace_back(uint32_t(at), length);
        at += length;
    }
    return true;
}

} // namespace

bool ReadPackageLayout(TArcStream& file, TPackageLayout& layout, std::string& why) {
    return ReadPackageLayout(file, file.Bytes.size(), layout, why);
}

bool ReadPackageLayout(TUDataSource& file, uint64_t size, TPackageLayout& layout, std::string& why) {
    // SplitRecords appends to Records, so the layout is reset to keep out records left by an
    // earlier call.
    layout = TPackageLayout();
    if (size < TRecHeader::ByteSize) {
        why = "file of " + std::to_string(size) + " bytes";
        return false;
    }
    // Offsets within a package are 32-bit, as in device memory.
    if (size > uint64_t(INT32_MAX)) {
        why = "file of " + std::to_string(size) + " bytes, more than a package can address";
        return false;
    }
    try {
        if (!SplitRecords(file, size, layout, why))
            return false;
        for (int16_t id : {ItemHeader, ItemBody, ItemNames, ItemArchiveSizes, ItemSettings})
            if (FindItem(file, 0, id) < 0) {
                why = "program record without item " + std::to_string(id);
                return false;
            }
        TByteVec header;
        ReadItemBytes(file, 0, ItemHeader, header);
        if (header.size() < size_t(TProgramHeader::ByteSize)) {
            why = "program header of " + std::to_string(header.size()) + " bytes";
            return false;
        }
        layout.Header = TProgramHeader::FromBytes(header.data());
        // ArchiveCount sizes all three tables. ItemArchiveSizes is known to be present from the
        // check above, so its result goes untested. An absent ItemArchiveKinds leaves Kinds as
        // TArcLenInfo built them.
        int count = layout.Header.ArchiveCount;
        layout.Archives = TArcLenInfo(count);
        ReadTable(file, ItemArchiveSizes, count, layout.Archives.Sizes);
        // Without item ItemArchiveNumbers the archives are numbered from 1 in order: a count of 3
        // gives 1, 2, 3.
        if (!ReadTable(file, ItemArchiveNumbers, count, layout.Archives.Numbers))
            for (int i = 0; i < count; ++i)
                layout.Archives.Numbers[size_t(i)] = i + 1;
        ReadTable(file, ItemArchiveKinds, count, layout.Archives.Kinds);
        for (int i = 0; i < count; ++i)
            if (layout.Archives.Sizes[size_t(i)] < 0) {
                why = "archive " + std::to_string(i) + " of negative size";
                return false;
            }
    } catch (const TKestaError& e) {
        why = e.Message.Detail;
        return false;
    }
    return true;
}

bool CheckImageRecord(TArcStream& record, std::string& why) {
    uint64_t size = record.Bytes.size();
    // Fewer than 4 bytes give a Length of 0, which the next check refuses. Bytes past Length are
    // accepted.
    uint32_t length = size >= 4 ? GetU32(record.Bytes.data()) : 0;
    if (size < TRecHeader::ByteSize || length < TRecHeader::ByteSize || length > size) {
        why = "record Length " + std::to_string(length) + " in " + std::to_string(size) + " bytes";
        return false;
    }
    try {
        for (int16_t id : {ItemHeader, ItemBody})
            if (FindItem(record, 0, id) < 0) {
                why = "image record without item " + std::to_string(id);
                return false;
            }
    } catch (const TKestaError& e) {
        why = e.Message.Detail;
        return false;
    }
    return true;
}
