// Weighted, nested progress steps as a progress bar sees them.
#include "Progress.h"

#include <gtest/gtest.h>

TEST(Progress, StepsScaleIntoTheirShareAndNest) {
    std::vector<int> seen;
    TProgress root([&](int p) { seen.push_back(p); });
    auto steps = root.Steps({90, 10}); // write, verify
    steps[0].Report(0);
    steps[0].Report(50);
    auto halves = steps[0].Steps({1, 1});
    halves[1].Report(50); // three quarters of the write
    steps[0].Report(100);
    steps[1].Report(-5); // clamped
    steps[1].Report(50);
    steps[1].Report(250);
    EXPECT_EQ(seen, (std::vector<int>{0, 45, 67, 90, 90, 95, 100}));

    seen.clear();
    root.Step(2, 3).Report(100);
    root.Step(1, 3).Function()(50);
    EXPECT_EQ(seen, (std::vector<int>{100, 50}));

    TProgress silent;
    EXPECT_FALSE(silent.Function()) << "nothing to report to: the link skips its reports";
    silent.Steps({1, 1})[1].Report(50);
}
