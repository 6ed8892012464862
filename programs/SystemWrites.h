#pragma once
// Writes into a device memory that are read back before anything relies on them: the system
// program's record in memory 0, the loader's address in the identity record, and the records a
// complete system write puts into memory 1 from its start.
#include "ByteVec.h"
#include "Progress.h"

#include <cstdint>

class TUDataSource;

// Offset of LoaderDataAddr in the identity record at address 0 of memory 0.
constexpr int32_t LoaderDataAddrOffset = 4;

// Writes bytes at address and, when verify is set, reads them back in pieces; a difference
// throws TDeviceError (IDS_VerifyFailed with the first address that differs). progress covers
// the write and the read-back.
void WriteVerified(TUDataSource& memory, int32_t address, const TByteVec& bytes, bool verify,
                   const TProgress& progress = {});

// Writes the system program's record at address in memory 0, over the one there. The part behind
// its first page goes first and the first page last: a write cut off part way leaves the old
// record's header (its Length and Version) in place, so the interrupted update is offered again
// as an update instead of being refused as already installed.
void WriteSystemRecord(TUDataSource& memory0, int32_t address, const TByteVec& record, bool verify,
                       const TProgress& progress = {});

// Writes LoaderDataAddr (4 bytes at address 4 of memory 0) and reads it back when verifying.
void WriteLoaderDataAddress(TUDataSource& memory0, uint32_t value, bool verify);
