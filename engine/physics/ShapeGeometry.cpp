#include "engine/physics/ShapeGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace engine::geometry {

using platform::Bounds;
using platform::Quat;
using platform::Vec3;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kParallel = 1e-9f;

inline float Component(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
inline void SetComponent(Vec3& v, int axis, float value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; }
inline Vec3 Axis(int axis) { return axis == 0 ? Vec3::Right() : axis == 1 ? Vec3::Up() : Vec3::Forward(); }

inline Vec3 Clamp(Vec3 p, Vec3 halfExtents) {
    return {std::clamp(p.x, -halfExtents.x, halfExtents.x), std::clamp(p.y, -halfExtents.y, halfExtents.y),
            std::clamp(p.z, -halfExtents.z, halfExtents.z)};
}

inline Vec3 ToLocal(const Shape& s, Vec3 world) { return s.rotation.Inverse() * (world - s.centre); }
inline Vec3 ToWorld(const Shape& s, Vec3 local) { return s.centre + s.rotation * local; }

struct Segment {
    Vec3 a, b;
};

inline Segment SegmentOf(const Shape& s) {
    const Vec3 half = s.rotation * Vec3{0, s.halfSegment, 0};
    return {s.centre + half, s.centre - half};
}

Vec3 ClosestOnSegment(Segment seg, Vec3 p) {
    const Vec3 ab = seg.b - seg.a;
    const float len2 = ab.SquaredLength();
    if (len2 <= kParallel) return seg.a;
    const float t = std::clamp(Dot(p - seg.a, ab) / len2, 0.0f, 1.0f);
    return seg.a + ab * t;
}

/// Closest points of two segments (p on the first, q on the second).
std::pair<Vec3, Vec3> ClosestSegmentPoints(Segment s1, Segment s2) {
    const Vec3 d1 = s1.b - s1.a, d2 = s2.b - s2.a, r = s1.a - s2.a;
    const float a = d1.SquaredLength(), e = d2.SquaredLength(), f = Dot(d2, r);
    float s = 0, t = 0;
    if (a <= kParallel && e <= kParallel) {
        // both are points
    } else if (a <= kParallel) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Dot(d1, r);
        if (e <= kParallel) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            s = denom > kParallel ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return {s1.a + d1 * s, s2.a + d2 * t};
}

/// Entry of a ray into a sphere; nothing when it misses or starts inside.
std::optional<float> RaySphere(Vec3 o, Vec3 d, Vec3 c, float r) {
    const Vec3 m = o - c;
    const float b = Dot(m, d);
    const float cc = m.SquaredLength() - r * r;
    if (cc > 0 && b > 0) return std::nullopt;
    const float disc = b * b - cc;
    if (disc < 0) return std::nullopt;
    const float t = -b - std::sqrt(disc);
    if (t < 0) return std::nullopt;
    return t;
}

/// Entry of a ray into a capsule (the union of its two end spheres and the cylinder between).
std::optional<float> RayCapsule(Vec3 o, Vec3 d, Segment seg, float r) {
    float best = kInf;
    if (auto t = RaySphere(o, d, seg.a, r)) best = std::min(best, *t);
    if (auto t = RaySphere(o, d, seg.b, r)) best = std::min(best, *t);
    const Vec3 axis = seg.b - seg.a;
    const float length = axis.Length();
    if (length > 1e-6f) {
        const Vec3 u = axis / length;
        const Vec3 m = o - seg.a;
        const Vec3 dPerp = d - u * Dot(d, u);
        const Vec3 mPerp = m - u * Dot(m, u);
        const float a = dPerp.SquaredLength();
        if (a > kParallel) {
            const float b = Dot(mPerp, dPerp);
            const float c = mPerp.SquaredLength() - r * r;
            const float disc = b * b - a * c;
            if (disc >= 0) {
                const float t = (-b - std::sqrt(disc)) / a;
                const float along = Dot(m + d * t, u);
                if (t >= 0 && along >= 0 && along <= length) best = std::min(best, t);
            }
        }
    }
    if (best == kInf) return std::nullopt;
    return best;
}

struct SlabHit {
    float t;
    int axis;
    float sign;
};

/// Entry of a ray into an axis-aligned box around the origin; nothing when it misses or the
/// ray starts inside.
std::optional<SlabHit> RayBox(Vec3 o, Vec3 d, Vec3 halfExtents) {
    float tEnter = -kInf, tExit = kInf;
    int enterAxis = -1;
    float enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        const float oi = Component(o, i), di = Component(d, i), hi = Component(halfExtents, i);
        if (std::fabs(di) < 1e-12f) {
            if (oi < -hi || oi > hi) return std::nullopt;
            continue;
        }
        float t0 = (-hi - oi) / di, t1 = (hi - oi) / di;
        float sign = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1;
        }
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
            enterSign = sign;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return std::nullopt;
    }
    if (enterAxis < 0 || tEnter < 0) return std::nullopt;
    return SlabHit{tEnter, enterAxis, enterSign};
}

/// Whether a ray may meet an axis-aligned box around the origin before `before`, wherever it
/// starts (inside counts).
bool RayMayEnterBox(Vec3 o, Vec3 d, Vec3 halfExtents, float before) {
    float tEnter = 0, tExit = kInf;
    for (int i = 0; i < 3; ++i) {
        const float oi = Component(o, i), di = Component(d, i), hi = Component(halfExtents, i);
        if (std::fabs(di) < 1e-12f) {
            if (oi < -hi || oi > hi) return false;
            continue;
        }
        float t0 = (-hi - oi) / di, t1 = (hi - oi) / di;
        if (t0 > t1) std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    return tEnter < before;
}

/// Entry of a ray into a box grown by `r` in every direction with rounded edges (the set of
/// points within `r` of the box): the union of three slabs and twelve edge capsules. One slab test
/// per face and per edge capsule; the tests hold RayRoundedBox to this form bit for bit.
std::optional<float> RayRoundedBoxPlain(Vec3 o, Vec3 d, Vec3 he, float r) {
    // A capsule can only lower the answer where the ray reaches its bounds before the best so
    // far; its exact test costs several times the bounds' test. The pad keeps a capsule whose
    // entry rounds a hair below its bounds' in the running.
    const float pad = 1e-4f * (1 + r + std::max({he.x, he.y, he.z}));
    const Vec3 capsuleReach{r + pad, r + pad, r + pad};
    float best = kInf;
    for (int i = 0; i < 3; ++i) {
        Vec3 grown = he;
        SetComponent(grown, i, Component(he, i) + r);
        if (auto hit = RayBox(o, d, grown)) best = std::min(best, hit->t);
    }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        for (float sj : {-1.0f, 1.0f}) {
            for (float sk : {-1.0f, 1.0f}) {
                Vec3 base;
                SetComponent(base, j, sj * Component(he, j));
                SetComponent(base, k, sk * Component(he, k));
                const Vec3 along = Axis(i) * Component(he, i);
                Vec3 boundsHalf = capsuleReach;
                SetComponent(boundsHalf, i, Component(he, i) + r + pad);
                if (!RayMayEnterBox(o - base, d, boundsHalf, best)) continue;
                if (auto t = RayCapsule(o, d, {base - along, base + along}, r)) best = std::min(best, *t);
            }
        }
    }
    if (best == kInf) return std::nullopt;
    return best;
}

/// A ray's passage through the slab |x| <= h of one axis.
struct Slab {
    bool parallel = false;  ///< the ray runs along the slab's faces...
    bool outside = false;   ///< ...and off the slab
    float t0 = 0, t1 = 0;   ///< entry and exit, t0 <= t1, where not parallel
};

inline Slab SlabOf(float o, float d, float h) {
    Slab s;
    if (std::fabs(d) < 1e-12f) {
        s.parallel = true;
        s.outside = o < -h || o > h;
        return s;
    }
    s.t0 = (-h - o) / d;
    s.t1 = (h - o) / d;
    if (s.t0 > s.t1) std::swap(s.t0, s.t1);
    return s;
}

/// RayBox's entry parameter, from the box's slabs on the three axes.
inline std::optional<float> EntryThroughSlabs(const Slab& x, const Slab& y, const Slab& z) {
    float tEnter = -kInf, tExit = kInf;
    bool entered = false;
    for (const Slab* s : {&x, &y, &z}) {
        if (s->parallel) {
            if (s->outside) return std::nullopt;
            continue;
        }
        if (s->t0 > tEnter) {
            tEnter = s->t0;
            entered = true;
        }
        tExit = std::min(tExit, s->t1);
        if (tEnter > tExit) return std::nullopt;
    }
    if (!entered || tEnter < 0) return std::nullopt;
    return tEnter;
}

/// RayMayEnterBox's answer, from the box's slabs on the three axes.
inline bool MayEnterThroughSlabs(const Slab& x, const Slab& y, const Slab& z, float before) {
    float tEnter = 0, tExit = kInf;
    for (const Slab* s : {&x, &y, &z}) {
        if (s->parallel) {
            if (s->outside) return false;
            continue;
        }
        tEnter = std::max(tEnter, s->t0);
        tExit = std::min(tExit, s->t1);
        if (tEnter > tExit) return false;
    }
    return tEnter < before;
}

/// RayRoundedBoxPlain with the slab tests its boxes share made once: the three grown boxes
/// share two slabs per axis and the twelve capsules' bounds three, so five slabs per axis stand
/// for 45. Each slab is worked out with the very operations the plain form uses, and the boxes
/// are then judged in the same order, so the answer is the same to the bit.
std::optional<float> RayRoundedBox(Vec3 o, Vec3 d, Vec3 he, float r) {
    const float pad = 1e-4f * (1 + r + std::max({he.x, he.y, he.z}));
    const float reach = r + pad;
    const float oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z}, hc[3] = {he.x, he.y, he.z};
    Slab face[3], grown[3];
    for (int m = 0; m < 3; ++m) {
        face[m] = SlabOf(oc[m], dc[m], hc[m]);
        grown[m] = SlabOf(oc[m], dc[m], hc[m] + r);
    }
    float best = kInf;
    for (int i = 0; i < 3; ++i) {
        const Slab& x = i == 0 ? grown[0] : face[0];
        const Slab& y = i == 1 ? grown[1] : face[1];
        const Slab& z = i == 2 ? grown[2] : face[2];
        if (auto t = EntryThroughSlabs(x, y, z)) best = std::min(best, *t);
    }
    // A capsule's bounds are centred on its axis, which runs through the origin's plane along its
    // own axis (o - 0 is o) and through an edge of the box on the other two. The slabs of an axis
    // the ray runs along cost no division and rule out most capsules, so the others are made
    // only for a capsule those leave in the running.
    Slab length[3], edge[3][2];
    bool made[3] = {false, false, false};
    auto make = [&](int m) {
        if (made[m]) return;
        made[m] = true;
        length[m] = SlabOf(oc[m], dc[m], (hc[m] + r) + pad);
        edge[m][0] = SlabOf(oc[m] - -1.0f * hc[m], dc[m], reach);
        edge[m][1] = SlabOf(oc[m] - 1.0f * hc[m], dc[m], reach);
    };
    for (int m = 0; m < 3; ++m)
        if (face[m].parallel) make(m);
    // A parallel slab the ray is off makes MayEnterThroughSlabs false whatever the others say.
    auto off = [](const Slab& s) { return s.parallel && s.outside; };
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        if (made[i] && off(length[i])) continue;
        for (int sj = 0; sj < 2; ++sj) {
            if (made[j] && off(edge[j][sj])) continue;
            for (int sk = 0; sk < 2; ++sk) {
                if (made[k] && off(edge[k][sk])) continue;
                make(i);
                make(j);
                make(k);
                const Slab* slabs[3];
                slabs[i] = &length[i];
                slabs[j] = &edge[j][sj];
                slabs[k] = &edge[k][sk];
                if (!MayEnterThroughSlabs(*slabs[0], *slabs[1], *slabs[2], best)) continue;
                Vec3 base;
                SetComponent(base, j, (sj ? 1.0f : -1.0f) * hc[j]);
                SetComponent(base, k, (sk ? 1.0f : -1.0f) * hc[k]);
                const Vec3 along = Axis(i) * hc[i];
                if (auto t = RayCapsule(o, d, {base - along, base + along}, r)) best = std::min(best, *t);
            }
        }
    }
    if (best == kInf) return std::nullopt;
    return best;
}

bool StrictlyInsideBox(Vec3 local, Vec3 he) {
    return std::fabs(local.x) < he.x && std::fabs(local.y) < he.y && std::fabs(local.z) < he.z;
}

/// The part of a segment inside an axis-aligned box around the origin: the entry parameter.
std::optional<float> SegmentEntersBox(Segment seg, Vec3 he) {
    const Vec3 d = seg.b - seg.a;
    float tMin = 0, tMax = 1;
    for (int i = 0; i < 3; ++i) {
        const float ai = Component(seg.a, i), di = Component(d, i), hi = Component(he, i);
        if (std::fabs(di) < 1e-12f) {
            if (ai < -hi || ai > hi) return std::nullopt;
            continue;
        }
        float t0 = (-hi - ai) / di, t1 = (hi - ai) / di;
        if (t0 > t1) std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return std::nullopt;
    }
    return tMin;
}

/// Distance from the point at `t` along a segment (from `a`, by `d`) to a box around the origin.
inline double GapAt(Vec3 a, Vec3 d, Vec3 he, double t) {
    const Vec3 p = a + d * static_cast<float>(t);
    return static_cast<double>((Clamp(p, he) - p).Length());
}

/// Whether the cheap bounds of a segment outside a box (box frame) show it further than `slop`
/// from the box beyond `radius`, decided exactly as the full search would decide it.
bool BoundsSayApart(Segment local, Vec3 he, float radius, float slop) {
    // No point of the segment comes nearer the box than the segment's bounds do; the search
    // works in floats, so it may come out a hair below that: the margin keeps it on this side.
    const Vec3 lo = Min(local.a, local.b), hi = Max(local.a, local.b);
    const Vec3 outside{std::max({0.0f, lo.x - he.x, -he.x - hi.x}), std::max({0.0f, lo.y - he.y, -he.y - hi.y}),
                       std::max({0.0f, lo.z - he.z, -he.z - hi.z})};
    const double beyond = static_cast<double>(outside.Length()) - radius;
    // The margin is never negative: within the slop, it cannot make the answer apart.
    if (!(beyond > slop)) return false;
    const float extent = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x),
                                   std::fabs(hi.y), std::fabs(hi.z), he.x, he.y, he.z});
    const double margin = 1e-4 * (1.0 + extent);
    return beyond > slop + margin;
}

/// Whether an end of a segment (box frame) lies within `slop` of the box beyond `radius`: then
/// the pair touches, as the search's answer is never further than either end.
bool AnEndTouches(Segment local, Vec3 he, float radius, float slop) {
    const Vec3 d = local.b - local.a;
    return std::min(GapAt(local.a, d, he, 0.0), GapAt(local.a, d, he, 1.0)) - radius <= slop;
}

inline Segment LocalSegment(const Shape& box, const Shape& rounded) {
    const Segment world = SegmentOf(rounded);
    return {ToLocal(box, world.a), ToLocal(box, world.b)};
}

/// LocalSegment for answers that read only distances and comparisons of its coordinates. Most
/// boxes of a map are not turned: turning a finite offset by the identity adds products of
/// zeros to it, which leaves every coordinate as it was but perhaps for the sign of a zero,
/// and no such answer tells the two zeros apart.
inline Segment LocalSegmentForDistances(const Shape& box, const Shape& rounded) {
    const Quat& q = box.rotation;
    if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1) {
        const Segment world = SegmentOf(rounded);
        const Vec3 a = world.a - box.centre, b = world.b - box.centre;
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) &&
            std::isfinite(b.y) && std::isfinite(b.z))
            return {a, b};
    }
    return LocalSegment(box, rounded);
}

std::optional<Vec3> BoxRoundedContact(const Shape& box, const Shape& rounded, float slop) {
    const Segment local = LocalSegment(box, rounded);
    const Vec3 d = local.b - local.a;
    if (auto t = SegmentEntersBox(local, box.halfExtents)) return ToWorld(box, local.a + d * *t);
    if (BoundsSayApart(local, box.halfExtents, rounded.radius, slop)) return std::nullopt;
    // Outside the box, the distance from a point moving along the segment is convex in its
    // parameter, so a golden-section search finds the nearest place exactly.
    auto gap = [&](double t) { return GapAt(local.a, d, box.halfExtents, t); };
    constexpr double kRatio = 0.6180339887498949;
    double lo = 0, hi = 1;
    double x1 = hi - kRatio * (hi - lo), x2 = lo + kRatio * (hi - lo);
    double f1 = gap(x1), f2 = gap(x2);
    for (int i = 0; i < 48; ++i) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kRatio * (hi - lo);
            f1 = gap(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kRatio * (hi - lo);
            f2 = gap(x2);
        }
    }
    double best = 0.5 * (lo + hi), bestGap = gap(best);
    for (double end : {0.0, 1.0}) {
        if (const double g = gap(end); g < bestGap) {
            best = end;
            bestGap = g;
        }
    }
    if (bestGap - rounded.radius > slop) return std::nullopt;
    const Vec3 p = local.a + d * static_cast<float>(best);
    return ToWorld(box, Clamp(p, box.halfExtents));
}

std::array<Vec3, 3> AxesOf(Quat q) { return {q * Vec3::Right(), q * Vec3::Up(), q * Vec3::Forward()}; }

/// Separating-axis test of two boxes, each grown by `grow` along its own axes.
bool BoxesOverlap(const Shape& a, const Shape& b, float grow) {
    const auto ua = AxesOf(a.rotation), ub = AxesOf(b.rotation);
    const float ea[3] = {a.halfExtents.x + grow, a.halfExtents.y + grow, a.halfExtents.z + grow};
    const float eb[3] = {b.halfExtents.x + grow, b.halfExtents.y + grow, b.halfExtents.z + grow};
    float R[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(ua[i], ub[j]);
            absR[i][j] = std::fabs(R[i][j]) + 1e-6f;  // keeps near-parallel edge axes from lying
        }
    const Vec3 tw = b.centre - a.centre;
    const float t[3] = {Dot(tw, ua[0]), Dot(tw, ua[1]), Dot(tw, ua[2])};
    for (int i = 0; i < 3; ++i) {
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

/// The closest points of two rounded shapes' segments and the gap between their surfaces.
struct RoundedPair {
    Vec3 p;        ///< on the first segment
    Vec3 between;  ///< from p to the second segment's closest point
    float dist;    ///< the length of `between`
    float gap;     ///< dist less both radii
};

RoundedPair Measure(const Shape& a, const Shape& b) {
    const auto [p, q] = ClosestSegmentPoints(SegmentOf(a), SegmentOf(b));
    const Vec3 between = q - p;
    const float dist = between.Length();
    return {p, between, dist, dist - a.radius - b.radius};
}

bool BoxesTouch(const Shape& a, const Shape& b, float slop) { return BoxesOverlap(a, b, slop * 0.5f); }

template <std::optional<float> (*EntryIntoRoundedBox)(Vec3, Vec3, Vec3, float)>
std::optional<CastHit> SphereCastWith(const Shape& s, Vec3 origin, Vec3 direction, float maxDistance, float radius) {
    if (s.kind == ShapeKind::Box) {
        const Vec3 o = ToLocal(s, origin);
        const Vec3 d = s.rotation.Inverse() * direction;
        if (radius <= 0) {
            if (StrictlyInsideBox(o, s.halfExtents)) return std::nullopt;
            auto hit = RayBox(o, d, s.halfExtents);
            if (!hit || hit->t > maxDistance) return std::nullopt;
            Vec3 n;
            SetComponent(n, hit->axis, hit->sign);
            return CastHit{hit->t, origin + direction * hit->t, s.rotation * n};
        }
        if ((Clamp(o, s.halfExtents) - o).Length() < radius) return std::nullopt;
        auto t = EntryIntoRoundedBox(o, d, s.halfExtents, radius);
        if (!t || *t > maxDistance) return std::nullopt;
        const Vec3 centre = o + d * *t;
        const Vec3 onBox = Clamp(centre, s.halfExtents);
        const Vec3 n = (centre - onBox).Normalized();
        return CastHit{*t, ToWorld(s, onBox), s.rotation * n};
    }
    const Segment seg = SegmentOf(s);
    if ((origin - ClosestOnSegment(seg, origin)).Length() < s.radius + radius) return std::nullopt;
    auto t = RayCapsule(origin, direction, seg, s.radius + radius);
    if (!t || *t > maxDistance) return std::nullopt;
    const Vec3 centre = origin + direction * *t;
    const Vec3 axisPoint = ClosestOnSegment(seg, centre);
    const Vec3 n = (centre - axisPoint).Normalized();
    return CastHit{*t, axisPoint + n * s.radius, n};
}

}  // namespace

Shape Shape::Box(Vec3 centre, Vec3 halfExtents, Quat rotation) {
    Shape s;
    s.kind = ShapeKind::Box;
    s.centre = centre;
    s.rotation = rotation;
    s.halfExtents = halfExtents;
    return s;
}

Shape Shape::Sphere(Vec3 centre, float radius) {
    Shape s;
    s.centre = centre;
    s.radius = radius;
    return s;
}

Shape Shape::Capsule(Vec3 centre, float radius, float height, Quat rotation) {
    Shape s = Sphere(centre, radius);
    s.rotation = rotation;
    s.halfSegment = std::max(0.0f, height * 0.5f - radius);
    return s;
}

Shape Placed(const Shape& local, Vec3 position, Quat rotation) {
    Shape s = local;
    s.centre = position + rotation * local.centre;
    s.rotation = (rotation * local.rotation).Normalized();
    return s;
}

Vec3 ClosestPoint(const Shape& s, Vec3 p) {
    if (s.kind == ShapeKind::Box) {
        const Vec3 local = ToLocal(s, p);
        const Vec3 clamped = Clamp(local, s.halfExtents);
        return clamped == local ? p : ToWorld(s, clamped);
    }
    const Vec3 q = ClosestOnSegment(SegmentOf(s), p);
    const Vec3 v = p - q;
    const float len = v.Length();
    return len <= s.radius ? p : q + v * (s.radius / len);
}

float Distance(const Shape& s, Vec3 p) { return (ClosestPoint(s, p) - p).Length(); }

Bounds BoundsOf(const Shape& s) {
    if (s.kind == ShapeKind::Box) {
        const auto axes = AxesOf(s.rotation);
        const Vec3 he = s.halfExtents;
        const Vec3 extent{
            std::fabs(axes[0].x) * he.x + std::fabs(axes[1].x) * he.y + std::fabs(axes[2].x) * he.z,
            std::fabs(axes[0].y) * he.x + std::fabs(axes[1].y) * he.y + std::fabs(axes[2].y) * he.z,
            std::fabs(axes[0].z) * he.x + std::fabs(axes[1].z) * he.y + std::fabs(axes[2].z) * he.z};
        return {s.centre - extent, s.centre + extent};
    }
    const Segment seg = SegmentOf(s);
    const Vec3 r{s.radius, s.radius, s.radius};
    return {Min(seg.a, seg.b) - r, Max(seg.a, seg.b) + r};
}

std::optional<CastHit> SphereCast(const Shape& s, Vec3 origin, Vec3 direction, float maxDistance, float radius) {
    return SphereCastWith<RayRoundedBox>(s, origin, direction, maxDistance, radius);
}

std::optional<CastHit> reference::SphereCast(const Shape& s, Vec3 origin, Vec3 direction, float maxDistance,
                                             float radius) {
    return SphereCastWith<RayRoundedBoxPlain>(s, origin, direction, maxDistance, radius);
}

std::optional<Vec3> Contact(const Shape& a, const Shape& b, float slop) {
    if (a.kind == ShapeKind::Rounded && b.kind == ShapeKind::Rounded) {
        const RoundedPair pair = Measure(a, b);
        if (pair.gap > slop) return std::nullopt;
        const Vec3 dir = pair.dist > 1e-6f ? pair.between / pair.dist : Vec3::Up();
        return pair.p + dir * (a.radius + pair.gap * 0.5f);
    }
    if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Rounded) return BoxRoundedContact(a, b, slop);
    if (a.kind == ShapeKind::Rounded) return BoxRoundedContact(b, a, slop);
    if (!BoxesTouch(a, b, slop)) return std::nullopt;
    const Vec3 onA = ClosestPoint(a, b.centre);
    return (onA + ClosestPoint(b, onA)) * 0.5f;
}

bool Touch(const Shape& a, const Shape& b, float slop) {
    // Contact's decisions without the point it would work out afterwards.
    if (a.kind == ShapeKind::Rounded && b.kind == ShapeKind::Rounded) return !(Measure(a, b).gap > slop);
    if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) return BoxesTouch(a, b, slop);
    const Shape& box = a.kind == ShapeKind::Box ? a : b;
    const Shape& rounded = a.kind == ShapeKind::Box ? b : a;
    const Segment local = LocalSegmentForDistances(box, rounded);
    // Most pairs asked about rest on each other, so an end within reach is tried first. It
    // cannot contradict the bounds: they say apart only where both ends are further off by more
    // than the rounding of the far end.
    if (AnEndTouches(local, box.halfExtents, rounded.radius, slop)) return true;
    if (SegmentEntersBox(local, box.halfExtents)) return true;
    if (BoundsSayApart(local, box.halfExtents, rounded.radius, slop)) return false;
    return BoxRoundedContact(box, rounded, slop).has_value();
}

}  // namespace engine::geometry
