#include "Archive.h"

#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RecHeader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Corrupt(int32_t at, const std::string& detail) {
    throw TKestaError(TMessage("IDS_CorruptChain", {}, detail + " @" + FormatHex(uint32_t(at))));
}

} // namespace

TArchive::TArchive(int32_t start, int32_t end, TUDataSource& source, TArcDecoder decoder, TArcFilter filter)
    : Start(start), End(end), Source(source), Decoder(std::move(decoder)), Filter(std::move(filter)) {}

void TArchive::Load() {
    Position = Start;
    DeadBytes = LiveBytes = 0;
    Records.clear();
    try {
        if (Start < 0 || End < Start)
            Corrupt(Start, "store bounds up to " + FormatHex(uint32_t(End)));
        while (Position < End) {
            int64_t room = int64_t(End) - Position;
            uint8_t b[TRecHeader::ByteSize];
            // A full chain may leave only the end mark's 4 bytes.
            Source.ReadAt(Position, b, int32_t(std::min<int64_t>(room, TRecHeader::ByteSize)));
            if (room >= 4 && GetU32(b) == EndMark)
                break;
            if (room < TRecHeader::ByteSize)
                Corrupt(Position, "chain runs into the end of the memory without an end mark");
            TRecHeader h = TRecHeader::FromBytes(b);
            if (h.Length < TRecHeader::ByteSize || h.Length > room)
                Corrupt(Position, "record Length " + std::to_string(h.Length) + " with " +
                                      std::to_string(room) + " bytes left");
            if (!h.Live())
                DeadBytes += int32_t(h.Length);
            else if (!Filter || Filter(*this, Position))
                List(Position, int32_t(h.Length));
            Position += int32_t(h.Length);
        }
        Sort();
    } catch (...) {
        Records.clear();
        Position = Start;
        DeadBytes = LiveBytes = 0;
        throw;
    }
}

int32_t TArchive::AppendRecord(const TArcStream& stream) {
    uint32_t declared = stream.DeclaredLength();
    size_t held = stream.Bytes.size();
    if (held < TRecHeader::ByteSize || declared < held)
        throw std::invalid_argument("record stream holds " + std::to_string(held) +
                                    " bytes for a Length of " + std::to_string(declared));
    if (int64_t(Position) + declared + 4 > End)
        throw TKestaError(TMessage("IDS_NotEnaphArcSpace", {},
                                   std::to_string(declared) + "-byte record @" +
                                       FormatHex(uint32_t(Position)) + " does not fit before " +
                                       FormatHex(uint32_t(End))));
    int32_t address = Position;
    Source.WriteAt(address, stream.Bytes.data(), int32_t(held));
    uint8_t mark[4];
    PutU32(mark, EndMark);
    Source.WriteAt(address + int32_t(declared), mark, 4);
    Position += int32_t(declared);
    List(address, int32_t(declared));
    Sort();
    return address;
}

void TArchive::RemoveRecord(int16_t index) {
    const TRecord& r = At(index);
    uint8_t b[TRecHeader::ByteSize];
    Source.ReadAt(r.Address, b, sizeof b);
    TRecHeader h = TRecHeader::FromBytes(b);
    h.Flags = 0;
    h.ToBytes(b);
    Source.WriteAt(r.Address, b, sizeof b);
    Source.ReadAt(r.Address, b, sizeof b);
    // The record counts as dead only once the memory says so.
    if (TRecHeader::FromBytes(b).Live())
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {},
                     "record @" + FormatHex(uint32_t(r.Address)) + " is still live after its removal"));
    DeadBytes += r.Length;
    LiveBytes -= r.Length;
    Records.erase(Records.begin() + index);
}

int32_t TArchive::ReadItem(int index, int16_t id, uint8_t* buffer, int32_t maxLength) {
    return ::ReadItem(Source, At(index).Address, id, buffer, maxLength);
}

int32_t TArchive::ReadItemBytes(int index, int16_t id, TByteVec& target) {
    return ::ReadItemBytes(Source, At(index).Address, id, target);
}

void TArchive::List(int32_t address, int32_t length) {
    TRecord r;
    r.Address = address;
    r.Length = length;
    Records.push_back(std::move(r));
    LiveBytes += length;
    if (Decoder)
        Decoder(*this, Count() - 1);
}

// Keys compare as byte strings: std::string compares its chars as unsigned, a proper prefix first.
void TArchive::Sort() {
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
