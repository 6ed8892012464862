#pragma once
// Progress of an operation as weighted, nested steps. Whoever runs an operation makes the root
// from a function that shows 0..100 (a progress bar); the operation splits it into steps ("write
// 90, verify 10") and hands each step's child down as an argument. A child reports 0..100 of its
// own work; its parent sees that scaled into the step's share. No part of the program reaches a
// progress display any other way.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// What the USB link's chunked transfers report to: percent of the transfer.
using TProgressFn = std::function<void(int32_t)>;

class TProgress {
public:
    using TSink = std::function<void(int percent)>;

    // Reports go nowhere.
    TProgress() = default;
    explicit TProgress(TSink sink);

    // percent (clamped to 0..100) of this progress's own work.
    void Report(int percent) const;
    // Children for consecutive steps of the given weights; together they cover this progress.
    // Zero or negative weights give steps that move nothing.
    std::vector<TProgress> Steps(std::initializer_list<int> weights) const;
    // The child for step i of n equal steps.
    TProgress Step(int i, int n) const;
    // The form the USB link's chunked transfers take.
    TProgressFn Function() const;

private:
    TProgress Child(double from, double width) const;

    TSink Sink;
    double From = 0;    // where this progress starts in the root's 0..100
    double Width = 100; // how much of the root's 0..100 it covers
};
