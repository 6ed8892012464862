#pragma once
// The developer's write of a program image (a loader, "*.ldr") straight into device memory: for
// program id 0 at the loader address of the identity record in memory 0, for any other id at the
// address the detector gives for that program in memory 1. Refused before anything is written
// when the file is missing or empty, when the detector gives no address, or when the image would
// run past the memory's end; written in pieces and read back.
#include "ByteVec.h"
#include "DeviceInfo.h"
#include "Progress.h"
#include "Prompter.h"

#include <cstdint>
#include <optional>
#include <string>

class TArchive;
class TUSBConnection;

struct TImageTarget {
    uint16_t MemID = 0;
    uint32_t Address = 0;
};

// The detector's address for "no such program".
constexpr uint32_t NoImageAddress = 0xFFFFFFFF;

// Number of the first program with ProgramId id in the detector's own program list (live program
// records in chain order, the order CmdGetProgramAddr counts in), or the number of programs when
// none has that id. store is the view of every live record; null counts as an empty memory.
uint32_t DeviceProgramNumber(TArchive* store, uint16_t id);

// Where the image for program id goes (asks the detector for an id other than 0).
TImageTarget ProgramImageTarget(TUSBConnection& usb, TArchive* store, const TDeviceInfo& info, uint16_t id);

// Throws TKestaError when an image of size bytes cannot go to target: IDS_ImageEmpty,
// IDS_ImageNoTarget (the detector answered NoImageAddress), IDS_ImagePastEnd (beyond memorySize).
void CheckImageTarget(const TImageTarget& target, uint64_t size, uint32_t memorySize, uint16_t id,
                      const std::string& path);

// Writes image at target in pieces and, when verify, reads it back: a difference throws
// TDeviceError (IDS_VerifyFailed with the first address that differs).
void WriteProgramImage(TUSBConnection& usb, const TImageTarget& target, const TByteVec& image, bool verify,
                       const TProgress& progress = {});

// The whole operation: the file's size and the target checked, the question naming file, size,
// memory and address (declined: empty), the file read and written with progress. Returns where
// it was written. Errors throw TKestaError; nothing is written before the question is answered.
std::optional<TImageTarget> RunProgramImageWrite(TUSBConnection& usb, TArchive* store,
                                                 const TDeviceInfo& info, TPrompter& prompter, uint16_t id,
                                                 const std::string& path, bool verify);
