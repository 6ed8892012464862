#pragma once
// Appends the records of one operation (a package, a backup) at the tail of a store so that they
// appear together or not at all: each record is written with its Length still erased and read
// back when asked; Commit then links them from the last to the first, so the write of the first
// record's Length makes all of them part of the chain at once. Until then a reader of the chain
// sees it end where it ended before. When the operation fails, TakeBack turns what was written
// into removed records, so the tail behind the chain is erased again.
#include "ArcStream.h"
#include "Progress.h"

#include <cstdint>
#include <vector>

class TArchive;

class TChainWriter {
public:
    TChainWriter(TArchive& store, bool verify) : Target(store), Verify(verify) {}

    // Writes one record behind those added before and reads it back (when verifying). progress
    // covers the record: writing 90, reading back 10 (writing all of it without the read-back).
    // A read-back that differs throws TDeviceError (IDS_VerifyFailed with the first address that
    // differs). Returns the record's address.
    int32_t Add(const TArcStream& stream, const TProgress& progress = {});
    // Links every record added, the first one last, and lists them in the store.
    void Commit();

    TArchive& Store() { return Target; }
    // Whether anything was sent to the memory.
    bool Wrote() const { return !Records.empty(); }

    // After a failure before Commit finished: every record written, or linked, becomes a removed
    // record, from the last to the first, so that nothing of the operation is ever listed; then
    // the store is loaded anew. Stops at the first device error (the detector is gone): what is
    // not linked stays invisible. Never throws.
    void TakeBack() noexcept;

private:
    void ReadBack(int32_t address, const TByteVec& written, uint32_t length, const TProgress& progress);

    struct TWritten {
        int32_t Address;
        uint32_t Length;
    };
    TArchive& Target;
    bool Verify;
    bool Committed = false;
    std::vector<TWritten> Records;
};
