#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Math.h"
#include "tests/support/SameBits.h"

namespace {

using platform::Quat;
using platform::Vec3;

using testsupport::SameBits;

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The turns as the library's sine and cosine give them, whatever the angle: what a match was
// played with before turns by no angle skipped the calls.
Quat AngleAxisByTheLibrary(float degrees, Vec3 axis) {
    const Vec3 a = axis.Normalized();
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return Quat{a.x * s, a.y * s, a.z * s, std::cos(half)}.Normalized();
}

TEST(QuatAngleAxis, GivesTheBitsOfTheLibrarysSineAndCosine) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float angles[] = {0.0f, -0.0f, tiny, -tiny, 1e-30f, 1e-7f, 0.5f, 45, 90, -90, 180, 270, 360, -720, 1234.5f};
    const Vec3 axes[] = {Vec3::Up(), Vec3::Right(), Vec3::Forward(), {-1, 0, 0}, {0, -2, 0}, {0.3f, -0.4f, 0.5f}};
    for (float angle : angles) {
        for (Vec3 axis : axes) {
            EXPECT_TRUE(SameBits(Quat::AngleAxis(angle, axis), AngleAxisByTheLibrary(angle, axis)))
                << angle << " degrees about " << axis << ": " << Quat::AngleAxis(angle, axis);
        }
    }
}

// Slerp as it was written first, the sine of the whole angle taken for each weight.
Quat SlerpTakingEachSine(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosine < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    if (cosine > 0.9995f)
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .Normalized();
    const float theta = std::acos(cosine);
    const float sa = std::sin((1 - t) * theta) / std::sin(theta);
    const float sb = std::sin(t * theta) / std::sin(theta);
    return Quat{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb}.Normalized();
}

TEST(QuatEulerAngles, ComeBackAsTheTurnsThatMadeThemEachInZeroTo360) {
    const struct {
        Vec3 made, read;
    } cases[] = {
        {{20, 40, 60}, {20, 40, 60}},
        {{-30, -90, -45}, {330, 270, 315}},  // a turn the other way reads as the rest of the circle
        {{0, 370, 0}, {0, 10, 0}},
        // Steep, but short of straight up or down: the roll is still its own turn.
        {{85, 30, 20}, {85, 30, 20}},
        {{-88, 120, 45}, {272, 120, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.made);
        const Vec3 read = Quat::Euler(c.made.x, c.made.y, c.made.z).EulerAngles();
        EXPECT_NEAR(read.x, c.read.x, 1e-2f);
        EXPECT_NEAR(read.y, c.read.y, 1e-2f);
        EXPECT_NEAR(read.z, c.read.z, 1e-2f);
    }
    // Straight down or up, rounding must not take the pitch's sine past 1, and yaw and roll then
    // turn about the same axis: the whole turn comes back as yaw, and it is the same rotation.
    const struct {
        Vec3 made;
        float yaw;
    } locked[] = {
        {{90, 0, 0}, 0}, {{-90, 0, 0}, 0}, {{90, 40, 0}, 40}, {{-90, 40, 0}, 40},
        {{90, 40, 30}, 10}, {{-90, 40, 30}, 70}, {{89.999f, 200, 0}, 200},
    };
    for (const auto& c : locked) {
        SCOPED_TRACE(::testing::Message() << c.made);
        const Quat q = Quat::Euler(c.made.x, c.made.y, c.made.z);
        const Vec3 read = q.EulerAngles();
        EXPECT_NEAR(read.x, c.made.x > 0 ? 90 : 270, 0.05f);
        EXPECT_NEAR(read.y, c.yaw, 0.05f);
        EXPECT_NEAR(read.z, 0, 0.05f);
        EXPECT_LT(platform::Angle(Quat::Euler(read.x, read.y, read.z), q), 0.1f) << read;
    }
}

TEST(QuatSlerp, GivesTheBitsOfTakingEachSine) {
    const Quat from[] = {Quat::Identity(), Quat::Euler(10, 20, 30), Quat::AngleAxis(170, {0.2f, 1, 0})};
    const Quat to[] = {Quat::Euler(0, 90, 0), Quat::Euler(-40, 200, 5), Quat::AngleAxis(0.01f, Vec3::Up()),
                       Quat{-0.5f, -0.5f, -0.5f, -0.5f}};
    const float weights[] = {-1, 0, 0.001f, 0.25f, 0.5f, 0.9f, 1, 2};
    for (Quat a : from)
        for (Quat b : to)
            for (float t : weights)
                EXPECT_TRUE(SameBits(platform::Slerp(a, b, t), SlerpTakingEachSine(a, b, t))) << a << " to " << b << " at " << t;
}

TEST(QuatLookRotation, LooksAlongAnyDirectionKeepingUpAndTheIdentityForNone) {
    const Vec3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0.3f, 0.2f, -0.9f},
                               {-0.6f, -0.7f, 0.1f}, {0, 1, 0}, {0, -1, 0}, {0, 0, -5}};
    for (Vec3 d : directions) {
        SCOPED_TRACE(::testing::Message() << d);
        const Quat q = Quat::LookRotation(d);
        const Vec3 forward = q * Vec3::Forward();
        EXPECT_LT(platform::Distance(forward, d.Normalized()), 1e-4f) << forward;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
        // Its up stays in the plane of the world's up and the direction, on the up side.
        const Vec3 up = q * Vec3::Up();
        if (std::abs(d.Normalized().y) < 0.99f) {
            EXPECT_NEAR(platform::Dot(up, platform::Cross(Vec3::Up(), d.Normalized()).Normalized()), 0, 1e-4f);
            EXPECT_GT(up.y, 0);
        }
    }
    EXPECT_EQ(Quat::LookRotation(Vec3{}), Quat::Identity()) << "no direction: no turn";
}

TEST(QuatAngle, IsTheTurnBetweenTwoRotationsWhicheverSignTheyCarry) {
    const Quat turned = Quat::AngleAxis(90, Vec3::Up());
    EXPECT_NEAR(platform::Angle(Quat::Identity(), turned), 90, 1e-3f);
    EXPECT_NEAR(platform::Angle(turned, Quat::Identity()), 90, 1e-3f);
    EXPECT_NEAR(platform::Angle(Quat::AngleAxis(30, Vec3::Right()), Quat::AngleAxis(-20, Vec3::Right())), 50, 1e-2f);
    const Quat negated{-turned.x, -turned.y, -turned.z, -turned.w};  // the same rotation
    EXPECT_NEAR(platform::Angle(turned, negated), 0, 0.05f);
    EXPECT_NEAR(platform::Angle(Quat::Identity(), Quat::AngleAxis(270, Vec3::Up())), 90, 1e-2f) << "the shorter way";
}

}  // namespace
