#include "PackageLayout.h"

#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "PackItems.h"
#include "RecHeader.h"

namespace {

// Reads item id of the record at offset 0 as count signed 32-bit entries. Absent: false with
// present cleared; shorter than count entries: throws, that would leave entries unset.
bool ReadTable(TArcStream& file, int16_t id, int count, TIntVec& out) {
    TByteVec data;
    if (ReadItemBytes(file, 0, id, data) < 0)
        return false;
    if (data.size() < size_t(count) * 4)
        throw TKestaError(TMessage("IDS_InvalidPackage", {},
                                   "item " + std::to_string(id) + " holds " + std::to_string(data.size()) +
                                       " bytes for " + std::to_string(count) + " archives"));
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = GetI32(&data[size_t(i) * 4]);
    return true;
}

bool SplitRecords(const TStreamVec& bytes, TPackageLayout& layout, std::string& why) {
    uint64_t size = bytes.size();
    for (uint64_t at = 0; at < size;) {
        if (size - at < TRecHeader::ByteSize) {
            why = "record header @" + std::to_string(at) + " cut short by the end of the file";
            return false;
        }
        uint32_t length = GetU32(&bytes[at]);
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
    layout = TPackageLayout();
    if (file.Bytes.size() < TRecHeader::ByteSize) {
        why = "file of " + std::to_string(file.Bytes.size()) + " bytes";
        return false;
    }
    if (!SplitRecords(file.Bytes, layout, why))
        return false;
    try {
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
        int count = layout.Header.ArchiveCount;
        layout.Archives = TArcLenInfo(count);
        ReadTable(file, ItemArchiveSizes, count, layout.Archives.Sizes);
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
