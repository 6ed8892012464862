#pragma once
// The simulated detector's own walk over a record chain. Kept apart from the workstation's record
// store on purpose: a fault in one is not hidden by the same fault in the other.
#include <cstdint>
#include <vector>

struct TSimRecord {
    uint32_t Address = 0;
    uint32_t Length = 0;
    uint16_t Flags = 0;
    uint16_t Kind = 0; // from item 0, when present
    uint16_t ProgramId = 0;
    uint16_t Version = 0;
    uint32_t ArchiveNumber = 0;
    bool Live() const { return Flags & 1; }
};

struct TSimItem {
    uint32_t Offset = 0; // from the record's start
    uint32_t Length = 0;
};

struct TSimChain {
    std::vector<TSimRecord> Records; // live and removed, in chain order
    uint32_t EndAddress = 0;         // where the end mark is (or where the walk stopped)
    bool Corrupt = false;
};

TSimChain SimWalkChain(const std::vector<uint8_t>& memory, uint32_t start, uint32_t end);
// Finds item id inside the record at address; false when absent.
bool SimFindItem(const std::vector<uint8_t>& memory, const TSimRecord& record, int16_t id, TSimItem& item);
