#pragma once
// Appends the records of one operation (a package, a backup) at the tail of a store so that they
// appear together or not at all. The first record is written with its Length still erased, so a
// reader of the chain sees it end where it ended before; the records behind it are written with
// their Lengths set, out of the chain's reach while the first one ends it. Commit writes the end
// mark behind the last record and then the first record's Length, which makes all of them part
// of the chain at once. Each record goes to the memory in one exchange (with the end mark behind
// it when that follows its bytes directly) and is read back in one when asked. When the
// operation fails, TakeBack turns what was written into removed records, so the tail behind the
// chain is erased again.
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
    // Writes the end mark behind the last record unless it went with it (read back when
    // verifying), then links the first record, which lists them all in the store.
    void Commit();

    // After Commit and a new Load of the chain (into reloaded): every record added is listed
    // where it was written. Without the read-back the Lengths behind the first record are not
    // read before the link; one that landed wrong shows here. Throws TDeviceError
    // (IDS_VerifyFailed with the address of the first record missing).
    void RequireListed(const TArchive& reloaded) const;

    TArchive& Store() { return Target; }
    // Whether anything was sent to the memory.
    bool Wrote() const { return !Records.empty(); }

    // After a failure before Commit finished: every record written, or linked, becomes a removed
    // record, from the last to the first, so that nothing of the operation is ever listed; then
    // the store is loaded anew. Stops at the first device error (the detector is gone): what is
    // not linked stays invisible. Never throws.
    void TakeBack() noexcept;

private:
    // Reads the bytes written at address back; from offset markAt on they are the end mark.
    void ReadBack(int32_t address, const TByteVec& written, size_t markAt, const TProgress& progress);

    struct TWritten {
        int32_t Address;
        uint32_t Length;
        bool EndMark; // the end mark behind it went in the same exchange
    };
    TArchive& Target;
    bool Verify;
    bool Committed = false;
    std::vector<TWritten> Records;
};
