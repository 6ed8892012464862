// Appending and removing so that a reader of the chain never sees a broken chain or a record that
// is not complete, on a memory that programs each write packet by packet; and what the read-backs
// catch when the memory does not take a write.
#include "ChainWriter.h"
#include "Archive.h"
#include "Error.h"
#include "Format.h"
#include "RecHeader.h"
#include "SimChain.h"
#include "StoreFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Flash as the store sees it: every write lands 64 bytes at a time and every step is kept, so a
// test can look at each state a reader could meet. Change may alter (or drop) a write first.
class TSteppedMemory : public TArcStream {
public:
    explicit TSteppedMemory(size_t size) : TArcStream(TStreamVec(size, 0xFF)) {}

    struct TWrite {
        int32_t Address;
        int32_t Length;
    };
    std::vector<TWrite> Writes;
    std::vector<TStreamVec> States;
    // Returns false to drop the write; may change the bytes.
    std::function<bool(int32_t address, TStreamVec& data)> Change;

    void WriteAt(int32_t address, const uint8_t* buffer, int32_t length,
                 const TProgressFn& progress = {}) override {
        Writes.push_back({address, length});
        TStreamVec data(buffer, buffer + length);
        if (Change && !Change(address, data))
            return;
        for (int32_t at = 0; at < length; at += 64) {
            int32_t n = std::min(64, length - at);
            for (int32_t i = 0; i < n; ++i) // flash only clears bits
                Bytes[size_t(address + at + i)] &= data[size_t(at + i)];
            States.push_back(Bytes);
        }
        if (progress)
            progress(100);
    }
};

// A record of the given declared length holding `held` bytes: header, item 0 with a tag, filler.
TArcStream Record(uint32_t declared, size_t held, uint8_t tag) {
    TArcStream r(TStreamVec(held, tag));
    PutHeader(r, 0, declared, 0, 0x0005);
    PutHeader(r, 8, 9, 0, 0x0005);
    return r;
}

TEST(ChainWriter, EveryIntermediateStateIsAWalkableChainOfCompleteRecords) {
    TSteppedMemory m(8192);
    TArcStream first = Record(256, 256, 0x11);
    std::copy(first.Bytes.begin(), first.Bytes.end(), m.Bytes.begin());
    TArchive store(0, 8192, m);
    store.Load();
    // Held short of its Length, held whole (the end mark right behind it), held short again.
    const TArcStream records[] = {Record(1024, 600, 0x22), Record(512, 512, 0x33), Record(768, 100, 0x44)};
    for (bool verify : {false, true}) {
        TChainWriter writer(store, verify);
        for (const TArcStream& r : records)
            writer.Add(r);
        writer.Commit();
    }
    // What each record must read as wherever a reader lists it.
    std::map<uint32_t, const TArcStream*> complete = {{0, &first}};
    for (uint32_t at = 256, i = 0; i < 6; ++i) {
        complete[at] = &records[i % 3];
        at += records[i % 3].DeclaredLength();
    }
    ASSERT_GT(m.States.size(), 20u);
    for (size_t s = 0; s < m.States.size(); ++s) {
        SCOPED_TRACE("state " + std::to_string(s));
        const TStreamVec& state = m.States[s];
        TSimChain walk = SimWalkChain(state, 0, uint32_t(state.size()));
        EXPECT_FALSE(walk.Corrupt);
        TArcStream copy(state);
        TArchive reader(0, int32_t(state.size()), copy);
        ASSERT_NO_THROW(reader.Load());
        for (const TRecord& r : reader.Records) {
            ASSERT_TRUE(complete.count(uint32_t(r.Address)));
            const TStreamVec& want = complete[uint32_t(r.Address)]->Bytes;
            EXPECT_TRUE(std::equal(want.begin(), want.end(), state.begin() + r.Address))
                << "record @" << r.Address << " listed before all of it was written";
        }
    }
    // The end result is the records back to back, each followed by erased space.
    TStreamVec want(8192, 0xFF);
    for (const auto& [at, r] : complete)
        std::copy(r->Bytes.begin(), r->Bytes.end(), want.begin() + at);
    EXPECT_EQ(m.Bytes, want);
    EXPECT_EQ(store.Count(), 7);
    EXPECT_EQ(store.Position, 256 + 2 * (1024 + 512 + 768));
    // Per record one write of its bytes, with the end mark when that follows them directly; the
    // end mark behind the last record; then the first record's Length on its own, last of all.
    const std::vector<std::pair<int32_t, int32_t>> writes = {
        {256, 600},  {1280, 516}, {1792, 100}, {2560, 4}, {256, 4},
        {2560, 600}, {3584, 516}, {4096, 100}, {4864, 4}, {2560, 4}};
    ASSERT_EQ(m.Writes.size(), writes.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(m.Writes[i].Address, writes[i].first) << i;
        EXPECT_EQ(m.Writes[i].Length, writes[i].second) << i;
    }
}

TEST(ChainWriter, RemovalWritesTheFlagsWordOnlyAndChecksTheMemoryTookIt) {
    TSteppedMemory m(4096);
    TArcStream r = Record(512, 512, 0x44);
    std::copy(r.Bytes.begin(), r.Bytes.end(), m.Bytes.begin() + 512);
    PutHeader(m, 0, 512, 0, 0x0005);
    TArchive store(0, 4096, m);
    store.Load();
    ASSERT_EQ(store.Count(), 2);
    TStreamVec before = m.Bytes;

    // A memory that acknowledges the write but keeps the old bits.
    m.Change = [](int32_t, TStreamVec&) { return false; };
    EXPECT_THROW(store.RemoveRecord(1), TDeviceError);
    EXPECT_EQ(store.Count(), 2) << "still live on the device: still listed";
    EXPECT_EQ(store.DeadBytes, 0);

    m.Change = {};
    store.RemoveRecord(1);
    ASSERT_EQ(m.Writes.size(), 2u);
    for (const auto& w : m.Writes) {
        EXPECT_EQ(w.Address, 512 + 6);
        EXPECT_EQ(w.Length, 2);
    }
    before[512 + 6] = 0;
    EXPECT_EQ(m.Bytes, before) << "nothing but the Flags word changed";
    EXPECT_EQ(store.DeadBytes, 512);
    EXPECT_EQ(store.Count(), 1);
}

TEST(ChainWriter, ReadBackFailuresLeaveNoListedRecordAndATakeBackMendsTheTail) {
    struct Case {
        const char* Name;
        int32_t Offset;    // from the record's start: the byte the memory gets wrong
        size_t Write;      // in the write of this many bytes
        bool Verify;       // the record is read back before it is linked
        std::string Error; // what the append throws
        int32_t FailedAt;  // the address it names (-1: none)
        bool MendedTail;   // after the take-back the tail is erased again
        int32_t Dead;      // dead bytes after the take-back
    };
    const Case cases[] = {
        {"a byte of the record", 100, 300, true, "IDS_VerifyFailed", 1024 + 100, true, 1024},
        {"the end mark", 1024, 4, true, "IDS_VerifyFailed", 1024 + 1024, false, 0},
        // The Length is read back even without verifying; a bit left set is cleared by writing again.
        {"the Length", 1, 4, false, "none", -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSteppedMemory m(8192);
        PutHeader(m, 0, 1024, 0, 0x0005);
        TArchive store(0, 8192, m);
        store.Load();
        bool failedOnce = false;
        m.Change = [&](int32_t address, TStreamVec& data) {
            int32_t i = 1024 + c.Offset - address;
            if (!failedOnce && data.size() == c.Write && i >= 0 && i < int32_t(data.size())) {
                // A bit to program is left erased; an erased byte gets a bit cleared.
                data[size_t(i)] = data[size_t(i)] == 0xFF ? 0xEF : 0xFF;
                failedOnce = true;
            }
            return true;
        };
        TArcStream r = Record(1024, 300, 0x00);
        TChainWriter writer(store, c.Verify);
        std::string error = "none";
        try {
            writer.Add(r);
            writer.Commit();
        } catch (const TDeviceError& e) {
            error = e.Message.Id;
            ASSERT_EQ(e.Message.Args.size(), 1u);
            EXPECT_EQ(e.Message.Args[0], FormatHex(uint32_t(c.FailedAt)));
            EXPECT_EQ(store.Count(), 1);
            EXPECT_EQ(GetU32(&m.Bytes[1024]), EndMark) << "not linked";
            writer.TakeBack();
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_TRUE(failedOnce);
        store.Load();
        EXPECT_EQ(store.DirtyTail, !c.MendedTail);
        EXPECT_EQ(store.DeadBytes, c.Dead);
        if (c.Error == "none") {
            EXPECT_EQ(store.Count(), 2);
            EXPECT_EQ(GetU32(&m.Bytes[1024]), 1024u);
        } else {
            EXPECT_EQ(store.Count(), 1);
        }
        if (!c.MendedTail) {
            EXPECT_EQ(store.TailSpace(), 0) << "nothing fits behind unerased bytes";
            EXPECT_EQ(ErrorId([&] { store.AppendRecord(Record(256, 256, 1)); }), "IDS_NotEnaphArcSpace");
        }
    }
}

} // namespace

namespace {

TEST(ChainWriter, ALengthBehindTheFirstRecordThatLandsWrongNeverPassesForAWrite) {
    // The second record's Length (512) lands with its lowest bit left erased: 513. Verifying, the
    // read-back finds it before the first record is linked; without, the chain read anew does.
    for (bool verify : {true, false}) {
        SCOPED_TRACE(verify ? "verifying" : "not verifying");
        TSteppedMemory m(8192);
        TArchive store(0, 8192, m);
        store.Load();
        m.Change = [](int32_t address, TStreamVec& data) {
            if (address == 1024)
                data[0] |= 0x01;
            return true;
        };
        TChainWriter writer(store, verify);
        std::string error = "none";
        try {
            writer.Add(Record(1024, 300, 0x11));
            writer.Add(Record(512, 512, 0x22));
            writer.Commit();
            TArchive reloaded(0, 8192, m);
            reloaded.Load();
            writer.RequireListed(reloaded);
        } catch (const TDeviceError& e) {
            error = e.Message.Id;
            EXPECT_EQ(e.Message.Args, std::vector<std::string>{FormatHex(1024)});
        }
        EXPECT_EQ(error, "IDS_VerifyFailed");
        if (verify) {
            EXPECT_EQ(GetU32(&m.Bytes[0]), EndMark) << "the first record stays unlinked";
            m.Change = {};
            writer.TakeBack();
            store.Load();
            EXPECT_EQ(store.Count(), 0);
            EXPECT_EQ(store.DeadBytes, 1024 + 512) << "both removed, the second one's Length mended";
            EXPECT_FALSE(store.DirtyTail);
        }
    }
}

} // namespace
