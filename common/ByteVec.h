#pragma once
// Growable vectors shared by every layer: raw device bytes and lists of 32-bit numbers.
#include <cstdint>
#include <vector>

using TByteVec = std::vector<uint8_t>;
using TIntVec = std::vector<int32_t>;
