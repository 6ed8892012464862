#pragma once
// A loaded package ("*.pkg", "*.spg") or FPGA image record ("*.arc"), turned into the write
// streams that go to the detector: the package's own records padded to the page size of memory 1,
// then one reserved archive record per archive of the program.
#include "ArcStream.h"
#include "PackedDateTime.h"
#include "ProgramHeader.h"
#include "Prompter.h"

#include <cstdint>
#include <string>
#include <vector>

// Items of a package's program record.
enum TPackItemId : int16_t {
    ItemHeader = 0,
    ItemBody = 1,
    ItemNames = 2,
    ItemArchiveSizes = 3,
    ItemSettings = 4,
    ItemArchiveNumbers = 11,
    ItemArchiveKinds = 14,
};

class TPackItems {
public:
    std::vector<TArcStream> Streams;
    uint32_t PadPageSize = 0;
    TProgramHeader Header;
    bool IsSystem = false;

    // Reads, validates and pads the file. An invalid file shows "IDS_InvalidPackage" through the
    // prompter and returns false; the package is then empty.
    bool LoadPackage(const std::string& fileName, uint32_t pageSize, bool system, TPrompter& prompter);
    // The same over a file already in memory. The bytes are taken over, so the program record
    // needs no second copy.
    bool LoadPackageBytes(TByteVec file, uint32_t pageSize, bool system, TPrompter& prompter);
    // Makes one FPGA image record, padded as a later record, the only stream. A record with a
    // Length below 8 or beyond its bytes, or without items 0 and 1, throws TKestaError
    // (IDS_InvalidPackage) and leaves the package as it was.
    void LoadImageRecord(TByteVec record, uint32_t pageSize);

    // Bytes the streams take in memory 1; the system program record goes to memory 0 instead.
    int64_t TotalSize() const;
    // Sets LoadTime and Size in item 0 of stream 0 (and in Header) before writing.
    void StampHeader(TPackedDateTime now = TPackedDateTime::Now());
    bool IsComplete(int index) const;
    // Index of the first archive record stream with that archive number, or -1.
    int FindArchiveStream(uint32_t archiveNumber);
    // Makes that stream complete (zero bytes up to its Length) and copies bytes to the start of its
    // archive area. Bytes longer than the area are refused (IDS_NotEnaphArcSpace) with nothing
    // changed; no stream with the number: nothing changes.
    void FillArchiveStream(uint32_t archiveNumber, const TByteVec& bytes);

private:
    void Clear();
};
