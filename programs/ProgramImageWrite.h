#pragma once
// The developer's write of a program image (a loader, "*.ldr") straight into device memory: for
// program id 0 at the loader address of the identity record in memory 0, for any other id at the
// address the detector gives for that program in memory 1. Refused before anything is written
// when the file is missing or empty, when the detector gives no address, or when the image would
// leave its area: in memory 1 the program's image area (the data of item 1 of its record, which
// the detector erases before the write), in memory 0 anything that touches the identity record
// or the system record's header, or runs past the memory's end. Written in pieces and read back,
// under an operation journal that only a complete, verified write removes.
#include "ByteVec.h"
#include "DeviceInfo.h"
#include "OperationJournal.h"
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

// Where an image at target may lie: [Start, End) of its memory.
struct TImageArea {
    uint32_t Start = 0;
    uint32_t End = 0;
};

// Bytes at the system record's address that a program image must leave alone: the record's
// header and its program header item, which the version checks and the boot code read.
constexpr uint32_t SystemHeaderBytes = 8 + 8 + 34;

// The area of the image for program id: in memory 1 the data of item 1 of the first program
// record with that id (the area the detector's address must lie in; empty when store is null or
// holds none); in memory 0 the whole memory.
TImageArea ProgramImageArea(TArchive* store, const TDeviceInfo& info, const TImageTarget& target,
                            uint16_t id);

// Throws TKestaError when an image of size bytes cannot go to target: IDS_ImageEmpty,
// IDS_ImageNoTarget (the detector answered NoImageAddress), IDS_ImageOutsideArea (an address in
// memory 1 that is not in the program's image area), IDS_ImageAreaTooSmall (an image larger than
// the rest of that area), IDS_ImageOverSystem (memory 0: it would touch the identity record or
// systemAddress's record header), IDS_ImagePastEnd (beyond the end of memory 0).
void CheckImageTarget(const TImageTarget& target, const TImageArea& area, uint64_t size,
                      uint32_t systemAddress, uint16_t id, const std::string& path);

// Writes image at target in pieces and, when verify, reads it back: a difference throws
// TDeviceError (IDS_VerifyFailed with the first address that differs).
void WriteProgramImage(TUSBConnection& usb, const TImageTarget& target, const TByteVec& image, bool verify,
                       const TProgress& progress = {});

// The whole operation: the file's size and the target checked, the question naming file, size,
// memory and address (declined: empty), the file read and written with progress. Returns where
// it was written. Errors throw TKestaError; nothing is written before the question is answered.
// The journal (when journal names a folder) is written before the first write and removed only
// after the image reads back complete: any failure leaves it for the next attach, since the area
// then holds part of an image.
std::optional<TImageTarget> RunProgramImageWrite(TUSBConnection& usb, TArchive* store,
                                                 const TDeviceInfo& info, TPrompter& prompter, uint16_t id,
                                                 const std::string& path, bool verify,
                                                 const TJournalPlace& journal = {});
