#pragma once
// A detector that behaves like the real one behind the USB calls: both flash memories, every
// command with the device's answers, plug and unplug, the not-ready state, screenshots, fault
// injection, a command log, the flash-discipline check and a bus-time account.
#include "CmdHeader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using TSimBytes = std::vector<uint8_t>;

// What a transfer carries, for telling where bus time goes beyond the link's limit.
enum class TSimBusUse { Command, Data, Answer };

// USB 2.0 full speed: 64-byte packets, at most 19 bulk packets in a 1 ms frame, and every
// transfer takes at least one frame.
struct TSimBusAccount {
    uint64_t Transfers = 0;
    uint64_t Bytes = 0;
    uint64_t Packets = 0;
    uint64_t TimeUs = 0;
    // The same figures by use: command headers, data written, answers read (acknowledgements too).
    uint64_t UseBytes[3] = {};
    uint64_t UseTimeUs[3] = {};

    void Add(uint64_t bytes, TSimBusUse use = TSimBusUse::Data);
    // What the bytes moved would take at the link's limit, transfers packed end to end.
    double LimitUs() const;
    // Bus time of one use beyond what its bytes need at the limit: whole frames per transfer.
    double OverLimitUs(TSimBusUse use) const;
};

// Timeout: the transfer does not go through (a write's data stays awaited). ShortAnswer: the next
// answer comes back half. Unplug: the device is pulled out during the transfer; of a write's data
// the first half of its packets has arrived and is programmed. CorruptWrite: the data of a memory
// write lands with one bit that it should have programmed left erased, as failing flash holds it.
enum class TSimFaultKind { Timeout, ShortAnswer, Unplug, CorruptWrite };

struct TSimFault {
    TSimFaultKind Kind = TSimFaultKind::Timeout;
    uint64_t Transfer = 0; // 1-based count of bulk transfers since the device was opened in this process
};

struct TSimSettings {
    uint32_t PageSize[2] = {256, 256};
    uint32_t FlashSize[2] = {1u << 20, 8u << 20};
    bool Plugged = true;
    bool Ready = true;
    bool ScreenShots = true;
    int ScreenWidth = 320;
    int ScreenHeight = 240;
    int ScreenBytesPerPixel = 2;           // as CmdGetScreenInfo reports it
    uint32_t DefragStepBytes = 256 * 1024; // moved per progress poll
    bool DefragStalls = false;             // progress never advances
};

class TSimDevice {
public:
    TSimDevice();

    TSimSettings Settings;
    TSimBytes Memory[2];
    std::vector<TCmdHeader> CommandLog;
    std::vector<std::string> Violations;
    std::vector<TSimFault> Faults;
    TSimBusAccount Bus;
    TSimBytes Screen; // RGB565, little-endian, row by row

    // Memories erased to the sizes of Settings, except the geometry in the identity record at
    // address 0 of memory 0 (StoreGeometry); the screen drawn.
    void Reset();
    // Writes the page and flash sizes of Settings into the identity record, as the factory's
    // programmer leaves them before anything else is written. The device answers CmdGetDeviceInfo
    // with the stored record as it is, so whatever is written there later is what it reports.
    void StoreGeometry();

    // Plug and unplug; every open handle dies with an unplug.
    void Plug();
    void Unplug();
    uint32_t PlugGeneration() const { return Generation; }
    // Called after plugging changes, so a window can notice as it would with real hardware.
    std::function<void()> OnPlugChange;

    // The USB face: bytes sent to endpoint 0x02 and read from 0x81. Results as libusb gives them.
    int BulkWrite(const uint8_t* data, int size);
    int BulkRead(uint8_t* data, int size);
    uint64_t TransferCount() const { return Transfers; }

    // Writes a record with Length 4 where the chain ends, as a damaged memory would hold.
    void CorruptChain();

    bool InExchange() const { return Exchange; }
    bool Defragmenting() const { return Defrag.Active; }
    // Runs a started defragmentation to its end, as the device does on its own.
    void FinishDefrag() {
        while (Defrag.Active)
            StepDefrag();
    }

private:
    void Execute(const TCmdHeader& h);
    void WriteMemory(uint16_t memID, uint32_t addr, const uint8_t* data, uint32_t len);
    void FailToProgram(uint16_t memID, uint32_t addr, TSimBytes& data) const;
    void Answer(TSimBytes bytes);
    void AnswerWords(std::initializer_list<uint32_t> words);
    TSimBytes DeviceInfoAnswer() const;
    void SystemUpdated();
    void StartDefrag();
    void StepDefrag();
    bool TakeFault(TSimFaultKind& kind);
    void DrawScreen();

    uint64_t Transfers = 0;
    uint32_t Generation = 1;
    bool Exchange = false;
    bool FactoryRewrite = false; // between a memory test and the system-updated notice
    // The loader image area of the program whose address CmdGetProgramAddr gave last: the device
    // erases it itself before a developer's image is programmed there.
    uint32_t ImageAreaStart = 0;
    uint32_t ImageAreaEnd = 0;

    // Protocol state: after a CmdWriteMem header the data follows.
    bool ExpectData = false;
    TCmdHeader Pending;
    TSimBytes DataIn;
    size_t CorruptAt = SIZE_MAX; // index into DataIn of a write the flash fails to program
    bool HasAnswer = false;
    TSimBytes AnswerBytes;
    size_t AnswerPos = 0;
    bool ShortNext = false;

    struct TDefrag {
        bool Active = false;
        std::vector<std::pair<uint32_t, uint32_t>> Moves; // source address, length of each live record
        size_t Next = 0;
        uint32_t NextOffset = 0; // bytes of the current record already moved
        uint32_t Dest = 0;
        uint64_t Total = 0;
        uint64_t Done = 0;
    } Defrag;
};
