/*
 * Passes each memory access straight to the USB connection, tagged with this memory's MemID and
 * the address reinterpreted as unsigned. Splitting into pieces, whole-frame transfers and progress
 * reports are all left to the connection's methods.
 */
#include "ArcFlash.h"

#include "UsbConnection.h"

void TArcFlash::ReadAt(int32_t address, uint8_t* buffer, int32_t length) {
    Connection->ReadBlock(buffer, length, uint32_t(address), MemID);
}

void TArcFlash::WriteAt(int32_t address, const uint8_t* buffer, int32_t length, const TProgressFn& progress) {
    Connection->WriteData(buffer, length, uint32_t(address), MemID, progress);
}

void TArcFlash::WriteWhole(int32_t address, const uint8_t* buffer, int32_t length,
                           const TProgressFn& progress) {
    Connection->WriteWhole(buffer, length, uint32_t(address), MemID, progress);
}

void TArcFlash::ReadWhole(int32_t address, uint8_t* buffer, int32_t length, const TProgressFn& progress) {
    Connection->ReadWhole(buffer, length, uint32_t(address), MemID, progress);
}
