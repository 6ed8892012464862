/*
 * Starts the device's packing of memory 1 and polls its two percentages, failing when they stop
 * moving before the total reaches 100.
 */
#include "Defragmentation.h"

#include "Error.h"
#include "UsbConnection.h"

#include <algorithm>

TDefragProgress TDefragWatch::Poll(int64_t nowMs) {
    TDefragProgress p = PollDefragProgress(Usb);
    p.Total = std::min<uint32_t>(p.Total, 100);
    p.File = std::min<uint32_t>(p.File, 100);
    // The first poll always counts as a change. With the default limit, a total stuck at 40 from
    // 1000 ms throws at 121000 ms or later.
    if (LastChangeMs < 0 || p.Total != Last.Total || p.File != Last.File) {
        Last = p;
        LastChangeMs = nowMs;
    } else if (nowMs - LastChangeMs >= StallLimitMs && p.Total < 100) {
        throw TKestaError(TMessage("IDS_DefragStalled", {std::to_string(p.Total)},
                                   "no progress for " + std::to_string(StallLimitMs / 1000) + " s"));
    }
    Finished = p.Total >= 100;
    return p;
}

void StartDefragmentation(TUSBConnection& usb, TDefragWaiter& waiter, const TMessage& message) {
    SendStartDefrag(usb);
    TDefragWatch watch(usb);
    waiter.Wait(message, watch);
}
