#pragma once
// An image of device bytes in PC memory. Copies are independent: the image is copied whole.
#include "ByteVec.h"
#include "DataSource.h"

#include <stdexcept>

class TRAMFlash : public TUDataSource {
public:
    TByteVec Image;

    // Reads outside the image are refused rather than run past it.
    void ReadAt(int32_t address, uint8_t* buffer, int32_t length) override;
    // Images are filled directly through Image, never written through the data source.
    void WriteAt(int32_t, const uint8_t*, int32_t, const TProgressFn& = {}) override {
        throw std::logic_error("TRAMFlash images are not written through WriteAt");
    }
};
