/*
 * Reads go through Cacheable, then either straight to the inner source or through 256-byte blocks
 * kept in a map. A miss triggers one Fill that covers the missing span, and the read is then
 * copied out block by block. Writes forget the blocks they touch before passing to the inner
 * source, and SetCaching(false) clears the map.
 */
#include "CachedSource.h"

#include <algorithm>

TCachedSource::TCachedSource(TUDataSource& inner) : Inner(inner) {
    PageSize = inner.PageSize;
    MemID = inner.MemID;
    Size = inner.Size;
}

void TCachedSource::SetCaching(bool on) {
    On = on;
    if (!on)
        Blocks.clear();
}

// Only reads inside a memory of known size are cached: a fill must never reach past its end.
bool TCachedSource::Cacheable(int32_t address, int32_t length) const {
    return On && Size > 0 && address >= 0 && length > 0 && length <= LargestCached &&
           int64_t(address) + length <= Size;
}

void TCachedSource::ReadAt(int32_t address, uint8_t* buffer, int32_t length) {
    if (!Cacheable(address, length)) {
        Inner.ReadAt(address, buffer, length);
        return;
    }
    // Example: address 300, length 10 gives first = 1 and last = 309 / 256 = 1, so only block 1 is
    // needed.
    int64_t first = address / BlockBytes;
    int64_t last = (int64_t(address) + length - 1) / BlockBytes;
    int64_t firstMissing = -1, lastMissing = -1;
    for (int64_t b = first; b <= last; ++b) {
        if (Blocks.count(b))
            continue;
        if (firstMissing < 0)
            firstMissing = b;
        lastMissing = b;
    }
    if (firstMissing >= 0) {
        int64_t from = firstMissing * BlockBytes;
        // The fill runs from the first to the last missing block, including held blocks between
        // them, and spans at least FillBytes: with only block 1 missing it reads [256, 1280),
        // blocks 1 to 4, clipped to Size.
        int64_t to = std::max((lastMissing + 1) * BlockBytes, from + FillBytes);
        Fill(from, std::min<int64_t>(to, Size));
    }
    for (int64_t b = first; b <= last; ++b) {
        // at cannot fail here: every block from first to last was either held or covered by the
        // fill, and Cacheable kept the read inside Size.
        const TByteVec& block = Blocks.at(b);
        int64_t blockStart = b * BlockBytes;
        int64_t from = std::max<int64_t>(address, blockStart);
        int64_t to = std::min<int64_t>(int64_t(address) + length, blockStart + int64_t(block.size()));
        std::copy(block.begin() + (from - blockStart), block.begin() + (to - blockStart),
                  buffer + (from - address));
    }
}

// One read of [from, to), kept block by block; blocks already held are replaced by what the
// memory holds now, which is the same while nothing writes in between.
void TCachedSource::Fill(int64_t from, int64_t to) {
    TByteVec bytes(size_t(to - from));
    Inner.ReadAt(int32_t(from), bytes.data(), int32_t(bytes.size()));
    for (int64_t at = from; at < to; at += BlockBytes) {
        int64_t end = std::min<int64_t>(at + BlockBytes, to);
        Blocks[at / BlockBytes].assign(bytes.begin() + (at - from), bytes.begin() + (end - from));
    }
}

void TCachedSource::Forget(int64_t from, int64_t to) {
    if (Blocks.empty() || to <= from)
        return;
    // Every block the range touches, even in part, is erased, so it is fetched whole the next time
    // it is read.
    for (int64_t b = from / BlockBytes; b <= (to - 1) / BlockBytes; ++b)
        Blocks.erase(b);
}

void TCachedSource::WriteAt(int32_t address, const uint8_t* buffer, int32_t length,
                            const TProgressFn& progress) {
    // Forgotten before the write: a write that fails half way leaves unknown bytes behind.
    Forget(address, int64_t(address) + std::max(length, 0));
    Inner.WriteAt(address, buffer, length, progress);
}

void TCachedSource::WriteWhole(int32_t address, const uint8_t* buffer, int32_t length,
                               const TProgressFn& progress) {
    Forget(address, int64_t(address) + std::max(length, 0));
    Inner.WriteWhole(address, buffer, length, progress);
}

void TCachedSource::ReadWhole(int32_t address, uint8_t* buffer, int32_t length, const TProgressFn& progress) {
    if (!Cacheable(address, length)) {
        Inner.ReadWhole(address, buffer, length, progress);
        return;
    }
    // A cached read gives no progress of its own, so completion is reported once, at 100.
    ReadAt(address, buffer, length);
    if (progress)
        progress(100);
}
