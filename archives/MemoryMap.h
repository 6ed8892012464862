#pragma once
// The map of the program archive: every record of memory 1's chain in chain order, live or
// removed, with what it holds, and the figures a service engineer weighs before packing the
// memory (dead bytes, the free tail, what a defragmentation would win).
#include "DataSource.h"
#include "Message.h"

#include <cstdint>
#include <functional>
#include <vector>

// What a block of memory 1 holds, as the map colours it.
enum class TMapKind {
    Program,   // a program record (its settings item is drawn apart)
    Settings,  // an archive record of a program that holds no inspection results
    Archive,   // an inspection archive the workstation reads results from
    FpgaImage, // an FPGA image record
    System,    // a record of the system program other than its FPGA image
    Unknown    // a record whose header item cannot be read or names no known kind
};

struct TMapRecord {
    uint32_t Address = 0;
    uint32_t Length = 0;
    TMapKind Kind = TMapKind::Unknown;
    uint16_t RecordKind = 0; // the Kind field of item 0 as stored
    uint16_t ProgramId = 0;
    uint16_t Version = 0;
    uint32_t ArchiveNumber = 0;
    bool Live = false;
    // A program record's settings item (header included), from the record's start; 0 without one.
    uint32_t SettingsOffset = 0;
    uint32_t SettingsLength = 0;

    uint32_t End() const { return Address + Length; }
};

struct TMemoryMap {
    uint32_t Size = 0;               // of memory 1
    std::vector<TMapRecord> Records; // in chain order
    uint32_t ChainEnd = 0;           // where the end mark is, or where the walk stopped
    int64_t LiveBytes = 0;
    int64_t DeadBytes = 0; // removed records
    // The bytes behind the end mark are not erased (an append never linked): nothing fits there
    // until the memory is packed, so the tail counts as empty.
    bool DirtyTail = false;
    // The chain is damaged at ChainEnd; what follows is not known.
    bool Damaged = false;
    TMessage Damage;

    int64_t Capacity() const { return Size >= 4 ? int64_t(Size) - 4 : 0; }
    // Room behind the last record, as an append sees it.
    int64_t TailFree() const;
    // What packing the memory would add to the tail: removed records and a tail that is not erased.
    int64_t DefragGain() const;
    // The record that holds address, or null (the tail, or past a damage).
    const TMapRecord* RecordAt(uint32_t address) const;
    // What the block at address is drawn as: the record's kind, a program's settings item apart.
    TMapKind KindAt(const TMapRecord& record, uint32_t address) const;
};

// Whether the archive numbered archiveNumber of program programId holds inspection results.
using TInspectionArchiveTest = std::function<bool(uint16_t programId, uint32_t archiveNumber)>;

// The test the workstation's own archive definitions give (ArcDefsList, built by its caller).
bool ListedInspectionArchive(uint16_t programId, uint32_t archiveNumber);

// Walks memory 1's chain from address 0 to the memory's Size. Never throws for a damaged chain:
// the records before the damage are kept and Damaged says where and why. Device errors pass through.
TMemoryMap ReadMemoryMap(TUDataSource& memory1, const TInspectionArchiveTest& inspection = {});

// "program", "settings", "archive", "fpga", "system", "unknown".
const char* MapKindName(TMapKind kind);
