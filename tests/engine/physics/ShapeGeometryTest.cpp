#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/physics/ShapeGeometry.h"

namespace {

using engine::geometry::Contact;
using engine::geometry::Shape;
using engine::geometry::Touch;
using platform::Quat;
using platform::Vec3;

// Touch is the cheap form of Contact that contact reports use wherever no point is wanted: the
// two must agree on every pair, most of all on pairs a hair either side of the slop.
TEST(ShapeGeometry, TouchAgreesWithContactOnBoxesAndRoundedShapes) {
    const Shape boxes[] = {
        Shape::Box({0, 0, 0}, {1, 0.5f, 2}),
        Shape::Box({3, -1, 2}, {0.5f, 0.5f, 0.5f}, Quat::Euler(30, 45, 10)),
        Shape::Box({0, -0.5f, 0}, {40, 0.5f, 40}),  // a floor, large beside what stands on it
    };
    const Quat tilts[] = {Quat{}, Quat::Euler(90, 0, 0), Quat::Euler(35, 20, 60)};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    int touching = 0, apart = 0;
    for (const Shape& box : boxes) {
        for (const float slop : {0.0f, 0.01f, 0.03f}) {
            for (const Quat& tilt : tilts) {
                for (int i = 0; i < 400; ++i) {
                    // A capsule or ball set at a chosen gap from the box, off a point of its
                    // surface in a random direction: near the slop half the time.
                    const bool capsule = i % 2 == 0;
                    const float radius = 0.3f;
                    const Vec3 local{unit(random) * box.halfExtents.x * 1.2f, unit(random) * box.halfExtents.y * 1.2f,
                                     unit(random) * box.halfExtents.z * 1.2f};
                    const Vec3 onBox = engine::geometry::ClosestPoint(box, box.centre + box.rotation * local);
                    Vec3 out{unit(random), unit(random), unit(random)};
                    out = out.Normalized();
                    const float gap = i % 4 < 2 ? slop + unit(random) * 2e-3f : unit(random) * 0.5f + 0.2f;
                    const float reach = capsule ? radius + 0.45f : radius;
                    const Vec3 centre = onBox + out * (reach + gap);
                    const Shape rounded =
                        capsule ? Shape::Capsule(centre, radius, 1.5f, tilt) : Shape::Sphere(centre, radius);
                    const bool contact = Contact(box, rounded, slop).has_value();
                    EXPECT_EQ(Touch(box, rounded, slop), contact) << "case " << i << " slop " << slop;
                    EXPECT_EQ(Touch(rounded, box, slop), contact) << "either order, case " << i;
                    if (!capsule) {
                        // A ball's true gap is plain to see; away from the slop, both must get it.
                        const float trueGap =
                            (engine::geometry::ClosestPoint(box, centre) - centre).Length() - radius;
                        if (std::fabs(trueGap - slop) > 1e-4f) {
                            EXPECT_EQ(contact, trueGap <= slop) << "case " << i << " gap " << trueGap;
                        }
                    }
                    (contact ? touching : apart) += 1;
                }
            }
        }
    }
    EXPECT_GT(touching, 500);
    EXPECT_GT(apart, 500);
}

TEST(ShapeGeometry, TouchOfSameKindsIsContact) {
    const Shape a = Shape::Sphere({0, 0, 0}, 0.5f);
    EXPECT_TRUE(Touch(a, Shape::Sphere({1.005f, 0, 0}, 0.5f), 0.01f));
    EXPECT_FALSE(Touch(a, Shape::Sphere({1.02f, 0, 0}, 0.5f), 0.01f));
    const Shape box = Shape::Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(Touch(box, Shape::Box({1.004f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0.01f));
    EXPECT_FALSE(Touch(box, Shape::Box({1.02f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0.01f));
}

}  // namespace
