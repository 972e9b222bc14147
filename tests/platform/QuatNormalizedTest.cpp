#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/Math.h"
#include "tests/support/SameBits.h"

namespace {

using platform::Quat;
using platform::Vec3;

using testsupport::SameBits;

// Normalizing divides by the length, as it always did; Normalized may skip the work only where
// that changes no bit.
Quat DividedByLength(Quat q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < 1e-8f) return Quat::Identity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

float Nudged(float v, int ulps) {
    for (; ulps > 0; --ulps) v = std::nextafter(v, 2.0f);
    for (; ulps < 0; ++ulps) v = std::nextafter(v, -2.0f);
    return v;
}

// Rotations as the game makes them, each nudged a few units in the last place so that their
// squared lengths fall on and around 1, plus rotations far from unit length and nearly zero.
TEST(QuatNormalized, GivesTheBitsOfDividingByTheLength) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_int_distribution<int> ulps(-3, 3);
    const float below = std::nextafter(1.0f, 0.0f), above = std::nextafter(1.0f, 2.0f),
                twoAbove = std::nextafter(above, 2.0f);
    int onOne = 0, onAbove = 0, onBelow = 0, onTwoAbove = 0;
    for (int i = 0; i < 200000; ++i) {
        Quat q;
        switch (i % 4) {
            case 0: q = Quat::LookRotation(Vec3{unit(random), unit(random) * 0.2f, unit(random)}); break;
            case 1: q = Quat::AngleAxis(unit(random) * 180, Vec3{unit(random), unit(random), unit(random)}); break;
            case 2: q = Quat::Euler(unit(random) * 90, unit(random) * 180, unit(random) * 30); break;
            default: q = Quat{unit(random), unit(random), unit(random), unit(random)}; break;
        }
        if (i % 4 != 3) q = {Nudged(q.x, ulps(random)), Nudged(q.y, ulps(random)), Nudged(q.z, ulps(random)),
                             Nudged(q.w, ulps(random))};
        if (i % 97 == 0) q = {q.x * 1e-9f, q.y * 1e-9f, q.z * 1e-9f, q.w * 1e-9f};
        const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        onOne += squared == 1.0f;
        onAbove += squared == above;
        onBelow += squared == below;
        onTwoAbove += squared == twoAbove;
        ASSERT_TRUE(SameBits(q.Normalized(), DividedByLength(q))) << "case " << i << ": " << q;
    }
    // The table must reach both sides of the lengths that come back unchanged.
    EXPECT_GT(onOne, 100);
    EXPECT_GT(onAbove, 100);
    EXPECT_GT(onBelow, 100);
    EXPECT_GT(onTwoAbove, 100);
}

}  // namespace
