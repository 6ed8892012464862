#pragma once
// Packing memory 1 is the device's work: the workstation starts it and watches the two
// percentages the device reports until the total reaches 100. The wait never hangs: a device that
// stops answering, goes away, or reports no progress for a while ends it with an error.
#include "DeviceCommands.h"
#include "Message.h"

#include <cstdint>

class TUSBConnection;

class TDefragWatch {
public:
    static constexpr int PollIntervalMs = 500;
    static constexpr int64_t DefaultStallLimitMs = 120000;

    explicit TDefragWatch(TUSBConnection& usb, int64_t stallLimitMs = DefaultStallLimitMs)
        : Usb(usb), StallLimitMs(stallLimitMs) {}

    // One poll at time nowMs (any steady clock). Returns both percentages limited to 0..100.
    // Throws TDeviceError when the device does not answer, TKestaError (IDS_DefragStalled) when
    // neither percentage has moved for the stall limit.
    TDefragProgress Poll(int64_t nowMs);
    bool Done() const { return Finished; }

private:
    TUSBConnection& Usb;
    int64_t StallLimitMs;
    int64_t LastChangeMs = -1;
    TDefragProgress Last{~0u, ~0u};
    bool Finished = false;
};

// Shows the progress while the device packs: the window's modal dialog polling on a timer,
// kestactl's terminal loop. Returns when the watch is done; lets the watch's errors through.
class TDefragWaiter {
public:
    virtual ~TDefragWaiter() = default;
    virtual void Wait(const TMessage& message, TDefragWatch& watch) = 0;
};

// Sends CmdStartDefrag and waits for the device to finish. The caller reloads its view of
// memory 1 afterwards, whether the wait ended well or not.
void StartDefragmentation(TUSBConnection& usb, TDefragWaiter& waiter, const TMessage& message);
