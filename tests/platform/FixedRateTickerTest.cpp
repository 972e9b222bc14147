/*
 * Checks how a ticker turns uneven frame times into calls at a fixed step: one call on the first
 * advance, then one for each whole step gathered, with the remainder carried over. Counting
 * callbacks show the timing, and a missing or non-positive step must give no calls.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/FixedRateTicker.h"

namespace {

TEST(FixedRateTicker, FirstCallOnFirstAdvanceThenOncePerWholeStep) {
    int calls = 0;
    float seenStep = 0;
    platform::FixedRateTicker ticker(0.5f, [&](float step) {
        ++calls;
        seenStep = step;
    });
    ticker.Advance(1.0f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenStep, 0.5f);
    for (int i = 0; i < 28; ++i) ticker.Advance(1.0f / 60);  // 29 frames: 0.483 s
    EXPECT_EQ(calls, 1);
    // Two frames, because thirty rounded sixtieths may not add up to exactly 0.5; 31 frames are
    // clearly past it.
    ticker.Advance(1.0f / 60);
    ticker.Advance(1.0f / 60);
    EXPECT_EQ(calls, 2);
}

TEST(FixedRateTicker, LongFrameCatchesUpWithSeveralCalls) {
    int calls = 0;
    platform::FixedRateTicker ticker(2.0f, [&](float) { ++calls; });
    ticker.Advance(0.0f);
    EXPECT_EQ(calls, 1) << "due from the start, even for an empty frame";
    // 7 s holds three steps of 2 s, which brings the count from 1 to 4 and leaves 1 s.
    ticker.Advance(7.0f);
    EXPECT_EQ(calls, 4);
    ticker.Advance(1.0f);  // 1 s left over plus 1 s
    EXPECT_EQ(calls, 5);
}

TEST(FixedRateTicker, WithoutAPositiveStepItNeverCalls) {
    for (float step : {0.0f, -1.0f}) {
        SCOPED_TRACE(step);
        int calls = 0;
        // A guard that ends a runaway loop: a step that never uses up the time would spin forever.
        platform::FixedRateTicker ticker(step, [&](float) {
            if (++calls > 100) throw std::runtime_error("runaway ticker");
        });
        EXPECT_NO_THROW(ticker.Advance(0.0f));
        EXPECT_NO_THROW(ticker.Advance(10.0f));
        EXPECT_EQ(calls, 0);
    }
    platform::FixedRateTicker unset;
    EXPECT_EQ(unset.Step(), 0.0f);
    EXPECT_NO_THROW(unset.Advance(10.0f)) << "no callback to call";
}

}  // namespace
