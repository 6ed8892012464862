#pragma once
// A detector that answers from a recorded session, behind the same libusb-0.1 call table as the
// USB library and the simulator: always on the bus, each write must be the recorded one (the
// command, its memory, address and length, and for memory writes the bytes), each read gets
// the recorded answer and result. The first request that differs stops the replay: every later
// transfer fails with a protocol error, and Mismatch() says which transfer it was, what was
// expected and what was sent. While it plays, the workstation's clock gives the recorded
// readings, so nothing depends on when or where it runs.
#include "CmdHeader.h"
#include "Message.h"
#include "PackedDateTime.h"
#include "SessionFile.h"
#include "UsbApi.h"

#include <functional>
#include <optional>

class TSessionReplay {
public:
    explicit TSessionReplay(TSessionRecording recording);
    ~TSessionReplay();
    TSessionReplay(const TSessionReplay&) = delete;
    TSessionReplay& operator=(const TSessionReplay&) = delete;

    // The call table, bound to this replay. The calls carry no context of their own, so a process
    // plays one recording at a time.
    const TUsbApi* Api();

    // Told once, when the replay stops.
    std::function<void(const TMessage&)> OnMismatch;
    // IDS_ReplayMismatch with the transfer number, what was expected and what was sent.
    const std::optional<TMessage>& Mismatch() const { return Stopped; }
    // Transfers played so far, and in all.
    int Played() const { return int(Next); }
    int Total() const { return int(Recording.Transfers.size()); }

    int Write(int endpoint, const uint8_t* data, int size);
    int Read(int endpoint, uint8_t* data, int size);

private:
    int Stop(const std::string& expected, const std::string& sent);
    // "command 1 (memory 1, address 0x00001000, length 64)" or "50 data bytes ...".
    std::string DescribeWrite(const uint8_t* data, size_t size, bool dataOfWrite) const;
    TPackedDateTime NextReading();

    TSessionRecording Recording;
    size_t Next = 0;
    size_t NextClock = 0;
    // The last recorded header was a memory write: the next write is its data.
    std::optional<TCmdHeader> PendingWrite;
    std::optional<TMessage> Stopped;
    TClockSource PreviousClock;
};
