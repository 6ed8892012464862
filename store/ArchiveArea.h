#pragma once
// Fetches one archive area of a program from memory 1 into an image, whole, with one chunked read.
#include "RamFlash.h"
#include "UsbConnection.h"

#include <cstdint>

// The area the device names must lie inside memory 1 (memorySize bytes); anything else is a
// corrupt answer (IDS_CorruptChain) and nothing is read.
void LoadArchiveArea(TUSBConnection& usb, uint16_t programId, uint16_t archiveNumber, TRAMFlash& image,
                     uint32_t memorySize, const TProgressFn& progress = {});
