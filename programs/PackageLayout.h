#pragma once
// Checks of a package file held in memory, before anything is built from it.
#include "ArcLenInfo.h"
#include "ArcStream.h"
#include "ProgramHeader.h"

#include <cstdint>
#include <string>
#include <vector>

struct TPackageLayout {
    // Offset and Length of every record, R0 first.
    std::vector<std::pair<uint32_t, uint32_t>> Records;
    TProgramHeader Header;
    TArcLenInfo Archives;
};

// Splits the file into records and reads R0's header and archive tables. On any fault returns
// false with a technical reason in why.
bool ReadPackageLayout(TArcStream& file, TPackageLayout& layout, std::string& why);
// The same over a file of size bytes read through source, which is read only where the layout
// lies (record and item headers, the small items of R0), never the bodies.
bool ReadPackageLayout(TUDataSource& source, uint64_t size, TPackageLayout& layout, std::string& why);
// A single record (FPGA image): its Length fits its bytes and it holds items 0 and 1.
bool CheckImageRecord(TArcStream& record, std::string& why);
