/*
 * Simulates the detector behind USB bulk transfers: BulkWrite takes 12-byte commands and the data
 * phase of a pending memory write, Execute prepares the answer, and BulkRead hands it out in
 * packet-sized pieces. Two flash memories are byte vectors; memory 1 holds the record chain, which
 * is walked for archive lookup, program addresses, system updates and a stepwise defragmentation.
 * Every transfer raises Transfers, and queued faults keyed to that count inject timeouts, short
 * answers, failed programming or unplugging. Writes to memory 1 are checked against flash rules,
 * with breaches kept as text in Violations, and bus time is modelled in 1 ms frames of 64-byte
 * packets.
 */
#include "SimDevice.h"

#include "SimChain.h"
#include "SimScreen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Little-endian store of v into p[0..3].
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Timing model: up to 19 packets of 64 bytes per 1 ms frame.
constexpr int PacketSize = 64;
constexpr int PacketsPerFrame = 19;
constexpr uint32_t ReadyState = 0x00000001;
constexpr uint32_t NotReadyState = 0x525804FC;
constexpr uint32_t ScreenShotMarker = 0x4F9EA4C3;

// The identity record at address 0 of memory 0 and the offsets the device itself maintains.
constexpr size_t IdentityBytes = 82;
// StoreGeometry puts both page sizes at 0x16 and 0x1A and both flash sizes at 0x26 and 0x2A.
constexpr size_t IdentityPageSize = 0x16;
constexpr size_t IdentityFpgaVersion = 0x1E;
constexpr size_t IdentityFlashSize = 0x26;

// The factory's memory test writes 16-bit words 0, 1, 2, ... at address 0.
bool IsTestPattern(const uint8_t* data, uint32_t len) {
    // Under four words is never taken as the test; bytes 00 00 01 00 02 00 03 00 pass, words wrap
    // after 0xFFFF and an odd last byte is not checked.
    if (len < 8)
        return false;
    for (uint32_t i = 0; i + 1 < len; i += 2)
        if (uint32_t(data[i] | (data[i + 1] << 8)) != ((i / 2) & 0xFFFF))
            return false;
    return true;
}

} // namespace

void TSimBusAccount::Add(uint64_t bytes, TSimBusUse use) {
    // At least one packet and one frame per transfer: 200 bytes give 4 packets, 1 frame and 1000
    // µs; 1300 bytes give 21 packets, 2 frames and 2000 µs.
    uint64_t packets = std::max<uint64_t>(1, (bytes + PacketSize - 1) / PacketSize);
    uint64_t frames = std::max<uint64_t>(1, (packets + PacketsPerFrame - 1) / PacketsPerFrame);
    ++Transfers;
    Bytes += bytes;
    Packets += packets;
    TimeUs += frames * 1000;
    UseBytes[int(use)] += bytes;
    UseTimeUs[int(use)] += frames * 1000;
}

double TSimBusAccount::OverLimitUs(TSimBusUse use) const {
    // Time charged beyond what the bytes would need in full frames: one 64-byte transfer costs
    // 1000 µs against an ideal of about 52.6 µs, so about 947.4 µs over.
    return double(UseTimeUs[int(use)]) - double(UseBytes[int(use)]) / PacketSize * 1000.0 / PacketsPerFrame;
}

double TSimBusAccount::LimitUs() const {
    // Ideal time for all bytes packed into full frames, rounding packets over the total rather
    // than per transfer.
    double packets = double((Bytes + PacketSize - 1) / PacketSize);
    return packets * 1000.0 / PacketsPerFrame;
}

TSimDevice::TSimDevice() {
    Reset();
}

void TSimDevice::Reset() {
    for (int m = 0; m < 2; ++m)
        Memory[m].assign(Settings.FlashSize[m], 0xFF);
    StoreGeometry();
    DrawScreen();
}

void TSimDevice::StoreGeometry() {
    TSimBytes& m = Memory[0];
    // A memory 0 shorter than the identity record gets no geometry.
    if (m.size() < IdentityBytes)
        return;
    Put32(&m[IdentityPageSize], Settings.PageSize[0]);
    Put32(&m[IdentityPageSize + 4], Settings.PageSize[1]);
    Put32(&m[IdentityFlashSize], Settings.FlashSize[0]);
    Put32(&m[IdentityFlashSize + 4], Settings.FlashSize[1]);
}

void TSimDevice::DrawScreen() {
    DrawSimScreen(Screen, Settings.ScreenWidth, Settings.ScreenHeight);
}

void TSimDevice::Plug() {
    // Plugging an already plugged device does nothing and fires no callback.
    if (Settings.Plugged)
        return;
    Settings.Plugged = true;
    if (OnPlugChange)
        OnPlugChange();
}

void TSimDevice::Unplug() {
    if (!Settings.Plugged)
        return;
    Settings.Plugged = false;
    // Each unplug raises Generation and drops a pending data phase and any unread answer.
    ++Generation;
    ExpectData = false;
    HasAnswer = false;
    if (OnPlugChange)
        OnPlugChange();
}

bool TSimDevice::TakeFault(TSimFaultKind& kind) {
    // Only a fault queued for the current transfer count fires, the first such one; the others
    // stay queued.
    for (auto it = Faults.begin(); it != Faults.end(); ++it) {
        if (it->Transfer == Transfers) {
            kind = it->Kind;
            Faults.erase(it);
            return true;
        }
    }
    return false;
}

int TSimDevice::BulkWrite(const uint8_t* data, int size) {
    if (!Settings.Plugged)
        return -ENODEV;
    // Counted before TakeFault, so a fault queued for N hits the Nth transfer, including failed
    // ones.
    ++Transfers;
    TSimFaultKind fault;
    bool faulted = TakeFault(fault);
    if (faulted && fault == TSimFaultKind::Timeout) {
        // A timeout adds 5 s of bus time and consumes nothing; a data phase in progress stays
        // open.
        Bus.TimeUs += 5000 * 1000;
        return -ETIMEDOUT;
    }
    if (faulted && fault == TSimFaultKind::ShortAnswer)
        ShortNext = true;
    bool unplugAfter = faulted && fault == TSimFaultKind::Unplug;
    // Unplugged during a command: the command is lost entirely.
    if (unplugAfter && !ExpectData) {
        Unplug();
        return -ENODEV;
    }
    // The whole size is charged even when an unplug cuts the data.
    Bus.Add(uint64_t(size), ExpectData ? TSimBusUse::Data : TSimBusUse::Command);
    if (ExpectData) {
        // Pulled out halfway through the data: the first half of its packets has arrived. The
        // device takes whole packets only, so a write of one packet arrives whole or not at all.
        int packets = (size + PacketSize - 1) / PacketSize;
        // Example: 300 bytes are 5 packets, so 2 × 64 = 128 bytes arrive; a 64-byte write delivers
        // nothing.
        int take = unplugAfter ? std::min(size, packets / 2 * PacketSize) : size;
        size_t before = DataIn.size();
        DataIn.insert(DataIn.end(), data, data + take);
        if (unplugAfter) {
            // What has arrived so far is written at the pending address before the device goes
            // away.
            WriteMemory(Pending.MemID, Pending.Addr, DataIn.data(), uint32_t(DataIn.size()));
            Unplug();
            return -ENODEV;
        }
        if (faulted && fault == TSimFaultKind::CorruptWrite && take > 0)
            CorruptAt = before + size_t(take) / 2;
        // A negative length counts as 0; bytes beyond the length are dropped by the resize.
        size_t want = size_t(std::max(Pending.Len, 0));
        if (DataIn.size() >= want) {
            ExpectData = false;
            DataIn.resize(want);
            // CorruptAt stays SIZE_MAX unless a CorruptWrite fault hit this data phase.
            if (CorruptAt < DataIn.size()) {
                // A memory test whose pattern the flash fails to keep is still a memory test.
                if (Pending.MemID == 1 && Pending.Addr == 0 && IsTestPattern(DataIn.data(), uint32_t(want)))
                    FactoryRewrite = true;
                FailToProgram(Pending.MemID, Pending.Addr, DataIn);
            }
            // Cleared so the failure affects only this write.
            CorruptAt = SIZE_MAX;
            WriteMemory(Pending.MemID, Pending.Addr, DataIn.data(), uint32_t(want));
            // A finished write is acknowledged with one zero-filled packet.
            Answer(TSimBytes(PacketSize, 0));
        }
        return size;
    }
    // Outside a data phase only a 12-byte write is read as a command.
    if (size != 12) {
        // Not a command: the device ignores it.
        return size;
    }
    TCmdHeader h = TCmdHeader::FromBytes(data);
    CommandLog.push_back(h);
    // Any new command drops an unread answer.
    HasAnswer = false;
    if (h.Cmd == CmdWriteMem) {
        Pending = h;
        DataIn.clear();
        CorruptAt = SIZE_MAX;
        ExpectData = true;
        // A write of no data is acknowledged at once, with no data phase.
        if (h.Len <= 0) {
            ExpectData = false;
            Answer(TSimBytes(PacketSize, 0));
        }
        return size;
    }
    Execute(h);
    return size;
}

int TSimDevice::BulkRead(uint8_t* data, int size) {
    if (!Settings.Plugged)
        return -ENODEV;
    ++Transfers;
    TSimFaultKind fault;
    bool faulted = TakeFault(fault);
    if (faulted && fault == TSimFaultKind::Unplug) {
        Unplug();
        return -ENODEV;
    }
    if ((faulted && fault == TSimFaultKind::Timeout) || !HasAnswer) {
        Bus.TimeUs += 5000 * 1000;
        return -ETIMEDOUT;
    }
    size_t remaining = AnswerBytes.size() - AnswerPos;
    // The answer comes in whole packets: a buffer that is not a multiple of the packet size
    // overflows when a full packet arrives for its last part.
    if (size % PacketSize != 0 && remaining > size_t(size))
        return -EOVERFLOW;
    size_t n = std::min(remaining, size_t(std::max(size, 0)));
    // The halved count is taken from the end of the answer, and AnswerPos then reaches the end, so
    // HasAnswer clears after this read.
    if ((faulted && fault == TSimFaultKind::ShortAnswer) || ShortNext) {
        n /= 2;
        ShortNext = false;
        // The rest of the answer is lost.
        AnswerPos = AnswerBytes.size() - n;
    }
    if (n)
        std::memcpy(data, AnswerBytes.data() + AnswerPos, n);
    AnswerPos += n;
    // Only bytes actually handed out are charged.
    Bus.Add(n, TSimBusUse::Answer);
    if (AnswerPos >= AnswerBytes.size())
        HasAnswer = false;
    return int(n);
}

void TSimDevice::Answer(TSimBytes bytes) {
    // Replaces any answer not yet read.
    AnswerBytes = std::move(bytes);
    AnswerPos = 0;
    HasAnswer = true;
}

void TSimDevice::AnswerWords(std::initializer_list<uint32_t> words) {
    TSimBytes b(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words)
        Put32(&b[4 * i++], w);
    Answer(std::move(b));
}

void TSimDevice::FailToProgram(uint16_t memID, uint32_t addr, TSimBytes& data) const {
    if (memID > 1)
        return;
    const TSimBytes& mem = Memory[memID];
    // From the chosen byte on, the first bit this write should program (1 in the memory, 0 in the
    // data) stays erased. A write that programs nothing cannot fail visibly.
    for (size_t n = 0; n < data.size(); ++n) {
        // Starts at CorruptAt and wraps: for 10 bytes and CorruptAt 5 it looks at 5..9, then 0..4.
        size_t i = (CorruptAt + n) % data.size();
        if (uint64_t(addr) + i >= mem.size())
            continue;
        // Bits that are 1 in flash and 0 in the data are the ones this write must program.
        uint8_t toProgram = uint8_t(mem[addr + i] & ~data[i]);
        if (toProgram) {
            // x & -x keeps the lowest set bit (0b0110 gives 0b0010); setting it in data leaves
            // that bit erased.
            data[i] |= uint8_t(toProgram & -toProgram);
            return;
        }
    }
}

void TSimDevice::WriteMemory(uint16_t memID, uint32_t addr, const uint8_t* data, uint32_t len) {
    if (memID > 1) {
        Violations.push_back("write to unknown memory " + std::to_string(memID));
        return;
    }
    TSimBytes& mem = Memory[memID];
    // The write is trimmed to what fits: memory of 1000 bytes, addr 990, len 20 leaves len 10.
    if (uint64_t(addr) + len > mem.size()) {
        Violations.push_back("write of " + std::to_string(len) + " bytes at " + std::to_string(addr) +
                             " past the end of memory " + std::to_string(memID));
        len = addr < mem.size() ? uint32_t(mem.size() - addr) : 0;
    }
    // A test pattern at address 0 of memory 1 turns off the bit check until SystemUpdated clears
    // the flag.
    if (memID == 1 && addr == 0 && IsTestPattern(data, len))
        FactoryRewrite = true;
    // The image area is set by CmdGetProgramAddr; only writes wholly inside it skip the check.
    bool imageArea = memID == 1 && addr >= ImageAreaStart && uint64_t(addr) + len <= ImageAreaEnd;
    if (memID == 1 && !FactoryRewrite && !Defrag.Active && !imageArea) {
        // Flash only clears bits between erases; the workstation appends and clears flags only.
        for (uint32_t i = 0; i < len; ++i) {
            // A bit 0 in flash and 1 in data would need an erase; only the first such byte is
            // reported, and the write still goes ahead.
            if (~mem[addr + i] & data[i]) {
                Violations.push_back("write at " + std::to_string(addr + i) +
                                     " of memory 1 sets cleared bits");
                break;
            }
        }
    }
    if (len)
        std::memcpy(mem.data() + addr, data, len);
}

TSimBytes TSimDevice::DeviceInfoAnswer() const {
    // The stored record exactly as it is: a wrong record written there is what the next attach reads.
    TSimBytes b(Memory[0].begin(), Memory[0].begin() + std::min<size_t>(IdentityBytes, Memory[0].size()));
    // A short memory 0 is padded with 0xFF up to the 82 bytes.
    b.resize(IdentityBytes, 0xFF);
    return b;
}

void TSimDevice::SystemUpdated() {
    FactoryRewrite = false;
    // The device restarts its system software: an open exchange ends, and the FPGA is configured
    // from the first live FPGA image record of the system program, whose version the identity
    // then shows.
    Exchange = false;
    // When no live record of kind 2 for program 1 exists, the identity keeps its old FPGA version.
    TSimChain chain = SimWalkChain(Memory[1], 0, uint32_t(Memory[1].size()));
    for (const TSimRecord& r : chain.Records) {
        if (r.Live() && r.Kind == 2 && r.ProgramId == 1) {
            if (Memory[0].size() >= IdentityBytes)
                Put32(&Memory[0][IdentityFpgaVersion], r.Version);
            return;
        }
    }
}

void TSimDevice::Execute(const TCmdHeader& h) {
    // Negative lengths become 0.
    uint32_t len = uint32_t(std::max(h.Len, 0));
    switch (h.Cmd) {
    case CmdReadMem: {
        // Bytes not covered by memory, including unknown memory ids, read 0xFF.
        TSimBytes b(len, 0xFF);
        if (h.MemID <= 1) {
            const TSimBytes& mem = Memory[h.MemID];
            if (h.Addr < mem.size())
                std::copy_n(mem.begin() + h.Addr, std::min<size_t>(len, mem.size() - h.Addr), b.begin());
        }
        Answer(std::move(b));
        return;
    }
    case CmdGetDeviceInfo: {
        TSimBytes b = DeviceInfoAnswer();
        // Trimmed or zero-padded to the requested length, as is the screen below.
        b.resize(len, 0);
        Answer(std::move(b));
        return;
    }
    case CmdGetState:
        AnswerWords({Settings.Ready ? ReadyState : NotReadyState});
        return;
    case CmdCheckScreenShots:
        AnswerWords({Settings.ScreenShots ? ScreenShotMarker : 0u});
        return;
    case CmdGetScreenInfo:
        AnswerWords({uint32_t(Settings.ScreenWidth), uint32_t(Settings.ScreenHeight),
                     uint32_t(Settings.ScreenBytesPerPixel)});
        return;
    case CmdGetScreen: {
        TSimBytes b = Screen;
        b.resize(len, 0);
        Answer(std::move(b));
        return;
    }
    case CmdBeginExchange:
        // The exchange and system-update commands fall through to a zero-filled answer of the
        // requested length.
        Exchange = true;
        break;
    case CmdEndExchange:
        Exchange = false;
        break;
    case CmdSystemUpdated:
        SystemUpdated();
        break;
    case CmdGetArchiveInfo: {
        TSimChain chain = SimWalkChain(Memory[1], 0, uint32_t(Memory[1].size()));
        for (const TSimRecord& r : chain.Records) {
            TSimItem area;
            // Here Addr carries the program id and MemID the archive number; the answer is the
            // data start behind area item 1's 8-byte header and its length.
            if (r.Live() && r.Kind == 1 && r.ProgramId == h.Addr && r.ArchiveNumber == h.MemID &&
                SimFindItem(Memory[1], r, 1, area)) {
                AnswerWords({r.Address + area.Offset + 8, area.Length - 8});
                return;
            }
        }
        // No matching live archive gives {0, 0}.
        AnswerWords({0, 0});
        return;
    }
    case CmdGetProgramAddr: {
        // The device's own program list: live program records in chain order.
        TSimChain chain = SimWalkChain(Memory[1], 0, uint32_t(Memory[1].size()));
        uint32_t index = 0;
        for (const TSimRecord& r : chain.Records) {
            if (!r.Live() || r.Kind != 3)
                continue;
            TSimItem body;
            // Addr is an index over live program records only; the body item's data after its
            // 8-byte header becomes the image area exempt from the bit check.
            if (index++ == h.Addr && SimFindItem(Memory[1], r, 1, body)) {
                ImageAreaStart = r.Address + body.Offset + 8;
                ImageAreaEnd = ImageAreaStart + (body.Length >= 8 ? body.Length - 8 : 0);
                AnswerWords({ImageAreaStart});
                return;
            }
        }
        // An index past the list, or a record without a body item, answers 0xFFFFFFFF.
        AnswerWords({0xFFFFFFFF});
        return;
    }
    case CmdStartDefrag:
        StartDefrag();
        AnswerWords({0});
        return;
    case CmdGetDefragProgress: {
        // Each progress poll advances one step unless DefragStalls is set.
        if (Defrag.Active && !Settings.DefragStalls)
            StepDefrag();
        // Example: Done 3000 of Total 12000 gives 25; an empty plan reports 100.
        uint32_t total = Defrag.Total ? uint32_t(Defrag.Done * 100 / Defrag.Total) : 100;
        uint32_t file = 100;
        if (Defrag.Active && Defrag.Next < Defrag.Moves.size())
            file = Defrag.Moves[Defrag.Next].second
                       ? Defrag.NextOffset * 100 / Defrag.Moves[Defrag.Next].second
                       : 100;
        if (!Defrag.Active)
            total = 100;
        AnswerWords({total, file});
        return;
    }
    default:
        break;
    }
    Answer(TSimBytes(len, 0));
}

void TSimDevice::StartDefrag() {
    TSimChain chain = SimWalkChain(Memory[1], 0, uint32_t(Memory[1].size()));
    Defrag = TDefrag();
    Defrag.Active = true;
    for (const TSimRecord& r : chain.Records) {
        if (r.Live()) {
            // The plan lists live records in chain order; Total is their byte sum.
            Defrag.Moves.push_back({r.Address, r.Length});
            Defrag.Total += r.Length;
        }
    }
    // The walk stops at the damage, so only records before it are in the plan.
    if (chain.Corrupt) {
        // A damaged chain is not packed: the device keeps what it can read and stops there.
        Violations.push_back("defragmentation over a corrupt chain");
    }
}

void TSimDevice::StepDefrag() {
    TSimBytes& mem = Memory[1];
    // At least one byte per step, even with DefragStepBytes 0.
    uint32_t budget = std::max<uint32_t>(Settings.DefragStepBytes, 1);
    while (budget > 0 && Defrag.Next < Defrag.Moves.size()) {
        auto [src, length] = Defrag.Moves[Defrag.Next];
        // A record larger than the budget is split; the next step resumes at NextOffset.
        uint32_t n = std::min(budget, length - Defrag.NextOffset);
        // Records only move down, so copying front to back never overwrites what is still to move.
        std::memmove(mem.data() + Defrag.Dest + Defrag.NextOffset, mem.data() + src + Defrag.NextOffset, n);
        Defrag.NextOffset += n;
        Defrag.Done += n;
        budget -= n;
        if (Defrag.NextOffset == length) {
            Defrag.Dest += length;
            Defrag.NextOffset = 0;
            ++Defrag.Next;
        }
    }
    if (Defrag.Next == Defrag.Moves.size()) {
        // Everything behind the packed records is erased, so the 0xFF bytes after them read as the
        // end mark.
        std::fill(mem.begin() + Defrag.Dest, mem.end(), 0xFF);
        Defrag.Active = false;
    }
}

void TSimDevice::CorruptChain() {
    TSimChain chain = SimWalkChain(Memory[1], 0, uint32_t(Memory[1].size()));
    // Puts at the end mark a header with length 4, under the 8-byte minimum, so the next walk
    // reports the chain as corrupt; it needs 8 bytes of room.
    uint32_t at = chain.EndAddress;
    if (uint64_t(at) + 8 > Memory[1].size())
        return;
    uint8_t header[8] = {4, 0, 0, 0, 0, 0, 5, 0};
    std::memcpy(Memory[1].data() + at, header, 8);
}
