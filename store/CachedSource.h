#pragma once
// A data source in front of another that serves small reads from aligned blocks fetched by
// larger reads. Walking a chain reads an 8-byte header, then item headers and short item data a
// few bytes further on; on device memory every one of those would be a command of its own, while
// one read of a record's first bytes answers them all.
//
// Caching is on only while switched on (a chain walk); switched off it forgets every block and
// reads go straight through. Writes always go through and first forget the blocks they touch, so
// no stale byte is ever served, whatever the memory ends up holding.
#include "ByteVec.h"
#include "DataSource.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class TCachedSource : public TUDataSource {
public:
    // Blocks are aligned to this many bytes: flash pages are powers of two, so a record that
    // starts on a page starts on a block (or a page starts on one).
    static constexpr int32_t BlockBytes = 256;
    // A miss fetches at least this much from where the missing block starts: a record's header,
    // item 0 and the next item header, or an item with the names behind it, in one read. An
    // answer of up to one bus frame (1216 bytes) takes that frame whatever its length, so the
    // fill takes four blocks: the last items of a record often bring the next record's header.
    static constexpr int32_t FillBytes = 1024;
    // Reads larger than this (program bodies, whole records) pass straight through: they are read
    // once and caching them would only hold memory.
    static constexpr int32_t LargestCached = 4096;

    // Takes the memory description of inner; inner must outlive this source.
    explicit TCachedSource(TUDataSource& inner);

    void ReadAt(int32_t address, uint8_t* buffer, int32_t length) override;
    void WriteAt(int32_t address, const uint8_t* buffer, int32_t length,
                 const TProgressFn& progress = {}) override;
    void WriteWhole(int32_t address, const uint8_t* buffer, int32_t length,
                    const TProgressFn& progress = {}) override;
    void ReadWhole(int32_t address, uint8_t* buffer, int32_t length,
                   const TProgressFn& progress = {}) override;

    void SetCaching(bool on);
    bool Caching() const { return On; }
    size_t CachedBlocks() const { return Blocks.size(); }

private:
    bool Cacheable(int32_t address, int32_t length) const;
    void Fill(int64_t from, int64_t to);
    void Forget(int64_t from, int64_t to);

    TUDataSource& Inner;
    bool On = false;
    // Block index -> the block's bytes (the last block of the memory may be shorter).
    std::unordered_map<int64_t, TByteVec> Blocks;
};

// Caching switched on for a scope and off again however the scope ends.
class TCachingScope {
public:
    explicit TCachingScope(TCachedSource& source) : Source(source) { Source.SetCaching(true); }
    ~TCachingScope() { Source.SetCaching(false); }
    TCachingScope(const TCachingScope&) = delete;
    TCachingScope& operator=(const TCachingScope&) = delete;

private:
    TCachedSource& Source;
};
