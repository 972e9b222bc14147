#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "engine/physics/ShapeGeometry.h"
#include "tests/support/SameBits.h"

// The geometry's quicker forms must give the very bits their plain forms give: a float that
// differs anywhere changes where a character stands, and with it the whole match.

namespace {

using engine::geometry::CastHit;
using engine::geometry::Shape;
using platform::Quat;
using platform::Vec3;

using testsupport::SameBits;

::testing::AssertionResult SameHit(const std::optional<CastHit>& fast, const std::optional<CastHit>& plain) {
    if (fast.has_value() != plain.has_value())
        return ::testing::AssertionFailure() << (fast ? "only the fast form hits" : "only the plain form hits");
    if (!fast) return ::testing::AssertionSuccess();
    if (SameBits(fast->distance, plain->distance) && SameBits(fast->point, plain->point) &&
        SameBits(fast->normal, plain->normal))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fast " << fast->distance << " at " << fast->point << " normal "
                                         << fast->normal << ", plain " << plain->distance << " at " << plain->point
                                         << " normal " << plain->normal;
}

float Get(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
Vec3 Along(Vec3 v, int axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}

// Sweeps at boxes from all sides: straight along an axis (the ray runs along four faces, as a
// footstep's downward probe does), at random, and aimed at an edge or a corner, where the swept
// sphere meets the box's rounded edges rather than a face.
TEST(ShapeGeometrySameBits, SphereCastAtBoxesMatchesThePlainFormBitForBit) {
    const Shape boxes[] = {
        Shape::Box({0, 0, 0}, {1, 0.5f, 2}),
        Shape::Box({3, -1, 2}, {0.5f, 0.25f, 0.75f}, Quat::Euler(30, 45, 10)),
        Shape::Box({-2, 1, 0}, {0.5f, 2, 0.5f}, Quat::Euler(0, 90, 0)),
        Shape::Box({0, -0.5f, 0}, {40, 0.5f, 40}),  // a floor
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    int hits = 0, edgeHits = 0;
    for (const Shape& box : boxes) {
        for (const float radius : {0.0f, 0.05f, 0.3f}) {
            for (int i = 0; i < 1500; ++i) {
                const Vec3 he = box.halfExtents;
                // A target on or near the box: on an edge or a corner one time in three.
                Vec3 target{unit(random) * he.x, unit(random) * he.y, unit(random) * he.z};
                if (i % 3 == 0) {
                    const int free = i / 3 % 4;  // the axis along the edge; 3: a corner
                    for (int axis = 0; axis < 3; ++axis)
                        if (axis != free) target = Along(target, axis, (unit(random) < 0 ? -1.0f : 1.0f) * Get(he, axis));
                }
                const Vec3 worldTarget = box.centre + box.rotation * target;
                Vec3 direction;
                if (i % 4 == 1) {
                    direction = Along({}, i / 4 % 3, (i / 12) % 2 ? 1.0f : -1.0f);
                } else {
                    direction = Vec3{unit(random), unit(random), unit(random)}.Normalized();
                    if (direction.SquaredLength() == 0) direction = Vec3::Up();
                }
                const float back = radius + 0.1f + (unit(random) + 1) * 1.5f;
                // Off the line to the target by up to a radius and a bit, so a sweep grazes.
                const Vec3 offset = Vec3{unit(random), unit(random), unit(random)} * (radius + 0.05f);
                const Vec3 origin = worldTarget - direction * back + offset;
                const float maxDistance = i % 5 == 0 ? back * 0.5f : back + 2;
                const auto fast = engine::geometry::SphereCast(box, origin, direction, maxDistance, radius);
                const auto plain = engine::geometry::reference::SphereCast(box, origin, direction, maxDistance, radius);
                ASSERT_TRUE(SameHit(fast, plain)) << "box " << box.centre << " radius " << radius << " case " << i;
                if (!plain) continue;
                ++hits;
                const Vec3 n = box.rotation.Inverse() * plain->normal;
                const float largest = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
                if (radius > 0 && largest < 0.999f) ++edgeHits;
            }
        }
    }
    // The table must reach the rounded edges, not only the faces.
    EXPECT_GT(hits, 5000);
    EXPECT_GT(edgeHits, 800);
}

// A sphere that starts exactly against a face or an edge enters the grown box at a distance of
// zero; the fast form must keep the plain form's answer there too.
TEST(ShapeGeometrySameBits, SphereCastStartingAgainstTheBoxMatchesThePlainForm) {
    const Shape boxes[] = {Shape::Box({0, 0, 0}, {1, 0.5f, 2}), Shape::Box({0, -0.5f, 0}, {40, 0.5f, 40})};
    const float radius = 0.25f;
    const Vec3 directions[] = {{0, -1, 0}, Vec3{1, -1, 0}.Normalized(), Vec3{0.3f, -0.2f, 0.9f}.Normalized(), {1, 0, 0},
                               {0, 1, 0}};
    int hits = 0;
    for (const Shape& box : boxes) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const float side : {-1.0f, 1.0f}) {
                for (const bool onEdge : {false, true}) {
                    // On the face's centre line, or out over the next axis's edge by the radius.
                    const int next = (axis + 1) % 3;
                    Vec3 at = Along({}, axis, side * (Get(box.halfExtents, axis) + radius));
                    if (onEdge) at = Along(at, next, Get(box.halfExtents, next) + radius * 0.5f);
                    for (const Vec3 raw : directions) {
                        // Each direction turned so that its downward part points into the box.
                        Vec3 d;
                        for (int k = 0; k < 3; ++k) d = Along(d, (axis + 2 + k) % 3, Get(raw, k));
                        d = d * side;
                        const auto fast = engine::geometry::SphereCast(box, box.centre + at, d, 2, radius);
                        const auto plain = engine::geometry::reference::SphereCast(box, box.centre + at, d, 2, radius);
                        EXPECT_TRUE(SameHit(fast, plain)) << "axis " << axis << " side " << side << " d " << d;
                        hits += plain.has_value();
                    }
                }
            }
        }
    }
    EXPECT_GT(hits, 10);
}

}  // namespace
