/*
 * Turns a package file or an FPGA image record into TPackItems' write streams. LoadPackage reads
 * the file into a buffer reserved with padding room and hands it to LoadPackageBytes.
 * LoadPackageBytes splits the buffer by the package layout, fits each later record to whole pages
 * and pads the program record's body and settings items. It then appends the archive records built
 * from the layout. The members are set only after every step succeeded. StampHeader writes the
 * load time and size into the program header. FillArchiveStream completes one archive stream with
 * its bytes.
 */
#include "PackItems.h"

#include "ArchiveHeader.h"
#include "ArchiveRecords.h"
#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "PackageLayout.h"
#include "RecHeader.h"
#include "RecordBuilding.h"
#include "StreamFiles.h"

#include <filesystem>

namespace {

// Pads a record to whole pages and runs its item 1 to 8 bytes before the record's end. When item 1
// already reaches into those last 8 bytes one more page is added, so the stretch never cuts it.
void FitLaterRecord(TArcStream& s, uint32_t page) {
    // The test compares where item 1 ends with the record's Length less the header size. Example
    // with page 256 and 8 as that size: a padded record of 512 whose item 1 at 16 is 492 long ends
    // at 508, past 504. A page of 0xFF is then added, Length becomes 768, and the stretch runs
    // item 1 to 760. With page 0 no page is added.
    PadRecord(s, 0, page);
    int32_t h = FindItem(s, 0, ItemBody);
    if (h >= 0) {
        uint32_t length = GetU32(s.Bytes.data());
        if (int64_t(h) + GetU32(&s.Bytes[size_t(h)]) > int64_t(length) - TRecHeader::ByteSize && page > 0) {
            s.Bytes.insert(s.Bytes.end(), page, 0xFF);
            PutU32(s.Bytes.data(), length + page);
        }
    }
    StretchItem(s, 0, ItemBody);
}

// Room for the padding the streams will get, so that padding in place never reallocates.
size_t PaddingRoom(uint32_t page) {
    // Example: a page of 256 reserves 520 extra bytes.
    return 2 * size_t(page) + TRecHeader::ByteSize;
}

} // namespace

bool TPackItems::LoadPackage(const std::string& fileName, uint32_t pageSize, bool system,
                             TPrompter& prompter) {
    std::error_code ec;
    // A failed size query leaves ec set: nothing is reserved and the package is reported as
    // unreadable.
    auto size = std::filesystem::file_size(fileName, ec);
    TArcStream file;
    if (!ec)
        file.Bytes.reserve(size_t(size) + PaddingRoom(pageSize));
    if (ec || AppendFile(file, fileName) < 0) {
        Clear();
        prompter.ShowError(TMessage("IDS_InvalidPackage", {}, "cannot read " + fileName));
        return false;
    }
    return LoadPackageBytes(std::move(file.Bytes), pageSize, system, prompter);
}

bool TPackItems::LoadPackageBytes(TByteVec bytes, uint32_t pageSize, bool system, TPrompter& prompter) {
    Clear();
    // Clearing first means every failed load below leaves the package empty.
    TArcStream file(std::move(bytes));
    TPackageLayout layout;
    std::string why;
    std::vector<TArcStream> streams;
    // A bad layout leaves valid false with its reason, and the try then does nothing.
    bool valid = ReadPackageLayout(file, layout, why);
    try {
        if (valid) {
            streams.resize(layout.Records.size());
            // Later records are copied out first; the program record then keeps the file's buffer.
            for (size_t i = 1; i < layout.Records.size(); ++i) {
                auto [offset, length] = layout.Records[i];
                TArcStream& s = streams[i];
                s.Bytes.reserve(length + PaddingRoom(pageSize));
                s.Bytes.assign(file.Bytes.begin() + offset, file.Bytes.begin() + offset + length);
                FitLaterRecord(s, pageSize);
            }
            // The first Records[0].second bytes of the file become the program record, so the
            // buffer need not be copied.
            file.Bytes.resize(layout.Records[0].second);
            streams[0] = std::move(file);
            PadItem(streams[0], ItemBody, 0, pageSize);
            PadItem(streams[0], ItemSettings, 0, pageSize);
            // The archive records are appended after the package's own streams.
            BuildArchiveRecords(layout.Header.ProgramId, layout.Header.Version, layout.Archives, pageSize,
                                streams);
        }
    } catch (const TKestaError& e) {
        valid = false;
        why = e.Message.Detail;
    }
    if (!valid) {
        prompter.ShowError(TMessage("IDS_InvalidPackage", {}, why));
        return false;
    }
    Streams = std::move(streams);
    PadPageSize = pageSize;
    Header = layout.Header;
    IsSystem = system;
    return true;
}

void TPackItems::LoadImageRecord(TByteVec record, uint32_t pageSize) {
    TArcStream s(std::move(record));
    std::string why;
    if (!CheckImageRecord(s, why))
        throw TKestaError(TMessage("IDS_InvalidPackage", {}, why));
    // Bytes past the declared Length are cut off before padding.
    s.Bytes.resize(GetU32(s.Bytes.data()));
    try {
        FitLaterRecord(s, pageSize);
    } catch (const TKestaError& e) {
        throw TKestaError(TMessage("IDS_InvalidPackage", {}, e.Message.Detail));
    }
    Streams.clear();
    Streams.push_back(std::move(s));
    PadPageSize = pageSize;
    IsSystem = false;
}

int64_t TPackItems::TotalSize() const {
    int64_t total = 0;
    // When IsSystem is set, stream 0 is skipped. DeclaredLength counts each stream at its full
    // Length, even one not yet filled.
    for (size_t i = IsSystem ? 1 : 0; i < Streams.size(); ++i)
        total += Streams[i].DeclaredLength();
    return total;
}

void TPackItems::StampHeader(TPackedDateTime now) {
    if (Streams.empty())
        return;
    TArcStream& s = Streams[0];
    // FindItem gives a negative offset when item 0 is absent. Example: -1 plus 8 gives 7, below 8,
    // so nothing is stamped.
    int32_t data = FindItem(s, 0, ItemHeader) + TRecHeader::ByteSize;
    if (data < TRecHeader::ByteSize)
        return;
    Header.LoadTime = now;
    Header.Size = uint32_t(TotalSize());
    uint8_t word[4];
    PutU32(word, Header.LoadTime.Value);
    // The header's load time and size are written both into Header and into the stream's bytes.
    s.WriteAt(data + TProgramHeader::LoadTimeOffset, word, 4);
    PutU32(word, Header.Size);
    s.WriteAt(data + TProgramHeader::SizeOffset, word, 4);
}

bool TPackItems::IsComplete(int index) const {
    const TArcStream& s = Streams.at(size_t(index));
    // FillArchiveStream is what brings an archive stream's byte count up to its Length.
    return s.ByteCount() == s.DeclaredLength();
}

int TPackItems::FindArchiveStream(uint32_t archiveNumber) {
    for (size_t i = 0; i < Streams.size(); ++i) {
        // Archive records carry a plain header; a later record's item 0 may be anything.
        TItemInfo info = ItemInfo(Streams[i], 0, ItemHeader);
        // A stream is skipped when its item 0 is absent, compressed or shorter than an archive
        // header. FromBytes therefore only ever sees a whole plain header.
        if (!info.Present() || info.Header.Compressed() || info.Header.Length < TArchiveHeader::ByteSize)
            continue;
        uint8_t b[TArchiveHeader::ByteSize] = {};
        ReadItem(Streams[i], 0, ItemHeader, b, sizeof b);
        TArchiveHeader h = TArchiveHeader::FromBytes(b);
        if (h.Kind == KindArchive && h.ArchiveNumber == archiveNumber)
            return int(i);
    }
    return -1;
}

void TPackItems::FillArchiveStream(uint32_t archiveNumber, const TByteVec& bytes) {
    int index = FindArchiveStream(archiveNumber);
    if (index < 0)
        return;
    TArcStream& s = Streams[size_t(index)];
    int32_t area = FindItem(s, 0, ItemBody);
    // Both checks come before any change, so a refusal leaves the stream untouched.
    if (area < 0 || size_t(area) + TRecHeader::ByteSize > s.Bytes.size())
        throw TKestaError(TMessage("IDS_InvalidPackage", {},
                                   "archive record " + std::to_string(archiveNumber) + " without its area"));
    // The room is the area item's length less its header. Example: an item of 4104 bytes holds
    // 4096.
    uint32_t room = GetU32(&s.Bytes[size_t(area)]) - TRecHeader::ByteSize;
    if (bytes.size() > room)
        throw TKestaError(TMessage("IDS_NotEnaphArcSpace", {},
                                   std::to_string(bytes.size()) + " bytes of archive " +
                                       std::to_string(archiveNumber) + " for an area of " +
                                       std::to_string(room)));
    // The stream is zero-filled up to its Length first, then the archive bytes overwrite the start
    // of the area.
    s.Bytes.resize(s.DeclaredLength(), 0x00);
    std::copy(bytes.begin(), bytes.end(), s.Bytes.begin() + area + TRecHeader::ByteSize);
}

void TPackItems::Clear() {
    Streams.clear();
    PadPageSize = 0;
    Header = TProgramHeader();
    IsSystem = false;
}
