#pragma once
// The detector's installed programs as the workstation sees them: two record stores over memory 1,
// ProgramView (program records only, with their display columns, in the byte order of their
// Russian names) and StoreView (every live record, for the space figures). Names stay Windows-1251
// bytes here; whoever shows them decodes.
#include "Archive.h"
#include "CachedSource.h"
#include "LanguageId.h"
#include "MemoryMap.h"
#include "ProgramHeader.h"

#include <cstdint>
#include <memory>
#include <string>

// Column entries of a program: Russian name, English name, size (kB), version, load time, creation time.
enum TProgramColumn { ColRussianName, ColEnglishName, ColSize, ColVersion, ColLoadTime, ColCreateTime };

struct TSpaceFigures {
    int64_t Capacity = 0;
    int64_t Occupied = 0;
    int64_t Free = 0;
    int64_t Tail = 0;

    // Percent occupied for the gauge; -1 with no capacity, when the gauge keeps what it showed.
    int Percent() const { return Capacity ? int(Occupied * 100 / Capacity) : -1; }
};

// ProgramView's filter: the record's item 0 starts with Kind 3.
bool IsProgramRecord(TArchive& store, int32_t address);
// ProgramView's decoder: the six column entries of a newly listed program record; the record's
// Content keeps the program header it read.
void DecodeProgramColumns(TArchive& store, int index);

class TProgramList {
public:
    // Discards both views and scans memory 1 (from 0 to its size) anew. A damaged chain throws
    // TKestaError and leaves the list empty. The scan reads each record's first bytes in one
    // read and walks its headers, item 0 and names from them; memory1 must outlive the views.
    void Load(TUDataSource& memory1);
    void Clear();
    bool Loaded() const { return StoreView != nullptr; }

    int Count() const { return ProgramView ? ProgramView->Count() : 0; }
    const std::string& Column(int i, TProgramColumn column) const;
    const std::string& ProgramName(int i, TLanguageId language) const;
    TProgramHeader ReadProgramHeader(int i);
    // The header as the listing read it (ids and versions for the register): no transfer.
    TProgramHeader ListedHeader(int i) const;
    TSpaceFigures Space() const;

    // Memory 1 record by record as the last Load found it, read in the same walk as the views;
    // kept even when the views refuse a damaged chain, so the damage can be shown.
    TMemoryMap Map;

    // Both views read and write memory 1 through Reader, which caches only while they load.
    std::unique_ptr<TCachedSource> Reader;
    std::unique_ptr<TArchive> ProgramView;
    std::unique_ptr<TArchive> StoreView;
};
