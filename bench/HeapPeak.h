#pragma once
// Heap bytes in use, counted by the benchmark program's global operator new and delete, so a
// benchmark can report the most its code held at once.
#include <cstddef>

namespace HeapPeak {
// Bytes currently allocated.
size_t Current();
// Starts a new peak from what is allocated now.
void Reset();
// Most bytes allocated since the last Reset.
size_t Peak();
} // namespace HeapPeak
