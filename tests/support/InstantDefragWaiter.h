#pragma once
// Follows a defragmentation on a made-up clock: the simulated device advances one step per poll,
// so no test or bench waits on real time.
#include "Defragmentation.h"

class TInstantDefragWaiter : public TDefragWaiter {
public:
    void Wait(const TMessage&, TDefragWatch& watch) override {
        for (int64_t now = 0; !watch.Done(); now += TDefragWatch::PollIntervalMs)
            watch.Poll(now);
    }
};
