/*
 * Reads from a byte image held in memory, with range checks.
 */
#include "RamFlash.h"

#include "Error.h"
#include "Format.h"

#include <algorithm>

void TRAMFlash::ReadAt(int32_t address, uint8_t* buffer, int32_t length) {
    // A non-positive length returns before the range check, so it succeeds at any address.
    if (length <= 0)
        return;
    // The end is computed in 64 bits: 0x7FFFFFF0 + 0x20 would overflow int32.
    if (address < 0 || int64_t(address) + length > int64_t(Image.size()))
        throw TKestaError(TMessage("IDS_CorruptChain", {},
                                   "read of " + std::to_string(length) + " bytes @" +
                                       FormatHex(uint32_t(address)) + " past the end of a " +
                                       std::to_string(Image.size()) + "-byte image"));
    std::copy_n(Image.begin() + address, length, buffer);
}
