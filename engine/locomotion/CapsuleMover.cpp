#include "engine/locomotion/CapsuleMover.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/locomotion/SweptCapsule.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Simulation.h"
#include "engine/replay/WorkRecorder.h"

namespace engine {

using bullet::FromBullet;
using bullet::ToBullet;
using platform::Vec3;

namespace {

constexpr Vec3 kUp = Vec3::Up();
/// Moves shorter than this are done.
constexpr float kTinyMove = 1e-6f;
/// How far past a ledge's edge, and from how high, the face beyond it is looked for.
constexpr float kEdgeProbe = 0.05f;
/// Overlaps shallower than this are left alone.
constexpr float kOverlapTolerance = 1e-3f;
/// Surfaces facing further down than this are above the capsule.
constexpr float kCeilingNormalY = -0.3f;

/// Only the immovable obstacles are in the capsule's way, and of those not the ones its own
/// body is exempt from (solid colliders on its own children), nor those clear of it.
bool InTheWay(const btBroadphaseProxy* proxy, const btCollisionObject* self, const SweptCapsule& capsule) {
    if ((proxy->m_collisionFilterGroup & simgroup::Static) == 0) return false;
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (self && !other->checkCollideWith(self)) return false;
    return !ClearOf(*other, capsule);
}

/// Only the immovable obstacles are in a ray's way, and of those not the ones its own body is
/// exempt from.
bool InTheWay(const btBroadphaseProxy* proxy, const btCollisionObject* self) {
    if ((proxy->m_collisionFilterGroup & simgroup::Static) == 0) return false;
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return !self || other->checkCollideWith(self);
}

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const btCollisionObject* s, const SweptCapsule& c) : self(s), capsule(c) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return InTheWay(proxy, self, capsule); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        if (result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        point = result.m_hitPointLocal;
        return result.m_hitFraction;
    }
    const btCollisionObject* self;
    SweptCapsule capsule;
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
};

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestRayResultCallback(from, to), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return InTheWay(proxy, self); }
    const btCollisionObject* self;
};

/// Keeps the deepest contact of the probe: the one to push out of first.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* p, const btCollisionObject* s, const SweptCapsule& c)
        : probe(p), self(s), capsule(c) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return InTheWay(proxy, self, capsule); }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float distance = point.getDistance();
        if (distance < deepest) {
            deepest = distance;
            // The normal points from the second object towards the first.
            out = a->getCollisionObject() == probe ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        }
        return 0;
    }
    const btCollisionObject* probe;
    const btCollisionObject* self;
    SweptCapsule capsule;
    float deepest = std::numeric_limits<float>::infinity();
    btVector3 out{0, 1, 0};
};

Vec3 Horizontal(Vec3 v) { return {v.x, 0, v.z}; }

/// `v` without its part into the plane of `normal`.
Vec3 Clip(Vec3 v, Vec3 normal) {
    const float into = Dot(v, normal);
    return into < 0 ? v - normal * into : v;
}

}  // namespace

CapsuleMover::CapsuleMover(MoverSettings settings)
    : settings_(settings), probe_(std::make_unique<btCollisionObject>()) {
    SetShape(radius_, halfSegment_);
}

CapsuleMover::~CapsuleMover() = default;

void CapsuleMover::SetShape(float radius, float halfSegment) {
    radius = std::max(radius, 1e-3f);
    halfSegment = std::max(halfSegment, 0.0f);
    if (shape_ && radius == radius_ && halfSegment == halfSegment_) return;
    radius_ = radius;
    halfSegment_ = halfSegment;
    standing_.known = false;
    auto shape = std::make_unique<btCapsuleShape>(radius_, 2 * halfSegment_);
    probe_->setCollisionShape(shape.get());
    shape_ = std::move(shape);
}

bool CapsuleMover::Walkable(Vec3 normal) const {
    return normal.y >= std::cos(settings_.maxSlope * std::numbers::pi_v<float> / 180.0f) - 1e-4f;
}

std::optional<int> CapsuleMover::FewInTheWay(Vec3 from, Vec3 delta, int most) const {
    if (!nearby_ || !*nearby_) return std::nullopt;
    const SweptCapsule capsule{ToBullet(from), ToBullet(delta), radius_, halfSegment_};
    // What is not clear of the capsule lies within the clearance of its span on every world
    // axis; Bullet's shapes may be a hair (its thinnest) larger than the colliders' bounds.
    constexpr float kReach = kSweptClearance + 2e-3f;
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        btVector3 axis(0, 0, 0);
        axis[i] = 1;
        capsule.Span(axis, lo[i], hi[i]);
    }
    const platform::Bounds box{{lo[0] - kReach, lo[1] - kReach, lo[2] - kReach},
                               {hi[0] + kReach, hi[1] + kReach, hi[2] + kReach}};
    if (!nearKnown_ || !nearBox_.Contains(box.min) || !nearBox_.Contains(box.max)) {
        // Room for the ledge climb, the walk and the floor's follow that come after the first
        // test of a step (units).
        const float room = settings_.stepHeight + 2 * settings_.skin + 0.25f;
        nearBox_ = {box.min - Vec3{room, room, room}, box.max + Vec3{room, room, room}};
        (*nearby_)(nearBox_, found_);
        nearKnown_ = true;
    }
    inTheWay_.clear();
    for (const btCollisionObject* o : found_) {
        if (!InTheWay(o->getBroadphaseHandle(), self_, capsule)) continue;
        if (static_cast<int>(inTheWay_.size()) == most) return std::nullopt;
        inTheWay_.push_back(o);
    }
    return static_cast<int>(inTheWay_.size());
}

std::optional<CapsuleMover::Hit> CapsuleMover::Sweep(Vec3 from, Vec3 to) const {
    const float length = Distance(from, to);
    if (length < kTinyMove) return std::nullopt;
    if (recorder_) recorder_->CapsuleSweep(*world_, radius_, halfSegment_, from, to, self_);
    SweepCallback callback(self_, SweptCapsule{ToBullet(from), ToBullet(to - from), radius_, halfSegment_});
    btTransform start = ToBullet(from, platform::Quat{});
    btTransform end = ToBullet(to, platform::Quat{});
    // Bullet meets the obstacles in the order its broadphase keeps them, and of two met at the
    // same distance the first counts; with one in the way or none there is no order to keep,
    // and the one is tested as Bullet's search would test it.
    if (const auto few = FewInTheWay(from, to - from, 1)) {
        if (*few == 1) {
            auto* only = const_cast<btCollisionObject*>(inTheWay_.front());
            btCollisionWorld::objectQuerySingle(shape_.get(), start, end, only, only->getCollisionShape(),
                                                only->getWorldTransform(), callback, 0);
        }
    } else {
        world_->convexSweepTest(shape_.get(), start, end, callback);
    }
    if (!callback.hasHit()) return std::nullopt;
    return Hit{callback.m_closestHitFraction * length, FromBullet(callback.normal).Normalized(),
               FromBullet(callback.point)};
}

std::optional<CapsuleMover::Hit> CapsuleMover::Ray(Vec3 from, Vec3 direction, float length) const {
    const btVector3 a = ToBullet(from), b = ToBullet(from + direction * length);
    if (recorder_) recorder_->ObstacleRay(*world_, from, from + direction * length, self_);
    RayCallback callback(a, b, self_);
    world_->rayTest(a, b, callback);
    if (!callback.hasHit()) return std::nullopt;
    return Hit{callback.m_closestHitFraction * length, FromBullet(callback.m_hitNormalWorld).Normalized(),
               FromBullet(callback.m_hitPointWorld)};
}

float CapsuleMover::Advance(const Hit& hit, Vec3 direction) const {
    // Backing off along the sweep by skin / cos leaves the skin along the surface's normal; a
    // grazing contact backs off less than that, and the slide along it makes up the rest.
    const float facing = std::max(-Dot(direction, hit.normal), 0.1f);
    return std::max(0.0f, hit.distance - settings_.skin / facing);
}

std::optional<float> CapsuleMover::GroundHeight(const Hit& hit, Vec3 centre) const {
    if (Walkable(hit.normal)) return hit.point.y;
    if (hit.normal.y <= 0.05f) return std::nullopt;  // a wall or what is above
    Vec3 away = Horizontal(hit.point - centre);
    if (away.SquaredLength() < 1e-10f) return std::nullopt;
    away = away.Normalized();
    const auto face = Ray(hit.point + away * kEdgeProbe + kUp * kEdgeProbe, -kUp, 2 * kEdgeProbe);
    if (!face || !Walkable(face->normal)) return std::nullopt;
    return face->point.y;
}

CapsuleMover::Slid CapsuleMover::Slide(Vec3 centre, Vec3 delta, bool onGround) const {
    Slid out{centre};
    const Vec3 wanted = delta;
    Vec3 planes[3];
    int planeCount = 0;
    for (int i = 0; i < settings_.slideIterations; ++i) {
        const float length = delta.Length();
        if (length < kTinyMove) break;
        const Vec3 direction = delta / length;
        // A skin further, so that a move ending just short of a surface keeps the skin too.
        const auto hit = Sweep(out.end, out.end + direction * (length + settings_.skin));
        const float advance = hit ? Advance(*hit, direction) : length;
        if (advance >= length) {
            out.end += delta;
            break;
        }
        out.blocked = true;
        if (hit->normal.y < kCeilingNormalY) out.ceiling = true;
        out.end += direction * advance;
        delta = direction * (length - advance);

        Vec3 plane = hit->normal;
        if (onGround && !Walkable(plane)) {
            // Walking, a slope too steep to stand on stops the walk as a wall does.
            if (Vec3 flat = Horizontal(plane); flat.SquaredLength() > 1e-8f) plane = flat.Normalized();
        }
        delta = Clip(delta, plane);
        // Between two planes the only way on is along their crease; a third one closes it.
        for (int p = 0; p < planeCount; ++p) {
            if (Dot(delta, planes[p]) >= -1e-6f) continue;
            const Vec3 crease = Cross(planes[p], plane);
            if (planeCount == 2 || crease.SquaredLength() < 1e-10f) {
                delta = {};
                break;
            }
            const Vec3 along = crease.Normalized();
            delta = along * Dot(delta, along);
        }
        if (planeCount < 3) planes[planeCount++] = plane;
        // Sliding never turns the capsule back against the wanted motion (it would jitter in
        // corners).
        if (Dot(delta, wanted) <= 0) break;
    }
    return out;
}

Vec3 CapsuleMover::StepSlide(Vec3 centre, Vec3 delta) const {
    const Slid level = Slide(centre, delta, true);
    if (!level.blocked) return level.end;

    float lift = settings_.stepHeight;
    if (const auto above = Sweep(centre, centre + kUp * lift)) lift = Advance(*above, kUp);
    if (lift < 1e-3f) return level.end;
    const Vec3 raised = centre + kUp * lift;
    const Slid stepped = Slide(raised, delta, true);
    if (Horizontal(stepped.end - raised).SquaredLength() <= Horizontal(level.end - centre).SquaredLength() + 1e-8f)
        return level.end;

    const auto below = Sweep(stepped.end, stepped.end - kUp * lift);
    if (!below) return stepped.end - kUp * lift;  // past the ledge: the floor below takes it
    const Vec3 landed = stepped.end - kUp * Advance(*below, -kUp);
    // Measured from the feet to what it lands on: resting on an edge, the capsule stands lower
    // than the ledge it climbs, and from there it must not climb on.
    const float feet = centre.y - halfSegment_ - radius_ - settings_.skin;
    const auto ground = GroundHeight(*below, landed);
    if (!ground || *ground - feet > settings_.stepHeight) return level.end;
    return landed;
}

std::optional<Vec3> CapsuleMover::GroundBelow(Vec3 centre, float reach) const {
    const auto hit = Sweep(centre, centre - kUp * reach);
    if (!hit) return std::nullopt;
    if (!GroundHeight(*hit, centre)) return std::nullopt;
    // Walkable ground also lifts the capsule back to the skin when it came closer, so that
    // the next walk sweeps clear of the floor instead of grazing it.
    if (Walkable(hit->normal)) return centre - kUp * (hit->distance - settings_.skin / hit->normal.y);
    return centre - kUp * Advance(*hit, -kUp);
}

Vec3 CapsuleMover::Depenetrate(Vec3 centre) const {
    for (int i = 0; i < settings_.depenetrationIterations; ++i) {
        probe_->setWorldTransform(ToBullet(centre, platform::Quat{}));
        if (recorder_) recorder_->CapsuleOverlap(*world_, radius_, halfSegment_, centre, self_);
        if (FewInTheWay(centre, {}, 0) == 0) break;  // nothing close enough to overlap
        OverlapCallback callback(probe_.get(), self_, SweptCapsule{ToBullet(centre), btVector3(0, 0, 0), radius_, halfSegment_});
        world_->contactTest(probe_.get(), callback);
        // Only a true overlap is pushed out of, deepest first, to the full skin. The sweeps keep
        // the skin themselves, and overlap tests measure the rounded edges of boxes a little
        // differently: pushing out of mere nearness along a slanted edge would lift the
        // capsule up a wall it leans on.
        if (!(callback.deepest < -kOverlapTolerance)) break;
        centre += FromBullet(callback.out).Normalized() * (settings_.skin - callback.deepest);
    }
    return centre;
}

Vec3 CapsuleMover::Step(Simulation& sim, const ObstacleFinder& nearby, const btCollisionObject* self, Vec3 centre,
                        Vec3 walk, float gravity, float seconds, MoverState& state) {
    walk = Horizontal(walk);
    // A walk this short moves nothing (see Slide): standing still.
    const bool standing = state.grounded && walk.Length() < kTinyMove;
    if (standing && standing_.known && standing_.from == centre && standing_.obstacles == sim.ObstaclesVersion() &&
        standing_.self == self && standing_.settings == settings_) {
        state.verticalSpeed = 0;
        state.grounded = standing_.grounded;
        return standing_.to;
    }
    const Vec3 from = centre;
    world_ = &sim.World();
    nearby_ = &nearby;
    nearKnown_ = false;
    self_ = self;
    recorder_ = sim.Recorder();
    centre = Depenetrate(centre);
    if (state.grounded) {
        state.verticalSpeed = 0;
        centre = StepSlide(centre, walk);
        if (const auto ground = GroundBelow(centre, settings_.stepHeight + settings_.skin))
            centre = *ground;
        else
            state.grounded = false;  // walked off an edge: falls from the next step on
    } else {
        state.verticalSpeed = std::max(state.verticalSpeed + gravity * seconds, -settings_.maxFallSpeed);
        const Slid moved = Slide(centre, walk + kUp * (state.verticalSpeed * seconds), false);
        centre = moved.end;
        if (moved.ceiling && state.verticalSpeed > 0) state.verticalSpeed = 0;
        if (state.verticalSpeed <= 0) {
            if (const auto ground = GroundBelow(centre, 3 * settings_.skin)) {
                centre = *ground;
                state.grounded = true;
                state.verticalSpeed = 0;
            }
        }
    }
    world_ = nullptr;
    nearby_ = nullptr;
    self_ = nullptr;
    recorder_ = nullptr;
    if (standing)
        standing_ = {true, from, centre, state.grounded, sim.ObstaclesVersion(), self, settings_};
    else
        standing_.known = false;
    return centre;
}

}  // namespace engine
