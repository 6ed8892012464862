#pragma once
// The 12-byte header that starts every command: Cmd u16, MemID u16, Addr u32, Len i32.
#include <array>
#include <cstdint>

enum TCommand : uint16_t {
    CmdWriteMem = 0,
    CmdReadMem = 1,
    CmdProgramsChanged = 5,
    CmdGetProgramAddr = 7,
    CmdStartDefrag = 8,
    CmdGetScreen = 9,
    CmdGetDefragProgress = 10,
    CmdGetArchiveInfo = 11,
    CmdGetDeviceInfo = 12,
    CmdSystemUpdated = 13,
    CmdGetScreenInfo = 15,
    CmdGetState = 16,
    CmdBeginExchange = 17,
    CmdEndExchange = 18,
    CmdCheckScreenShots = 19,
};

// Answer markers: the only values the workstation checks.
constexpr uint32_t StateNotReady = 0x525804FC;
constexpr uint32_t ScreenShotsSupported = 0x4F9EA4C3;

struct TCmdHeader {
    static constexpr int Size = 12;

    uint16_t Cmd = 0;
    uint16_t MemID = 0;
    uint32_t Addr = 0;
    int32_t Len = 0;

    TCmdHeader() = default;
    TCmdHeader(uint16_t cmd, uint16_t memID, uint32_t addr, int32_t len)
        : Cmd(cmd), MemID(memID), Addr(addr), Len(len) {}

    std::array<uint8_t, Size> Bytes() const;
    static TCmdHeader FromBytes(const uint8_t* p);
};
