// Touch takes a shortcut for a box that is not turned; it must decide as Contact, which turns
// every offset into the box's frame, does: at zeros of either sign, exactly at the slop, and
// with shapes that are not finite.

#include <gtest/gtest.h>

#include <limits>

#include "engine/physics/ShapeGeometry.h"

namespace {

using engine::geometry::Contact;
using engine::geometry::Shape;
using engine::geometry::Touch;
using platform::Quat;
using platform::Vec3;

// Runs each shape against two boxes, three slops and both argument orders, so a mismatch shows up
// under the case's name and its slop.
TEST(TouchUnturnedBox, DecidesAsContactDoes) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Both compare equal to no turn, yet the second carries negative zeros that can flip the sign
    // of a zero in a product.
    const Quat unturned[] = {Quat{}, Quat{-0.0f, 0.0f, -0.0f, 1}};
    struct Case {
        const char* what;
        Vec3 centre;
        bool capsule;
    };
    // Heights are chosen around the box's top at 0.5: a ball of radius 0.3 centred at 0.8 has no
    // gap, and at 0.81 its gap is about 0.01, right at the middle slop. The capsule at 1.2601 is
    // 0.0101 up, past 0.01 but within 0.03.
    const Case cases[] = {
        {"a ball on top, on the axis", {0, 0.8f, 0}, false},
        {"a ball on top at negative zeros", {-0.0f, 0.8f, -0.0f}, false},
        {"a ball a hundredth above the top", {0, 0.81f, 0}, false},
        {"a ball beside a corner", {1.2f, 0.7f, -2.2f}, false},
        {"a ball inside", {0.5f, 0, -0.0f}, false},
        {"a capsule standing on top", {0, 1.25f, 0}, true},
        {"a capsule a hair above the slop", {-0.0f, 1.2601f, 0}, true},
        {"a capsule through the box", {0.9f, 0, 1.9f}, true},
        {"a capsule far off", {30, 1, 0}, true},
        {"a ball at infinity", {inf, 0, 0}, false},
        {"a capsule at minus infinity", {0, -inf, 0}, true},
        {"a ball at NaN", {nan, 0.8f, 0}, false},
    };
    for (const Quat& q : unturned) {
        const Shape box = Shape::Box({0, 0, 0}, {1, 0.5f, 2}, q);
        // Its y stays 0, so adding the box's centre leaves the finely chosen heights unrounded.
        const Shape moved = Shape::Box({-3, 0.0f, 4}, {1, 0.5f, 2}, q);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (const float slop : {0.0f, 0.01f, 0.03f}) {
                for (const Shape* b : {&box, &moved}) {
                    const Vec3 centre = c.centre + b->centre;
                    const Shape rounded = c.capsule ? Shape::Capsule(centre, 0.3f, 1.5f, Quat::Euler(0, 30, 0))
                                                    : Shape::Sphere(centre, 0.3f);
                    // Contact supplies the expected answer, NaN included, where `gap <= slop` and
                    // `!(gap > slop)` would disagree.
                    const bool contact = Contact(*b, rounded, slop).has_value();
                    EXPECT_EQ(Touch(*b, rounded, slop), contact) << "slop " << slop;
                    EXPECT_EQ(Touch(rounded, *b, slop), contact) << "slop " << slop;
                }
            }
        }
    }
}

}  // namespace
