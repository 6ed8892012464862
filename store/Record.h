#pragma once
// One record listed by a record store.
#include "ArcPair.h"
#include "ArcStream.h"

#include <cstdint>
#include <vector>

struct TRecord {
    int32_t Address = 0;
    int32_t Length = 0;
    // Filled by the store's decoder; empty without one.
    std::vector<TArcPair> Columns;
    // A record-sized buffer a decoder may fill.
    TArcStream Content;
};

using TRecords = std::vector<TRecord>;
