#pragma once
// A record (or a whole file) being built in PC memory, with the data-source face the item
// functions use: reads copy out, writes overwrite in place, Append grows the bytes.
#include "ByteVec.h"
#include "DataSource.h"

#include <cstddef>

using TStreamVec = TByteVec;

class TArcStream : public TUDataSource {
public:
    TStreamVec Bytes;

    TArcStream() = default;
    // withHeader: start with an empty record header (Length 0, Id 0, Flags 0x0005).
    explicit TArcStream(bool withHeader);
    explicit TArcStream(TStreamVec bytes) : Bytes(std::move(bytes)) {}

    // Both refuse to run past the bytes held; writes never grow the stream.
    void ReadAt(int32_t address, uint8_t* buffer, int32_t length) override;
    void WriteAt(int32_t address, const uint8_t* buffer, int32_t length,
                 const TProgressFn& progress = {}) override;
    void Append(const uint8_t* buffer, size_t length);

    size_t ByteCount() const { return Bytes.size(); }
    // The Length in the record header at offset 0; 0 while fewer than 4 bytes are held.
    uint32_t DeclaredLength() const;
};
