/*
 * Asks the device where the archive lies, checks that area against memory 1's size, then sizes the
 * image to it and reads the whole area in one call.
 */
#include "ArchiveArea.h"

#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"

void LoadArchiveArea(TUSBConnection& usb, uint16_t programId, uint16_t archiveNumber, TRAMFlash& image,
                     uint32_t memorySize, const TProgressFn& progress) {
    TArchiveLocation at = QueryArchiveInfo(usb, archiveNumber, programId);
    // Summed in 64 bits so a large Address cannot wrap past the check; a Length above INT32_MAX
    // would not fit the image's int32 Size.
    if (uint64_t(at.Address) + at.Length > memorySize || at.Length > uint32_t(INT32_MAX))
        throw TKestaError(TMessage("IDS_CorruptChain", {},
                                   "archive " + std::to_string(archiveNumber) + " of program " +
                                       std::to_string(programId) + " said to be " +
                                       std::to_string(at.Length) + " bytes @" + FormatHex(at.Address)));
    image.Image.assign(at.Length, 0xFF);
    image.MemID = 1;
    image.Size = int32_t(at.Length);
    usb.ReadData(image.Image, at.Address, 1, progress);
}
