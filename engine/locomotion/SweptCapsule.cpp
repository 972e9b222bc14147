#include "engine/locomotion/SweptCapsule.h"

namespace engine {

namespace {

/// Rounds of the nearest-points search below: each is a few dozen flops, and the gap along the
/// line found is a true lower bound however far the search got.
constexpr int kNearestRounds = 4;

bool Apart(float lo, float hi, float otherLo, float otherHi) {
    return otherLo - hi > kSweptClearance || lo - otherHi > kSweptClearance;
}

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

/// In the box's frame (centred on it): Bullet's box is its core, `half` less `rounding`,
/// grown by a ball of radius `rounding`, so its edges and corners are round. The capsule's
/// segment swept over the move is the
/// parallelogram base + s * rise + t * move for s, t in [0, 1]. The nearest points of it and the
/// box are approached by taking in turn the box point nearest the parallelogram's, then the best
/// s, then the best t. The line between the two points found is a separating axis candidate: the
/// gap measured along it bounds the distance from below, so a poor search only rules out less.
bool ClearAlongNearest(const btVector3& half, float rounding, const btTransform& pose, const SweptCapsule& capsule) {
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3 up(0, 1, 0);
    // v * basis is v in the box's frame.
    const btVector3 base = (capsule.from - up * capsule.halfSegment - pose.getOrigin()) * basis;
    const btVector3 rise = (up * (2 * capsule.halfSegment)) * basis;
    const btVector3 move = capsule.delta * basis;
    const float riseSquared = rise.length2();
    const float moveSquared = move.length2();
    float s = 0.5f, t = 0.5f;
    btVector3 p = base + rise * s + move * t;
    btVector3 q;
    for (int round = 0; round < kNearestRounds; ++round) {
        q.setValue(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                   std::clamp(p.z(), -half.z(), half.z()));
        if (riseSquared > 0) s = Clamp01((q - base - move * t).dot(rise) / riseSquared);
        if (moveSquared > 0) t = Clamp01((q - base - rise * s).dot(move) / moveSquared);
        p = base + rise * s + move * t;
    }
    q.setValue(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
               std::clamp(p.z(), -half.z(), half.z()));
    btVector3 axis = p - q;
    const float length = axis.length();
    if (!(length > 1e-6f)) return false;  // the segment reaches into the box
    axis /= length;
    const float reach = std::abs(axis.x()) * half.x() + std::abs(axis.y()) * half.y() + std::abs(axis.z()) * half.z();
    const float at = axis.dot(base);
    const float alongRise = axis.dot(rise);
    const float alongMove = axis.dot(move);
    const float grown = capsule.radius + rounding;
    const float lo = at + std::min(0.0f, alongRise) + std::min(0.0f, alongMove) - grown;
    const float hi = at + std::max(0.0f, alongRise) + std::max(0.0f, alongMove) + grown;
    return Apart(lo, hi, -reach, reach);
}

}  // namespace

bool ClearOf(const btCollisionObject& object, const SweptCapsule& capsule) {
    const btCollisionShape* shape = object.getCollisionShape();
    const btTransform& pose = object.getWorldTransform();
    float lo, hi;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const auto& box = *static_cast<const btBoxShape*>(shape);
        const btVector3 half = box.getHalfExtentsWithMargin();
        const float rounding = box.getMargin();
        const btMatrix3x3& basis = pose.getBasis();
        const btVector3& centre = pose.getOrigin();
        int beside = 0;  // box axes along which the swept segment passes wholly beside the core
        for (int i = 0; i < 3; ++i) {
            const btVector3 axis = basis.getColumn(i);
            capsule.Span(axis, lo, hi);
            const float c = axis.dot(centre);
            if (Apart(lo, hi, c - half[i], c + half[i])) return true;
            const float core = half[i] - rounding;
            beside += lo + capsule.radius > c + core || hi - capsule.radius < c - core;
        }
        for (int i = 0; i < 3; ++i) {
            // Along a world axis the box reaches as far as its rotated extents add up to.
            const btVector3 row = basis.getRow(i);
            const float reach = std::abs(row.x()) * half.x() + std::abs(row.y()) * half.y() + std::abs(row.z()) * half.z();
            btVector3 axis(0, 0, 0);
            axis[i] = 1;
            capsule.Span(axis, lo, hi);
            if (Apart(lo, hi, centre[i] - reach, centre[i] + reach)) return true;
        }
        // Past a box's edge or corner the gap runs slantwise, along no axis above; beside a
        // face (the floor under a step, the wall slid along) the box's own axis measured it.
        return beside >= 2 && ClearAlongNearest(box.getHalfExtentsWithoutMargin(), rounding, pose, capsule);
    }
    btVector3 min, max;
    shape->getAabb(pose, min, max);
    for (int i = 0; i < 3; ++i) {
        btVector3 axis(0, 0, 0);
        axis[i] = 1;
        capsule.Span(axis, lo, hi);
        if (Apart(lo, hi, min[i], max[i])) return true;
    }
    return false;
}

}  // namespace engine
