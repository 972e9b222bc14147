#include <gtest/gtest.h>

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
    ticker.Advance(1.0f / 60);
    ticker.Advance(1.0f / 60);
    EXPECT_EQ(calls, 2);
}

TEST(FixedRateTicker, LongFrameCatchesUpWithSeveralCalls) {
    int calls = 0;
    platform::FixedRateTicker ticker(2.0f, [&](float) { ++calls; });
    ticker.Advance(0.0f);
    EXPECT_EQ(calls, 1) << "due from the start, even for an empty frame";
    ticker.Advance(7.0f);
    EXPECT_EQ(calls, 4);
    ticker.Advance(1.0f);  // 1 s left over plus 1 s
    EXPECT_EQ(calls, 5);
}

TEST(FixedRateTicker, DefaultTickerNeverCalls) {
    platform::FixedRateTicker ticker;
    ticker.Advance(10.0f);
    SUCCEED();
}

}  // namespace
