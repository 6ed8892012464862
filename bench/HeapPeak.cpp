// Counting replacements of the global allocation functions. malloc_usable_size gives the size on
// release without a header of our own.
#include "HeapPeak.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<size_t> CurrentBytes{0};
std::atomic<size_t> PeakBytes{0};

void* Take(size_t n) {
    // A zero-byte request still gets a distinct block.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    // Counts malloc_usable_size, which can exceed n; Give subtracts the same figure, so Current
    // returns to exactly where it was.
    size_t now = CurrentBytes += malloc_usable_size(p);
    size_t peak = PeakBytes.load();
    // Raises the peak only while now exceeds it; a failed exchange reloads peak and tries again
    // against a raise from another thread.
    while (now > peak && !PeakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Give(void* p) {
    if (!p)
        return;
    CurrentBytes -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

size_t HeapPeak::Current() {
    return CurrentBytes.load();
}
void HeapPeak::Reset() {
    // A peak measured after this line covers only what is allocated from here on.
    PeakBytes = CurrentBytes.load();
}
size_t HeapPeak::Peak() {
    return PeakBytes.load();
}

void* operator new(size_t n) {
    return Take(n);
}
void* operator new[](size_t n) {
    return Take(n);
}
void operator delete(void* p) noexcept {
    Give(p);
}
void operator delete[](void* p) noexcept {
    Give(p);
}
void operator delete(void* p, size_t) noexcept {
    Give(p);
}
void operator delete[](void* p, size_t) noexcept {
    Give(p);
}
