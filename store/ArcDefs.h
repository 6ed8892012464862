#pragma once
// The device programs whose inspection archives the workstation copies, found by program id.
#include "Archive.h"
#include "RamFlash.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Appends the summary texts of record index of a store (inspection date-time, name, probe, slider).
using TRecordDecoder = void (*)(TArchive& store, uint32_t index, std::vector<std::string>& texts);

struct TArcDefs {
    static constexpr int MaxArchives = 16;

    std::string Name;
    uint16_t ArchiveCount = 0;
    int16_t ProgramId = 0;
    std::array<int16_t, MaxArchives> ArchiveNumbers{};
    std::array<TRecordDecoder, MaxArchives> Decoders{};
    // The local table of each archive. Owned here but defined by the database layer above, which
    // puts its own object in the slot.
    std::array<std::shared_ptr<void>, MaxArchives> Tables{};
    std::array<TRAMFlash, MaxArchives> Images{};
    // Null until an archive area has been fetched and a store opened over Images[j].
    std::array<std::unique_ptr<TArchive>, MaxArchives> Stores{};
};

// Built once at start-up (BuildArcDefsList); lives to the end of the program.
extern std::vector<TArcDefs> ArcDefsList;

// "Impedance" (32) and "EddyCurrent" (33), one archive each, archive number 2, in that order.
// decoder goes into every archive slot; the record decoder comes with the inspection layer.
void BuildArcDefsList(TRecordDecoder decoder = nullptr);
// Index of the first definition with programId, or the list's size when there is none.
size_t FindArcDefs(int programId);
