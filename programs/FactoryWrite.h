#pragma once
// The factory's write of a complete system: the memories tested, a fresh identity record, the
// system program's record in memory 0 and the package's further records in memory 1 from its
// start, ended by the end mark. Whatever memory 1 held before is gone from the chain afterwards.
//
// Order of the writes: after the test, the identity record goes first with LoaderDataAddr 0, the
// records follow, and LoaderDataAddr is written last. A write cut off part way therefore leaves a
// detector with its identity and geometry that reports no system program, which the factory
// write can simply be run on again. The memory test overwrites the identity, so a write cut off
// between the test and the identity's read-back leaves a record without plausible geometry: the
// record read before the test is kept in the operation journal (written before the test), and a
// repeated write takes its geometry from there.
#include "DeviceInfo.h"
#include "Prompter.h"

#include <cstdint>
#include <optional>
#include <string>

class TUSBConnection;

// What the production page's edits give the identity record.
struct TFactoryFields {
    uint32_t Serial = 0;
    int Day = 1;
    int Month = 1;
    int Year = 2000;
    uint32_t HardwareVersion = 0;
};

// The identity record a complete write puts at address 0 of memory 0: a fresh record (Reserved0
// 0xFFFFFFFF, Flags 0x0012, the serial, the manufacture date at midnight, the hardware version in
// VersionB where the identity writes keep it) keeping the page sizes, flash sizes, loader version,
// FPGA version and loader address of the record read from the detector: without them the
// detector would report no memory at all.
TDeviceInfo FactoryIdentity(const TDeviceInfo& read, const TFactoryFields& fields);

// Bytes the memory test covers at the start of each memory.
constexpr int MemoryTestBytes = 4096;

// Writes 2048 16-bit words 0, 1, 2 ... at address 0 of memory 0, then of memory 1, each in one
// exchange, and compares them read back. A difference shows "IDS_UsbTestFailed" (memory 0) or
// "IDS_ArcFlashIsInvalid" (memory 1) and returns false; the bytes the test overwrote are then
// written back as they were, so a detector that fails keeps its identity record.
bool TestMemories(TUSBConnection& usb, TPrompter& prompter);

struct TFactoryEnv {
    TUSBConnection& Usb;
    TDeviceInfo Read; // the identity record read from the detector at attach
    TPrompter& Prompter;
    bool Verify = true;
    // Where the write keeps its journal; empty: none kept, and a cut write's record read before
    // its test cannot be found again.
    std::string JournalFolder = {};
    // Set once the memory test has run: whether both memories passed it.
    std::optional<bool> MemoryTestPassed = {};
};

// The whole factory write of the package at path (already resolved). Begins the exchange and
// ends it when it stops early; after a complete write CmdSystemUpdated closes it instead. A
// missing file, a package that is invalid or does not fit the memories and a detector without
// plausible geometry (and no journal of a cut factory write to take it from) are refused before
// anything is written. The journal is written before the memory test and removed when the write
// is complete or the test failed and put its bytes back; any other failure leaves it for the next
// attach. True when the system was written; written then holds the identity record as it now
// stands in memory 0.
bool FlashSystem(TFactoryEnv& env, const std::string& path, const TFactoryFields& fields,
                 TDeviceInfo* written = nullptr);
