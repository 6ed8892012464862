#pragma once
// Byte-addressed data sources: device memory over USB (TArcFlash) and images of device bytes in
// PC memory (TRAMFlash). The record store works on either through ReadAt and WriteAt.
#include "Progress.h"

#include <cstdint>

class TItemBase {
public:
    virtual ~TItemBase() = default;
    virtual void ReadAt(int32_t address, uint8_t* buffer, int32_t length) = 0;
    // progress: reports of a long write (device memory writes in pieces); others ignore it.
    virtual void WriteAt(int32_t address, const uint8_t* buffer, int32_t length,
                         const TProgressFn& progress = {}) = 0;
};

class TUDataSource : public TItemBase {
public:
    uint16_t PageSize = 0;
    uint16_t MemID = 0;
    int32_t Size = 0;

    // A large block in one exchange of the memory (device memory: one command for the whole
    // length, with progress as it moves). Sources without such exchanges write or read it as
    // they do any block.
    virtual void WriteWhole(int32_t address, const uint8_t* buffer, int32_t length,
                            const TProgressFn& progress = {}) {
        WriteAt(address, buffer, length, progress);
    }
    virtual void ReadWhole(int32_t address, uint8_t* buffer, int32_t length,
                           const TProgressFn& progress = {}) {
        ReadAt(address, buffer, length);
        if (progress)
            progress(100);
    }
};
