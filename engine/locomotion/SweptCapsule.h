#pragma once
// The room an upright capsule passes through over a straight move, and whether an obstacle lies
// provably clear of it. The character mover leaves such obstacles out of Bullet's sweeps and
// overlap tests, which would run their distance algorithm on each only to find nothing; what
// might be met is tested by Bullet as before, in its own order, so the answers keep their bits.
// Only the locomotion sources and their tests include this.

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace engine {

/// World units. Bullet's sweeps report a contact only within a thousandth of a unit, and its
/// overlap tests only where the shapes meet; an obstacle this much further from everything the
/// capsule passes through cannot be met. The rest covers rounding. Bullet's shapes lie within
/// the exact ones measured here (its boxes' rounded edges inside the box).
inline constexpr float kSweptClearance = 0.0015f;

/// The upright capsule over a straight move: centre `from` moved by `delta`.
struct SweptCapsule {
    btVector3 from;
    btVector3 delta;
    float radius;
    float halfSegment;

    /// Everything it passes through, projected on the unit `axis`.
    void Span(const btVector3& axis, float& lo, float& hi) const {
        const float centre = axis.dot(from);
        const float move = axis.dot(delta);
        const float reach = halfSegment * std::abs(axis.y()) + radius;
        lo = centre + std::min(0.0f, move) - reach;
        hi = centre + std::max(0.0f, move) + reach;
    }
};

/// True when a gap wider than kSweptClearance separates `object` from the capsule: along the
/// world's axes or a box's own, or, for a box, along the line between the nearest points of the
/// box and the capsule's swept segment. Any shape but a box is measured by its bounds.
bool ClearOf(const btCollisionObject& object, const SweptCapsule& capsule);

}  // namespace engine
