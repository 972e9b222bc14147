#pragma once
// Exact geometry of the collider shapes: boxes and rounded segments (a sphere is a segment of
// length zero, a capsule one along its y axis). Queries and contact reports use these instead of
// Bullet's margin-rounded shapes, so that a ray, an overlap and a closest point all agree on where
// a shape's surface is.

#include <optional>

#include "platform/Math.h"

namespace engine::geometry {

enum class ShapeKind { Box, Rounded };

struct Shape {
    ShapeKind kind = ShapeKind::Rounded;
    /// Centre and orientation, in the frame the shape is placed in (object or world).
    platform::Vec3 centre;
    platform::Quat rotation;
    platform::Vec3 halfExtents;  ///< Box
    float radius = 0;            ///< Rounded
    float halfSegment = 0;       ///< Rounded: half the distance between the two cap centres, along y

    static Shape Box(platform::Vec3 centre, platform::Vec3 halfExtents, platform::Quat rotation = {});
    static Shape Sphere(platform::Vec3 centre, float radius);
    /// An upright capsule of total `height` (caps included); shorter than 2 radii is a sphere.
    static Shape Capsule(platform::Vec3 centre, float radius, float height, platform::Quat rotation = {});
};

/// The shape in the world when its frame sits at `position` / `rotation`.
Shape Placed(const Shape& local, platform::Vec3 position, platform::Quat rotation);

/// The point of the shape nearest to `p`; `p` itself when it is inside or on the surface.
platform::Vec3 ClosestPoint(const Shape& shape, platform::Vec3 p);
/// Distance from `p` to the shape; 0 inside.
float Distance(const Shape& shape, platform::Vec3 p);
platform::Bounds BoundsOf(const Shape& shape);

struct CastHit {
    float distance = 0;    ///< along the direction, from the origin
    platform::Vec3 point;  ///< on the shape's surface
    platform::Vec3 normal; ///< the surface's outward normal there
};

/// Sweeps a sphere of `radius` (0: a ray) from `origin` along the unit `direction` for up to
/// `maxDistance`. A shape the sphere already overlaps at the origin (a ray: that contains the
/// origin) is not hit.
std::optional<CastHit> SphereCast(const Shape& shape, platform::Vec3 origin, platform::Vec3 direction,
                                  float maxDistance, float radius);

namespace reference {
/// SphereCast with one slab test per face and per edge of a box, as it was first written; the
/// tests hold SphereCast, which shares the slabs those tests have in common, to it bit for bit.
std::optional<CastHit> SphereCast(const Shape& shape, platform::Vec3 origin, platform::Vec3 direction,
                                  float maxDistance, float radius);
}  // namespace reference

/// A point where the two shapes touch when they are no further apart than `slop`; nothing
/// otherwise. Box pairs measure `slop` per axis of separation.
std::optional<platform::Vec3> Contact(const Shape& a, const Shape& b, float slop);
/// Whether Contact(a, b, slop) finds a point; cheaper where the point is not wanted.
bool Touch(const Shape& a, const Shape& b, float slop);

}  // namespace engine::geometry
