/*
 * Builds the map of memory 1 by walking its chain of record headers from address 0. Each record's
 * item 0 header sets its kind, and a program record also gets the place of its settings item. The
 * live and removed byte counts give the free-tail and packing figures. The walk stops at the end
 * mark or at the first damage, which it records instead of throwing.
 */
#include "MemoryMap.h"

#include "ArcDefs.h"
#include "Archive.h"
#include "ArchiveHeader.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RecHeader.h"

#include <algorithm>

namespace {

constexpr int16_t ItemSettings = 4;

// The order matters: an FPGA image wins even for program 1. Without an inspection test, every
// other archive counts as Settings.
TMapKind KindOf(const TMapRecord& r, const TInspectionArchiveTest& inspection) {
    if (r.RecordKind == KindFpgaImage)
        return TMapKind::FpgaImage;
    if (r.ProgramId == 1 && (r.RecordKind == KindProgram || r.RecordKind == KindArchive))
        return TMapKind::System;
    if (r.RecordKind == KindProgram)
        return TMapKind::Program;
    if (r.RecordKind == KindArchive)
        return inspection && inspection(r.ProgramId, r.ArchiveNumber) ? TMapKind::Archive
                                                                      : TMapKind::Settings;
    return TMapKind::Unknown;
}

// Item 0 and the settings item; a record whose items cannot be walked stays Unknown.
void Describe(TUDataSource& memory, TMapRecord& r, const TInspectionArchiveTest& inspection) {
    // Device errors pass through, so a lost device ends the map. Any other error leaves the record
    // Unknown with no settings item, though the header fields already read stay.
    try {
        uint8_t raw[TArchiveHeader::ByteSize] = {};
        if (ReadItem(memory, int32_t(r.Address), 0, raw, sizeof raw) < 0)
            return;
        TArchiveHeader h = TArchiveHeader::FromBytes(raw);
        r.RecordKind = h.Kind;
        r.ProgramId = h.ProgramId;
        r.Version = h.Version;
        r.ArchiveNumber = h.ArchiveNumber;
        r.Kind = KindOf(r, inspection);
        if (h.Kind != KindProgram)
            return;
        // As stored: a compressed item takes its stored Length, not its inflated one.
        for (const TItemInfo& item : ListItems(memory, int32_t(r.Address)))
            if (item.Header.Id == ItemSettings) {
                // The offset is from the record's start; when several items have id 4, the last
                // one counts.
                r.SettingsOffset = uint32_t(item.Address) - r.Address;
                r.SettingsLength = item.Header.Length;
            }
    } catch (const TDeviceError&) {
        throw;
    } catch (const TKestaError&) {
        r.Kind = TMapKind::Unknown;
        r.SettingsOffset = r.SettingsLength = 0;
    }
}

} // namespace

int64_t TMemoryMap::TailFree() const {
    if (DirtyTail || Damaged)
        return 0;
    // For example, with Size 1000, 600 live bytes and 100 dead bytes: 996 − 600 − 100 = 296.
    return std::max<int64_t>(0, Capacity() - LiveBytes - DeadBytes);
}

int64_t TMemoryMap::DefragGain() const {
    if (Damaged)
        return 0;
    // With the same figures this gives 100, the dead bytes. With a dirty tail, TailFree is 0 and
    // the gain is 396.
    return std::max<int64_t>(0, Capacity() - LiveBytes - TailFree());
}

const TMapRecord* TMemoryMap::RecordAt(uint32_t address) const {
    // Records are in address order, so the record before the first one starting past address is
    // the only candidate. For example, with records at 0 (100 bytes) and 100 (50 bytes), address
    // 120 gives the second record and address 150 gives null.
    auto after = std::upper_bound(Records.begin(), Records.end(), address,
                                  [](uint32_t a, const TMapRecord& r) { return a < r.Address; });
    if (after == Records.begin())
        return nullptr;
    const TMapRecord& r = *(after - 1);
    return address < r.End() ? &r : nullptr;
}

TMapKind TMemoryMap::KindAt(const TMapRecord& record, uint32_t address) const {
    uint32_t offset = address - record.Address;
    // The subtraction is unsigned; the test before it keeps it from wrapping.
    if (record.Kind == TMapKind::Program && record.SettingsLength && offset >= record.SettingsOffset &&
        offset - record.SettingsOffset < record.SettingsLength)
        return TMapKind::Settings;
    return record.Kind;
}

bool ListedInspectionArchive(uint16_t programId, uint32_t archiveNumber) {
    size_t i = FindArcDefs(programId);
    // An index at or past the list's end means the program has no definitions.
    if (i >= ArcDefsList.size())
        return false;
    const TArcDefs& defs = ArcDefsList[i];
    for (int j = 0; j < defs.ArchiveCount && j < TArcDefs::MaxArchives; ++j)
        if (uint32_t(defs.ArchiveNumbers[size_t(j)]) == archiveNumber)
            return true;
    return false;
}

TMemoryMap ReadMemoryMap(TUDataSource& memory1, const TInspectionArchiveTest& inspection) {
    TMemoryMap map;
    // A negative memory size gives an empty map.
    map.Size = uint32_t(std::max(memory1.Size, 0));
    auto damaged = [&](uint32_t at, const std::string& detail) {
        map.Damaged = true;
        map.Damage = TMessage("IDS_CorruptChain", {}, detail + " @" + FormatHex(at));
    };
    uint32_t at = 0;
    while (at < map.Size) {
        uint32_t room = map.Size - at;
        uint8_t b[TRecHeader::ByteSize];
        // Near the end of the memory, only the bytes that remain are read.
        memory1.ReadAt(int32_t(at), b, int32_t(std::min<uint32_t>(room, TRecHeader::ByteSize)));
        if (room >= 4 && GetU32(b) == EndMark) {
            // The same proof of a true end as the program list's walk.
            if (!map.Records.empty()) {
                const TMapRecord& last = map.Records.back();
                // When RecordBehindItems finds a record behind the last record's items, this end
                // mark is false and the chain is marked damaged there.
                int64_t behind =
                    RecordBehindItems(memory1, int32_t(last.Address), last.Length, int32_t(map.Size));
                if (behind >= 0) {
                    damaged(at, FalseEndMark(int32_t(last.Address), behind));
                    break;
                }
            }
            // An unlinked append writes its Id and Flags in the same piece as its Length.
            map.DirtyTail = room >= TRecHeader::ByteSize && GetU32(b + 4) != EndMark;
            break;
        }
        if (room < TRecHeader::ByteSize) {
            damaged(at, "chain runs into the end of the memory without an end mark");
            break;
        }
        TRecHeader h = TRecHeader::FromBytes(b);
        // A record shorter than its header or running past the memory stops the walk; nothing
        // behind it is mapped.
        if (h.Length < TRecHeader::ByteSize || h.Length > room) {
            damaged(at, "record Length " + std::to_string(h.Length) + " with " + std::to_string(room) +
                            " bytes left");
            break;
        }
        TMapRecord r;
        r.Address = at;
        r.Length = h.Length;
        r.Live = h.Live();
        Describe(memory1, r, inspection);
        (r.Live ? map.LiveBytes : map.DeadBytes) += r.Length;
        map.Records.push_back(r);
        at += h.Length;
    }
    // The end mark's address, or where the walk stopped.
    map.ChainEnd = std::min(at, map.Size);
    return map;
}

// The names that name no enumerator fall through to "unknown".
const char* MapKindName(TMapKind kind) {
    switch (kind) {
    case TMapKind::Program:
        return "program";
    case TMapKind::Settings:
        return "settings";
    case TMapKind::Archive:
        return "archive";
    case TMapKind::FpgaImage:
        return "fpga";
    case TMapKind::System:
        return "system";
    case TMapKind::Unknown:
        break;
    }
    return "unknown";
}
