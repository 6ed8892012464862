#pragma once
// The record store: lists the live records of a chain in a data source, appends records at its
// tail and removes records by clearing their Flags. Serves the program list, the whole-memory
// view of memory 1 and the inspection records of a fetched archive area.
#include "ArcStream.h"
#include "Record.h"

#include <cstdint>
#include <functional>

class TArchive;

// Fills the Columns of the newly listed record index.
using TArcDecoder = std::function<void(TArchive& store, int index)>;
// Decides whether the live record at address is listed.
using TArcFilter = std::function<bool(TArchive& store, int32_t address)>;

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

    // Rebuilds the list and counters from the chain. A chain that runs past End without an end
    // mark, or a header Length below 8, throws TKestaError (IDS_CorruptChain); the store is then
    // left empty.
    void Load();
    // Writes the record held in stream at Position, then the end mark behind its declared Length,
    // and lists it; returns its address. A record that would not leave room for the end mark
    // before End is refused (IDS_NotEnaphArcSpace) before anything is written.
    int32_t AppendRecord(const TArcStream& stream);
    // Clears the Flags of listed record index and drops it from the list; later records move down.
    void RemoveRecord(int16_t index);

    int32_t Capacity() const { return End - Start - 4; }
    int32_t FreeSpace() const { return Capacity() - LiveBytes; }
    int32_t TailSpace() const { return Capacity() - LiveBytes - DeadBytes; }
    int Count() const { return int(Records.size()); }

    int32_t ReadItem(int index, int16_t id, uint8_t* buffer, int32_t maxLength);
    int32_t ReadItemBytes(int index, int16_t id, TByteVec& target);

private:
    void List(int32_t address, int32_t length);
    void Sort();
    const TRecord& At(int index) const;
};
