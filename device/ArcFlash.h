#pragma once
// One device memory reached over the USB link.
#include "DataSource.h"

class TUSBConnection;

class TArcFlash : public TUDataSource {
public:
    explicit TArcFlash(TUSBConnection& connection) : Connection(&connection) {}

    void Init(uint16_t memID, uint16_t pageSize, int32_t size) {
        MemID = memID;
        PageSize = pageSize;
        Size = size;
    }

    // One CmdReadMem exchange for the whole length.
    void ReadAt(int32_t address, uint8_t* buffer, int32_t length) override;
    // Chunked above 511 bytes, each piece reported to progress.
    void WriteAt(int32_t address, const uint8_t* buffer, int32_t length,
                 const TProgressFn& progress = {}) override;
    // One CmdWriteMem or CmdReadMem exchange for the whole length, moved in whole bus frames.
    void WriteWhole(int32_t address, const uint8_t* buffer, int32_t length,
                    const TProgressFn& progress = {}) override;
    void ReadWhole(int32_t address, uint8_t* buffer, int32_t length,
                   const TProgressFn& progress = {}) override;

private:
    TUSBConnection* Connection;
};
