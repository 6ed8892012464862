/*
 * Each progress maps its own 0..100 into the root's range through From and Width. Children copy
 * the sink and narrow that range, so every report of a nested step reaches the one root sink
 * already scaled.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>

TProgress::TProgress(TSink sink) : Sink(std::move(sink)) {}

void TProgress::Report(int percent) const {
    if (!Sink)
        return;
    // From 20, width 30 and percent 50 report floor(20 + 15) = 35 to the sink.
    percent = std::clamp(percent, 0, 100);
    // The small allowance keeps a step's end exactly on its boundary despite rounding.
    Sink(std::clamp(int(std::floor(From + Width * percent / 100.0 + 1e-9)), 0, 100));
}

std::vector<TProgress> TProgress::Steps(std::initializer_list<int> weights) const {
    double total = 0;
    for (int w : weights)
        total += std::max(w, 0);
    std::vector<TProgress> steps;
    double at = From;
    for (int w : weights) {
        double width = total > 0 ? Width * std::max(w, 0) / total : 0;
        steps.push_back(Child(at, width));
        at += width;
    }
    return steps;
}

TProgress TProgress::Step(int i, int n) const {
    if (n <= 0)
        return Child(From, 0);
    i = std::clamp(i, 0, n - 1);
    // Step(2, 4) of the whole range starts at 50 and covers 25; an i outside 0..n-1 is pulled to
    // the nearest end.
    return Child(From + Width * i / n, Width / n);
}

TProgressFn TProgress::Function() const {
    if (!Sink)
        return {};
    TProgress self = *this;
    return [self](int32_t percent) { self.Report(int(percent)); };
}

TProgress TProgress::Child(double from, double width) const {
    TProgress child;
    child.Sink = Sink;
    child.From = from;
    child.Width = width;
    return child;
}
