#pragma once
// The archive records a package's program gets on the device, one per archive: item 0 (archive
// header), item 10 (archive state) and item 1 reserving the archive area, of which only the first
// 60 bytes are held; the rest stays erased flash.
#include "ArcLenInfo.h"
#include "ArcStream.h"

#include <cstdint>
#include <vector>

constexpr int16_t ItemArchiveState = 10;

// Appends the records to out. A negative archive size, or one whose record would not fit in a
// 32-bit Length, throws TKestaError (IDS_InvalidPackage).
void BuildArchiveRecords(uint16_t programId, uint16_t version, const TArcLenInfo& info, uint32_t page,
                         std::vector<TArcStream>& out);
