// The caching read layer: what it fetches, and that it never serves bytes a write has changed.
#include "CachedSource.h"

#include <gtest/gtest.h>

namespace {

// A memory of distinct bytes that logs every read and write it is asked for.
class TLoggingMemory : public TUDataSource {
public:
    // size bytes as far as the source tells; the bytes go on behind, for reads past its end.
    explicit TLoggingMemory(int32_t size) : Bytes(size_t(size) + 4096) {
        for (size_t i = 0; i < Bytes.size(); ++i)
            Bytes[i] = uint8_t(i * 7 + i / 256);
        Size = size;
    }
    void ReadAt(int32_t address, uint8_t* buffer, int32_t length) override {
        Reads.push_back({address, length});
        std::copy_n(Bytes.begin() + address, length, buffer);
    }
    void WriteAt(int32_t address, const uint8_t* buffer, int32_t length, const TProgressFn& = {}) override {
        Writes.push_back({address, length});
        std::copy_n(buffer, length, Bytes.begin() + address);
    }
    TByteVec Bytes;
    std::vector<std::pair<int32_t, int32_t>> Reads, Writes;
};

using TSpans = std::vector<std::pair<int32_t, int32_t>>;

TByteVec Read(TUDataSource& source, int32_t address, int32_t length) {
    TByteVec b(static_cast<size_t>(length));
    source.ReadAt(address, b.data(), length);
    return b;
}

TByteVec Expected(const TLoggingMemory& m, int32_t address, int32_t length) {
    return TByteVec(m.Bytes.begin() + address, m.Bytes.begin() + address + length);
}

} // namespace

TEST(CachedSource, ReadsAreServedFromAlignedFillsAndLargeOnesPassThrough) {
    struct TCase {
        const char* What;
        int32_t MemorySize;
        TSpans Reads;   // address, length, in order
        TSpans Fetched; // what reached the memory
    } cases[] = {
        {"a header, then item headers and data inside the first fill",
         8192,
         {{0, 8}, {8, 8}, {16, 22}, {50, 8}, {1016, 8}},
         {{0, 1024}}},
        {"a miss fetches from its block's start", 8192, {{300, 8}}, {{256, 1024}}},
        {"a read across held and missing blocks fetches from the first missing one",
         8192,
         {{0, 8}, {1000, 40}},
         {{0, 1024}, {1024, 1024}}},
        {"a read spanning several missing blocks fetches them at once", 8192, {{100, 1000}}, {{0, 1280}}},
        {"the last fill stops at the memory's end, its short block is served",
         2048 + 128,
         {{2000, 8}, {2100, 20}, {2168, 8}},
         {{1792, 384}}},
        {"reads larger than a few pages are not cached", 8192, {{0, 5000}, {0, 8}}, {{0, 5000}, {0, 1024}}},
        {"reads past the memory's end go through as asked", 2048, {{2040, 100}}, {{2040, 100}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TLoggingMemory memory(c.MemorySize);
        TCachedSource cached(memory);
        TCachingScope on(cached);
        for (auto [address, length] : c.Reads)
            EXPECT_EQ(Read(cached, address, length), Expected(memory, address, length)) << address;
        EXPECT_EQ(memory.Reads, c.Fetched);
    }
}

TEST(CachedSource, WritesGoThroughAndNoStaleByteIsServedAfterThem) {
    TLoggingMemory memory(4096);
    TCachedSource cached(memory);
    TCachingScope on(cached);
    Read(cached, 0, 8);
    Read(cached, 1024, 8);
    ASSERT_EQ(memory.Reads.size(), 2u);
    // A write touching the end of one block and the start of the next.
    const uint8_t flags[4] = {0, 0, 0, 0};
    cached.WriteAt(254, flags, 4);
    EXPECT_EQ(memory.Writes, (TSpans{{254, 4}}));
    EXPECT_EQ(Read(cached, 250, 12), Expected(memory, 250, 12));
    EXPECT_EQ(Read(cached, 1024, 8), Expected(memory, 1024, 8)) << "a block the write missed stays";
    EXPECT_EQ(memory.Reads.size(), 3u);

    // A write that fails half way leaves the memory unknown: nothing of it is served from before.
    class TFailingMemory : public TLoggingMemory {
    public:
        using TLoggingMemory::TLoggingMemory;
        void WriteAt(int32_t address, const uint8_t* buffer, int32_t, const TProgressFn& = {}) override {
            TLoggingMemory::WriteAt(address, buffer, 1);
            throw std::runtime_error("unplugged");
        }
    } failing(4096);
    TCachedSource second(failing);
    TCachingScope alsoOn(second);
    Read(second, 0, 16);
    EXPECT_THROW(second.WriteAt(4, flags, 4), std::runtime_error);
    EXPECT_EQ(Read(second, 0, 16), Expected(failing, 0, 16));
}

TEST(CachedSource, SwitchedOffItForgetsAndPassesEveryReadThrough) {
    TLoggingMemory memory(4096);
    TCachedSource cached(memory);
    Read(cached, 0, 8);
    {
        TCachingScope on(cached);
        Read(cached, 0, 8);
        Read(cached, 8, 8);
        EXPECT_GT(cached.CachedBlocks(), 0u);
    }
    EXPECT_EQ(cached.CachedBlocks(), 0u);
    memory.Bytes[8] ^= 0xFF;
    EXPECT_EQ(Read(cached, 8, 8), Expected(memory, 8, 8));
    EXPECT_EQ(memory.Reads, (TSpans{{0, 8}, {0, 1024}, {8, 8}}));
}
