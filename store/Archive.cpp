/*
 * Walks a chain of records laid end to end in a data source between Start and End: each record
 * header's Length leads to the next, and an EndMark word ends the chain. Load lists live records
 * the filter accepts and counts dead ones; with a decoder each listed record gets its columns and
 * the list is sorted by the first column's key, otherwise it stays in address order. Appending
 * writes the record with EndMark as its Length plus a new end mark behind it, then links it by
 * writing the Length, so the chain reads whole at each step.
 */
#include "Archive.h"

#include "ArchiveHeader.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "LittleEndian.h"
#include "ProgramHeader.h"
#include "RecHeader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Corrupt(int32_t at, const std::string& detail) {
    throw TKestaError(TMessage("IDS_CorruptChain", {}, detail + " @" + FormatHex(uint32_t(at))));
}

// A record's header (Id 0, Flags of a record) followed by its header item (item 0 of an archive or
// a program record); no item inside a record reads so.
bool RecordBeginsAt(TUDataSource& source, int64_t at, int32_t end) {
    // Both headers must fit before end, and the item's Length must match an archive or a program
    // header item exactly.
    if (at < 0 || at + 2 * TRecHeader::ByteSize > end)
        return false;
    uint8_t b[2 * TRecHeader::ByteSize];
    source.ReadAt(int32_t(at), b, sizeof b);
    TRecHeader record = TRecHeader::FromBytes(b), first = TRecHeader::FromBytes(b + TRecHeader::ByteSize);
    bool recordFlags = record.Flags == 0 || record.Flags == FlagsPlain || record.Flags == FlagsCompressed;
    bool headerItem = first.Length == TRecHeader::ByteSize + TArchiveHeader::ByteSize ||
                      first.Length == TRecHeader::ByteSize + TProgramHeader::ByteSize;
    return record.Length >= 2 * TRecHeader::ByteSize && record.Length != EndMark && record.Id == 0 &&
           recordFlags && headerItem && first.Id == 0 && first.Flags == FlagsPlain;
}

} // namespace

// Steps through the items of the record at address from just after its header and returns the
// first item boundary where a record begins, except address plus length, where the end mark was
// found. Returns -1 on an EndMark or too short item Length, or after MaxItems steps. A record
// @0x100 of Length 0x20 whose items reach 0x180, where a record begins, returns 0x180.
int64_t RecordBehindItems(TUDataSource& source, int32_t address, uint32_t length, int32_t end) {
    // Enough steps for the items of any record; a walk through garbage stops on its own sooner.
    constexpr int MaxItems = 256;
    int64_t p = int64_t(address) + TRecHeader::ByteSize;
    for (int step = 0; step < MaxItems && p + TRecHeader::ByteSize <= end; ++step) {
        if (p != int64_t(address) + length && RecordBeginsAt(source, p, end))
            return p;
        uint8_t b[TRecHeader::ByteSize];
        source.ReadAt(int32_t(p), b, sizeof b);
        TRecHeader item = TRecHeader::FromBytes(b);
        if (item.Length == EndMark || item.Length < TRecHeader::ByteSize)
            return -1;
        p += item.Length;
    }
    return -1;
}

std::string FalseEndMark(int32_t address, int64_t itemsEnd) {
    return "the Length of the record @" + FormatHex(uint32_t(address)) + " is damaged (its items end @" +
           FormatHex(uint32_t(itemsEnd)) + "), so the end mark found lies inside a record";
}

TArchive::TArchive(int32_t start, int32_t end, TUDataSource& source, TArcDecoder decoder, TArcFilter filter)
    : Start(start), End(end), Source(source), Decoder(std::move(decoder)), Filter(std::move(filter)) {}

void TArchive::Load() {
    Position = Start;
    DeadBytes = LiveBytes = 0;
    DirtyTail = false;
    Records.clear();
    int32_t last = -1; // the record walked last
    try {
        if (Start < 0 || End < Start)
            Corrupt(Start, "store bounds up to " + FormatHex(uint32_t(End)));
        while (Position < End) {
            int64_t room = int64_t(End) - Position;
            uint8_t b[TRecHeader::ByteSize];
            // A full chain may leave only the end mark's 4 bytes.
            Source.ReadAt(Position, b, int32_t(std::min<int64_t>(room, TRecHeader::ByteSize)));
            // Four bytes suffice to see the end mark, so this test comes before the room check
            // below.
            if (room >= 4 && GetU32(b) == EndMark) {
                // With ProveEnd set, the last record's items are walked; a record starting behind
                // them means this end mark lies inside the chain.
                int64_t behind = ProveEnd && last >= 0
                                     ? RecordBehindItems(Source, last, uint32_t(Position - last), End)
                                     : -1;
                if (behind >= 0)
                    Corrupt(Position, FalseEndMark(last, behind));
                // An unlinked append writes its Id and Flags in the same piece as its Length.
                DirtyTail = room >= TRecHeader::ByteSize && GetU32(b + 4) != EndMark;
                break;
            }
            // Fewer bytes than a header, and no end mark, cannot continue the chain.
            if (room < TRecHeader::ByteSize)
                Corrupt(Position, "chain runs into the end of the memory without an end mark");
            TRecHeader h = TRecHeader::FromBytes(b);
            // A Length below the header size would step into the record's own header; one beyond
            // room would run past End.
            if (h.Length < TRecHeader::ByteSize || h.Length > room)
                Corrupt(Position, "record Length " + std::to_string(h.Length) + " with " +
                                      std::to_string(room) + " bytes left");
            if (!h.Live())
                DeadBytes += int32_t(h.Length);
            else if (!Filter || Filter(*this, Position))
                List(Position, int32_t(h.Length));
            last = Position;
            Position += int32_t(h.Length);
        }
        Sort();
    } catch (...) {
        // On any failure the archive is left empty at Start before the error goes on.
        Records.clear();
        Position = Start;
        DeadBytes = LiveBytes = 0;
        throw;
    }
}

// Appends at the chain's end; RequireRoom throws before anything is written.
int32_t TArchive::AppendRecord(const TArcStream& stream, const TProgressFn& progress) {
    int32_t address = Position;
    WriteUnlinked(stream, address, progress);
    LinkRecord(address, stream.DeclaredLength());
    return address;
}

// The record goes in with EndMark as its Length, so the chain still ends at address; the new end
// mark goes behind the declared Length. Bytes between the held bytes and the declared Length are
// not written here.
void TArchive::WriteUnlinked(const TArcStream& stream, int32_t address, const TProgressFn& progress) {
    RequireRoom(stream, address);
    size_t held = stream.Bytes.size();
    TByteVec unlinked = stream.Bytes;
    PutU32(unlinked.data(), EndMark);
    Source.WriteAt(address, unlinked.data(), int32_t(held), progress);
    uint8_t mark[4];
    PutU32(mark, EndMark);
    Source.WriteAt(address + int32_t(stream.DeclaredLength()), mark, 4);
}

void TArchive::RequireRoom(const TArcStream& stream, int32_t address) const {
    uint32_t declared = stream.DeclaredLength();
    size_t held = stream.Bytes.size();
    if (held < TRecHeader::ByteSize || declared < held)
        throw std::invalid_argument("record stream holds " + std::to_string(held) +
                                    " bytes for a Length of " + std::to_string(declared));
    // Four bytes after the record are kept for the end mark: with End 0x1000 and address 0xF00 a
    // Length of 0xFC fits and 0xFD does not. An address below Position would overwrite the chain.
    if (address < Position || int64_t(address) + declared + 4 > End)
        throw TKestaError(TMessage("IDS_NotEnaphArcSpace", {},
                                   std::to_string(declared) + "-byte record @" +
                                       FormatHex(uint32_t(address)) + " does not fit before " +
                                       FormatHex(uint32_t(End))));
    if (DirtyTail)
        throw TKestaError(TMessage("IDS_NotEnaphArcSpace", {},
                                   "the memory behind the end mark @" + FormatHex(uint32_t(Position)) +
                                       " is not erased; it must be defragmented first"));
}

void TArchive::LinkRecord(int32_t address, uint32_t length) {
    uint8_t word[4];
    PutU32(word, length);
    uint8_t b[TRecHeader::ByteSize];
    for (int attempt = 0;; ++attempt) {
        Source.WriteAt(address, word, 4);
        Source.ReadAt(address, b, sizeof b);
        // For length 0x40 a readback of 0x41 still has every needed bit and is written once more;
        // 0x00 throws at once, as does any second mismatch.
        uint32_t landed = GetU32(b);
        if (landed == length)
            break;
        // Bits the flash failed to clear can be cleared by writing again; a cleared bit cannot
        // be set back.
        if (attempt > 0 || (landed & length) != length)
            throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(uint32_t(address))},
                                        "the record Length reads " + std::to_string(landed) + ", not " +
                                            std::to_string(length)));
    }
    // Position only moves forward, so linking a record earlier in the chain leaves it.
    Position = std::max(Position, address + int32_t(length));
    List(address, int32_t(length));
    Sort();
}

// LinkRecord's bookkeeping for a record whose Length is already in memory; nothing is written.
void TArchive::ListLinked(int32_t address, uint32_t length) {
    Position = std::max(Position, address + int32_t(length));
    List(address, int32_t(length));
    Sort();
}

// Makes a record dead in the chain. A listed record is removed as usual; otherwise the header
// decides: an unlinked body must have behind at its declared end and take cleared Flags before its
// Length is written. An unlisted record leaves Position and the byte counts unchanged.
bool TArchive::AbandonRecord(int32_t address, uint32_t length, uint32_t behind) {
    for (size_t i = 0; i < Records.size(); ++i)
        if (Records[i].Address == address) {
            RemoveRecord(int16_t(i));
            return true;
        }
    uint8_t b[TRecHeader::ByteSize];
    Source.ReadAt(address, b, sizeof b);
    uint32_t landed = GetU32(b);
    if (landed == EndMark) {
        if (GetU32(b + 4) == EndMark)
            return false; // nothing of it was written
        uint8_t next[4];
        Source.ReadAt(address + int32_t(length), next, 4);
        if (GetU32(next) != behind || !ClearFlags(address))
            return false;
    } else if ((landed & length) != length) {
        return false; // a Length the flash cleared wrongly cannot be mended
    } else if (TRecHeader::FromBytes(b).Live() && !ClearFlags(address)) {
        return false;
    }
    if (landed != length) {
        // Removed first, then linked: the chain reads either as before or with removed records.
        uint8_t word[4];
        PutU32(word, length);
        Source.WriteAt(address, word, 4);
        Source.ReadAt(address, b, sizeof b);
        if (GetU32(b) != length)
            return false;
    }
    return true;
}

// Zeros the two Flags bytes and judges success by reading the header back.
bool TArchive::ClearFlags(int32_t address) {
    const uint8_t removed[2] = {0, 0};
    Source.WriteAt(address + 6, removed, 2);
    uint8_t b[TRecHeader::ByteSize];
    Source.ReadAt(address, b, sizeof b);
    return !TRecHeader::FromBytes(b).Live();
}

// The counts move only after the memory confirms the record is dead; erasing shifts later indices
// down by one.
void TArchive::RemoveRecord(int16_t index) {
    const TRecord& r = At(index);
    // The record counts as dead only once the memory says so.
    if (!ClearFlags(r.Address))
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {},
                     "record @" + FormatHex(uint32_t(r.Address)) + " is still live after its removal"));
    DeadBytes += r.Length;
    LiveBytes -= r.Length;
    Records.erase(Records.begin() + index);
}

// Both resolve the index through At, so an index out of range throws std::out_of_range before any
// read.
int32_t TArchive::ReadItem(int index, int16_t id, uint8_t* buffer, int32_t maxLength) {
    return ::ReadItem(Source, At(index).Address, id, buffer, maxLength);
}

int32_t TArchive::ReadItemBytes(int index, int16_t id, TByteVec& target) {
    return ::ReadItemBytes(Source, At(index).Address, id, target);
}

// Without a decoder the new record moves back to its address place; with one it stays last, so
// Decoder gets its index as Count() - 1 and Sort orders the list afterwards.
void TArchive::List(int32_t address, int32_t length) {
    TRecord r;
    r.Address = address;
    r.Length = length;
    Records.push_back(std::move(r));
    // Records linked out of chain order still list in it.
    for (size_t i = Records.size() - 1; !Decoder && i > 0 && Records[i - 1].Address > address; --i)
        std::swap(Records[i - 1], Records[i]);
    LiveBytes += length;
    if (Decoder)
        Decoder(*this, Count() - 1);
}

// Keys compare as byte strings: std::string compares its chars as unsigned, a proper prefix first.
void TArchive::Sort() {
    // Stable, so equal keys keep chain order; records without columns take the empty key and come
    // first.
    if (!Decoder)
        return;
    static const std::string none;
    auto key = [](const TRecord& r) -> const std::string& {
        return r.Columns.empty() ? none : r.Columns[0].Key;
    };
    std::stable_sort(Records.begin(), Records.end(),
                     [&](const TRecord& a, const TRecord& b) { return key(a) < key(b); });
}

const TRecord& TArchive::At(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("record " + std::to_string(index) + " of " + std::to_string(Count()));
    return Records[size_t(index)];
}
