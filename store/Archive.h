#pragma once
// The record store: lists the live records of a chain in a data source, appends records at its
// tail and removes records by clearing their Flags. Serves the program list, the whole-memory
// view of memory 1 and the inspection records of a fetched archive area.
#include "ArcStream.h"
#include "Record.h"

#include <cstdint>
#include <functional>
#include <string>

class TArchive;

// Fills the Columns of the newly listed record index.
using TArcDecoder = std::function<void(TArchive& store, int index)>;
// Decides whether the live record at address is listed.
using TArcFilter = std::function<bool(TArchive& store, int32_t address)>;

// Where another record begins behind the items of the record at address when that is not where
// its Length ends, or -1. A Length damaged longer or shorter can end the chain on a run of 0xFF
// bytes inside a record (an archive record's room): the walk then stops at a false end mark, and
// the record's items, followed on, lead to the record that truly comes next. The items of a
// record cut short or written wrongly end in erased bytes or garbage, never at a record.
int64_t RecordBehindItems(TUDataSource& source, int32_t address, uint32_t length, int32_t end);
// What a broken chain's message says of it: the record whose Length is damaged and where its
// items end (RecordBehindItems).
std::string FalseEndMark(int32_t address, int64_t itemsEnd);

class TArchive {
public:
    TArchive(int32_t start, int32_t end, TUDataSource& source, TArcDecoder decoder = {},
             TArcFilter filter = {});

    int32_t Start;
    int32_t End;
    int32_t Position = 0;
    int32_t DeadBytes = 0;
    int32_t LiveBytes = 0;
    TUDataSource& Source;
    TRecords Records;
    TArcDecoder Decoder;
    TArcFilter Filter;

    // Memory 1's stores ask Load for proof that the chain truly ends at its end mark: the items
    // of the record before it lead to no other record (RecordBehindItems).
    bool ProveEnd = false;

    // Rebuilds the list and counters from the chain. A chain that runs past End without an end
    // mark, a header Length below 8, or (ProveEnd) an end mark that a damaged Length led to
    // throws TKestaError (IDS_CorruptChain); the store is then left empty.
    void Load();
    // Appends the record held in stream at Position (WriteUnlinked, then LinkRecord) and returns
    // its address. A record that would not leave room for the end mark before End, or a tail that
    // is not erased, is refused (IDS_NotEnaphArcSpace) before anything is written.
    int32_t AppendRecord(const TArcStream& stream, const TProgressFn& progress = {});

    // The steps of an append, so that whatever transfer fails the chain stays walkable and lists
    // only complete records. WriteUnlinked writes the record at address (Position or behind
    // records written unlinked before it) with its Length word still erased, so its first word
    // still reads as the end mark, then the end mark behind its declared Length. Position does
    // not move. Refused like AppendRecord before anything is written.
    void WriteUnlinked(const TArcStream& stream, int32_t address, const TProgressFn& progress = {});
    // The refusals of WriteUnlinked, without writing.
    void RequireRoom(const TArcStream& stream, int32_t address) const;
    // Writes the Length at address on its own (flash only clears bits: the end mark becomes the
    // Length), reads it back, and lists the record. A Length that reads back with bits still set
    // is written once more; any other difference throws TDeviceError (IDS_VerifyFailed).
    void LinkRecord(int32_t address, uint32_t length);
    // Lists a record written with its Length set behind one that LinkRecord has just linked: the
    // chain reaches it through that one. Position moves behind it.
    void ListLinked(int32_t address, uint32_t length);
    // Makes the record of an append that did not finish a removed record: a listed one is removed;
    // a linked one gets its Flags cleared; an unlinked one whose bytes were partly written gets its
    // Flags cleared and is then linked, when the word behind it reads `behind` (the end mark, or
    // the Length of the removed record that follows). False when it was left as it was (nothing of
    // it written, or not safe to link). Only a listed record's removal keeps the counters; after
    // any other the store needs a Load. Device errors pass through.
    bool AbandonRecord(int32_t address, uint32_t length, uint32_t behind = 0xFFFFFFFF);

    // Rewrites only the Flags word of listed record index with 0x0000, reads the header back and
    // drops the record from the list; later records move down. A record the memory still shows
    // live throws TDeviceError and stays listed.
    void RemoveRecord(int16_t index);

    // True when the bytes behind the end mark are not erased (an append that never got linked):
    // nothing can go at the tail until the device packs the memory, so the tail counts as empty.
    bool DirtyTail = false;

    int32_t Capacity() const { return End - Start - 4; }
    int32_t FreeSpace() const { return Capacity() - LiveBytes; }
    int32_t TailSpace() const { return DirtyTail ? 0 : Capacity() - LiveBytes - DeadBytes; }
    int Count() const { return int(Records.size()); }

    int32_t ReadItem(int index, int16_t id, uint8_t* buffer, int32_t maxLength);
    int32_t ReadItemBytes(int index, int16_t id, TByteVec& target);

private:
    // Writes 0x0000 over the Flags word at address and reads the header back; true when the
    // record now reads removed.
    bool ClearFlags(int32_t address);
    void List(int32_t address, int32_t length);
    void Sort();
    const TRecord& At(int index) const;
};
