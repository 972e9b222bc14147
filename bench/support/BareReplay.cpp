/*
 * Plays a recorded list of physics and navigation operations straight into Bullet and Detour, and
 * can time each one by kind. The replay walks the list in order and hands each operation to the
 * matching overload of a visitor, which turns recorded ids into its own Bullet objects, colliders
 * and path corridors. Bodies and obstacles live in a simulated world, while colliders for scene
 * queries and contact tests live in a second world that is not stepped. Recorded object states
 * overwrite what the simulation computed, so differences do not build up, and their size is kept
 * as drift. A navigation mesh has to be built from the recording before path operations can run.
 */
#include "bench/support/BareReplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

namespace bench {

namespace rp = engine::replay;

namespace {

btVector3 B(rp::Vec3 v) { return {v.x, v.y, v.z}; }
btTransform B(const rp::Pose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), B(p.position));
}
// Detour takes points as three consecutive floats, so recorded vectors pass through here on their
// way to it.
void Store(rp::Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The caller owns the shape and must keep it alive while a collision object points to it, since
// Bullet stores a bare pointer.
std::unique_ptr<btConvexShape> MakeShape(const rp::ShapePart& part) {
    switch (part.kind) {
        case rp::ShapePart::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(B(part.halfExtents));
            // Bullet keeps a box's outer size when its margin changes, so the half extents stay as
            // given. Capsules and spheres get no margin here because Bullet uses their radius as
            // the margin.
            box->setMargin(part.margin);
            return box;
        }
        // Bullet's height is the distance between the centres of the two end caps: radius 0.5 and
        // height 1 make a capsule 2 tall.
        case rp::ShapePart::Kind::Capsule: return std::make_unique<btCapsuleShape>(part.radius, part.height);
        // The sphere is built after the switch, so the function also returns a shape for a kind
        // that no case names.
        case rp::ShapePart::Kind::Sphere: break;
    }
    return std::make_unique<btSphereShape>(part.radius);
}

// The engine's world configuration: Bullet refreshes the bounds of moving objects only, and an
// obstacle's bounds when it is placed (the engine's simulation does the same).
class MovingBoundsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            // The skip covers plain collision objects that are static. Rigid bodies have another
            // internal type and go on to the activity test below. A skipped obstacle that is moved
            // needs its own updateSingleAabb call, which the ObjectState handler makes.
            if (o->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o->isStaticObject()) continue;
            if (getForceUpdateAllAabbs() || o->isActive()) updateSingleAabb(o);
        }
    }
};

// Character movement meets only the obstacles, less the ones its own body is exempt from.
bool Obstacle(const btBroadphaseProxy* proxy, const btCollisionObject* self) {
    // The test reads the group the object was added with, so an obstacle must be added under
    // Bullet's StaticFilter group to be met by sweeps, rays and overlaps of a character.
    if ((proxy->m_collisionFilterGroup & btBroadphaseProxy::StaticFilter) == 0) return false;
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // The exemption is looked up in the obstacle's ignore list, not in the character's. With no
    // self given, no obstacle is exempt.
    return !self || other->checkCollideWith(self);
}
struct ObstacleSweep final : btCollisionWorld::ClosestConvexResultCallback {
    ObstacleSweep(const btVector3& a, const btVector3& b, const btCollisionObject* s)
        : ClosestConvexResultCallback(a, b), self(s) {}
    // This replaces Bullet's usual group and mask test altogether, so the callback's own filter
    // fields have no effect.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Obstacle(proxy, self); }
    const btCollisionObject* self;
};
struct ObstacleRayHit final : btCollisionWorld::ClosestRayResultCallback {
    ObstacleRayHit(const btVector3& a, const btVector3& b, const btCollisionObject* s)
        : ClosestRayResultCallback(a, b), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Obstacle(proxy, self); }
    const btCollisionObject* self;
};
// Keeps the smallest signed distance among the contact points, where a negative one means
// penetration: points at 0.01 and -0.02 leave -0.02. With no contact it stays infinite.
struct Deepest final : btCollisionWorld::ContactResultCallback {
    explicit Deepest(const btCollisionObject* s) : self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Obstacle(proxy, self); }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        deepest = std::min(deepest, point.getDistance());
        return 0;
    }
    const btCollisionObject* self;
    float deepest = std::numeric_limits<float>::infinity();
};

// Scene queries: a layer mask, and trigger volumes in or out (user index 1: a trigger).
bool Passes(const btBroadphaseProxy* proxy, int mask, bool triggers) {
    // A collider's group is one bit made from its layer: layer 3 gives 8, which passes mask 12 (8
    // + 4) and fails mask 4. A group of 0 passes no mask.
    if ((proxy->m_collisionFilterGroup & mask) == 0) return false;
    return triggers || static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() != 1;
}
struct SceneRay final : btCollisionWorld::ClosestRayResultCallback {
    SceneRay(const btVector3& a, const btVector3& b, int m, bool t) : ClosestRayResultCallback(a, b), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, mask, triggers); }
    int mask;
    bool triggers;
};
struct SceneSweep final : btCollisionWorld::ClosestConvexResultCallback {
    SceneSweep(const btVector3& a, const btVector3& b, int m, bool t)
        : ClosestConvexResultCallback(a, b), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, mask, triggers); }
    int mask;
    bool triggers;
};
// Gathers one entry for each contact point reported, so the same object can appear several times.
// Count entries as contacts, not as distinct objects.
struct SceneOverlap final : btCollisionWorld::ContactResultCallback {
    SceneOverlap(int m, bool t) : mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, mask, triggers); }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        found.push_back(b->getCollisionObject());
        return 0;
    }
    int mask;
    bool triggers;
    std::vector<const btCollisionObject*> found;
};
// Whether a near miss counts as touching depends on the distance threshold that the caller sets on
// the callback before the test.
struct AnyContact final : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        touching = true;
        return 0;
    }
    bool touching = false;
};

// The members depend on one another in this order: the dispatcher holds a pointer to the
// configuration, so it must be built after it and destroyed before it. Each world has its own
// broadphase, so a query in one does not meet the objects of the other.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
};

// Owns everything Bullet points to for one recorded object. Members are destroyed in reverse
// order, so the object goes before the compound and the compound before its parts. The object must
// be taken out of the world first, which Drop does.
struct SimObject {
    std::vector<std::unique_ptr<btConvexShape>> parts;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* body = nullptr;  ///< `object`, when it is a rigid body
    bool dynamic = false;
};

// The recorded shape is kept beside the Bullet one so that the next placement can tell whether
// just the pose has changed. The collision object is declared last and so is destroyed before the
// shape it points to.
struct Collider {
    rp::ShapePart shape;
    std::unique_ptr<btConvexShape> bullet;
    std::unique_ptr<btCollisionObject> object;
};

// Compares kind and sizes exactly, without tolerance. The local pose is left out on purpose of the
// comparison's use: a collider that merely moved keeps its Bullet object.
bool SameShape(const rp::ShapePart& a, const rp::ShapePart& b) {
    return a.kind == b.kind && a.halfExtents.x == b.halfExtents.x && a.halfExtents.y == b.halfExtents.y &&
           a.halfExtents.z == b.halfExtents.z && a.radius == b.radius && a.height == b.height;
}

}  // namespace

// The visitor that carries out the operations, with one overload for each kind. Members are
// declared so that what is pointed to comes before what points to it: the broadphase and solver
// before the world, the mesh before its query.
struct BareReplay::Worlds {
    // The simulation: bodies and obstacles.
    BulletWorld sim;
    btSequentialImpulseConstraintSolver solver;
    MovingBoundsWorld dynamics{&sim.dispatcher, &sim.broadphase, &solver, &sim.config};
    std::unordered_map<std::uint32_t, SimObject> objects;
    // A pair waits here until both of its objects exist, because an object may name one that is
    // added later.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pendingIgnores;  ///< (object, ignored)
    // Sum of the distances between simulated and recorded positions of dynamic bodies; `drifts`
    // counts the samples, and their quotient is the mean.
    double drift = 0;
    std::size_t drifts = 0;
    // Counts calls and how many of them hit. The share is 0 when there were no calls, which avoids
    // dividing by zero.
    struct Tally {
        std::size_t calls = 0, hits = 0;
        void Add(bool hit) { ++calls, hits += hit; }
        double Share() const { return calls ? static_cast<double>(hits) / static_cast<double>(calls) : 0.0; }
    } sweepHits, queryHits, contactHits, pathHits;

    // The colliders, for scene queries and contact tests.
    BulletWorld scene;
    // Nothing steps this world, so bounds and overlapping pairs change just where the handlers
    // below ask for it.
    btCollisionWorld queries{&scene.dispatcher, &scene.broadphase, &scene.config};
    std::unordered_map<std::uint64_t, Collider> colliders;

    // Probes, by size.
    std::map<std::pair<float, float>, std::unique_ptr<btConvexShape>> probeShapes;
    // One object serves the overlap tests of both worlds. It is not added to either, so each test
    // must set its shape and pose first.
    btCollisionObject probe;

    // Navigation.
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh{nullptr, dtFreeNavMesh};
    // Detour allocates both the mesh and the query, so they are released with Detour's own
    // functions. The query refers to the mesh and is declared after it, so it is freed first.
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query{nullptr, dtFreeNavMeshQuery};
    std::vector<dtPolyRef> polygons;  ///< scratch
    std::vector<dtPolyRef> path;      ///< scratch
    std::vector<float> straight;      ///< scratch
    std::map<std::uint32_t, dtQueryFilter> filters;
    // A corridor keeps its path and position from one call to the next, so an agent's corridor
    // operations have to be replayed in their recorded order.
    std::unordered_map<std::uint32_t, dtPathCorridor> corridors;

    Worlds() {
        // Bullet's default is true, which would make updateAabbs refresh the bounds of sleeping
        // bodies as well.
        dynamics.setForceUpdateAllAabbs(false);
        queries.setForceUpdateAllAabbs(false);
    }
    // The maps are declared after the worlds and are destroyed before them. Without these removals
    // the worlds would still hold pointers to freed objects when their own destructors run.
    ~Worlds() {
        for (auto& [id, o] : objects) Drop(o);
        for (auto& [order, c] : colliders) queries.removeCollisionObject(c.object.get());
    }

    // Makes each size once and keeps it, so repeated probes do not pay for building a shape. A
    // height of 0 gives a sphere: (0.5, 0) is a sphere, (0.5, 1) a capsule. The reference stays
    // valid because entries are not removed.
    btConvexShape& Probe(float radius, float height) {
        auto& shape = probeShapes[{radius, height}];
        if (!shape) {
            if (height > 0)
                shape = std::make_unique<btCapsuleShape>(radius, height);
            else
                shape = std::make_unique<btSphereShape>(radius);
        }
        return *shape;
    }
    // Id 0 stands for no object. An unknown id also gives null, and the character callbacks then
    // exempt no obstacle.
    const btCollisionObject* Object(std::uint32_t id) {
        if (id == 0) return nullptr;
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second.object.get();
    }
    const dtQueryFilter& Filter(const rp::NavFilter& f) {
        // Detour's flags are 16 bits wide, so both fit side by side in one key: include 1 and
        // exclude 2 give 0x00010002. Filters hold flags and no polygon references, so they outlive
        // a change of mesh.
        auto [it, added] = filters.try_emplace(std::uint32_t(f.include) << 16 | f.exclude);
        if (added) {
            it->second.setIncludeFlags(f.include);
            it->second.setExcludeFlags(f.exclude);
        }
        return it->second;
    }
    dtPathCorridor& Corridor(std::uint32_t agent) {
        auto [it, added] = corridors.try_emplace(agent);
        // init allocates the corridor's path buffer, here for 256 polygons, and must run once per
        // corridor, hence the check that the entry is new.
        if (added) it->second.init(256);
        return it->second;
    }
    // Takes the object out of the world without destroying it; the owner's entry has to be erased
    // or destroyed afterwards, not before.
    void Drop(SimObject& o) {
        if (o.body)
            dynamics.removeRigidBody(o.body);
        else
            dynamics.removeCollisionObject(o.object.get());
    }
    // Applies the pairs whose two objects both exist and drops them from the list; the rest stay
    // for a later call. If object 5 names 9 before 9 is added, the pair (5, 9) takes effect when 9
    // arrives. The predicate itself sets the exemption, on the first object of the pair.
    void ResolveIgnores() {
        std::erase_if(pendingIgnores, [this](const auto& pair) {
            auto a = objects.find(pair.first);
            auto b = objects.find(pair.second);
            if (a == objects.end() || b == objects.end()) return false;
            a->second.object->setIgnoreCollisionCheck(b->second.object.get(), true);
            return true;
        });
    }

    void operator()(const rp::FrameMark&) {}
    void operator()(const rp::AddObject& add) {
        SimObject o;
        btCollisionShape* shape = nullptr;
        for (const auto& part : add.parts) o.parts.push_back(MakeShape(part));
        if (add.compound) {
            o.compound = std::make_unique<btCompoundShape>();
            // Bullet shapes and recorded parts share their index, which is how each child gets its
            // own local pose.
            for (std::size_t i = 0; i < o.parts.size(); ++i)
                o.compound->addChildShape(B(add.parts[i].local), o.parts[i].get());
            shape = o.compound.get();
        } else {
            // Without a compound the first part is the whole shape, so the recording must hold at
            // least one part here, and its local pose is not applied.
            shape = o.parts.front().get();
        }
        if (add.rigidBody) {
            // The recording holds inverses while Bullet's constructor wants mass and inertia: an
            // inverse mass of 0.5 becomes 2. Zero stays 0, which Bullet reads as immovable, or for
            // inertia as an axis that does not turn.
            auto inverse = [](float v) { return v > 0 ? 1 / v : 0.0f; };
            const btVector3 inertia(inverse(add.inverseInertia.x), inverse(add.inverseInertia.y),
                                    inverse(add.inverseInertia.z));
            btRigidBody::btRigidBodyConstructionInfo info(inverse(add.inverseMass), nullptr, shape, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            body->setFlags(add.bodyFlags);
            // The constructor sets flags of its own according to the mass, so the recorded flags
            // are written afterwards to replace them.
            body->setCollisionFlags(add.collisionFlags);
            body->setDamping(add.linearDamping, add.angularDamping);
            body->setSleepingThresholds(add.linearSleeping, add.angularSleeping);
            body->setLinearFactor(B(add.linearFactor));
            body->setAngularFactor(B(add.angularFactor));
            body->setWorldTransform(B(add.pose));
            // The plain pointer and the dynamic mark are taken before ownership moves to `object`,
            // since `body` is empty after the move.
            o.body = body.get();
            o.dynamic = add.inverseMass > 0 && !body->isStaticOrKinematicObject();
            o.object = std::move(body);
        } else {
            o.object = std::make_unique<btCollisionObject>();
            o.object->setCollisionShape(shape);
            o.object->setCollisionFlags(add.collisionFlags);
            o.object->setWorldTransform(B(add.pose));
        }
        o.object->setFriction(add.friction);
        o.object->setRestitution(add.restitution);
        o.object->setRollingFriction(add.rollingFriction);
        o.object->setSpinningFriction(add.spinningFriction);
        if (o.body) {
            dynamics.addRigidBody(o.body, add.group, add.mask);
            // Adding a body to the world can give it the world's gravity, so the recorded gravity
            // must be set after that call.
            o.body->setGravity(B(add.gravity));
        } else {
            dynamics.addCollisionObject(o.object.get(), add.group, add.mask);
        }
        // The move leaves the Bullet objects at their heap addresses, so the pointers the world
        // already holds stay good.
        auto [it, added] = objects.insert_or_assign(add.id, std::move(o));
        (void)it;
        (void)added;
        for (std::uint32_t other : add.ignored) pendingIgnores.emplace_back(add.id, other);
        ResolveIgnores();
    }
    void operator()(const rp::RemoveObject& remove) {
        auto it = objects.find(remove.id);
        if (it == objects.end()) return;
        // The world must let go of the object before erasing the entry frees it.
        Drop(it->second);
        objects.erase(it);
    }
    void operator()(const rp::ObjectState& state) {
        auto it = objects.find(state.id);
        if (it == objects.end()) return;
        SimObject& o = it->second;
        btCollisionObject& object = *o.object;
        // Measured before the pose below is overwritten: this is how far the simulated body ended
        // from where the recording has it. Static and kinematic objects are left out because the
        // solver does not move them.
        if (o.dynamic) {
            drift += (object.getWorldTransform().getOrigin() - B(state.pose.position)).length();
            ++drifts;
        }
        object.setWorldTransform(B(state.pose));
        object.setInterpolationWorldTransform(B(state.interpolated));
        // The forced call is needed because Bullet's ordinary setter leaves the state alone when
        // deactivation or simulation is disabled for the object.
        object.forceActivationState(state.activation);
        object.setDeactivationTime(state.deactivationTime);
        if (o.body) {
            o.body->setLinearVelocity(B(state.velocity));
            o.body->setAngularVelocity(B(state.angularVelocity));
            // Bullet adds applied forces to a running total, so the total is emptied first;
            // otherwise the recorded force would come on top of what was there.
            o.body->clearForces();
            o.body->applyCentralForce(B(state.force));
            o.body->applyTorque(B(state.torque));
        } else {
            // The world's own bounds refresh skips static obstacles, so without this call queries
            // would still find the obstacle at its old place.
            dynamics.updateSingleAabb(&object);
        }
    }
    void operator()(const rp::WorldStep& step) {
        // With 0 substeps Bullet takes a single step of the length given and carries no remainder
        // over: 0.02 s is one step of 0.02 s, whatever the steps before were.
        dynamics.stepSimulation(step.seconds, 0, step.seconds);
        // The contact reports of a step start from the pairs of overlapping collider bounds.
        scene.broadphase.calculateOverlappingPairs(&scene.dispatcher);
    }
    void operator()(const rp::CapsuleSweep& sweep) {
        const btVector3 from = B(sweep.from), to = B(sweep.to);
        ObstacleSweep callback(from, to, Object(sweep.self));
        dynamics.convexSweepTest(&Probe(sweep.radius, sweep.height), btTransform(btQuaternion::getIdentity(), from),
                                 btTransform(btQuaternion::getIdentity(), to), callback);
        sweepHits.Add(callback.hasHit());
    }
    void operator()(const rp::ObstacleRay& ray) {
        const btVector3 from = B(ray.from), to = B(ray.to);
        ObstacleRayHit callback(from, to, Object(ray.self));
        dynamics.rayTest(from, to, callback);
    }
    void operator()(const rp::CapsuleOverlap& overlap) {
        // The probe borrows the cached shape, so this costs no allocation once the size has been
        // seen.
        probe.setCollisionShape(&Probe(overlap.radius, overlap.height));
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), B(overlap.centre)));
        Deepest callback(Object(overlap.self));
        dynamics.contactTest(&probe, callback);
    }
    void operator()(const rp::PlaceCollider& place) {
        // The first placement of an order creates an empty entry, whose null object sends it into
        // the building branch below.
        Collider& c = colliders[place.order];
        if (!c.object || !SameShape(c.shape, place.shape)) {
            // The old object leaves the world before its shape and then the object itself are
            // replaced, since the world holds a bare pointer to it.
            if (c.object) queries.removeCollisionObject(c.object.get());
            c.shape = place.shape;
            c.bullet = MakeShape(place.shape);
            c.object = std::make_unique<btCollisionObject>();
            c.object->setCollisionShape(c.bullet.get());
            c.object->setUserIndex(place.trigger ? 1 : 0);
            c.object->setWorldTransform(B(place.shape.local));
            // The layer becomes a single group bit, so layer 5 gives 32. A layer outside 0 to 31
            // gives 0, which no query mask matches; the range check also keeps the shift within
            // the width of the integer.
            const int group = place.layer >= 0 && place.layer < 32 ? int(1u << place.layer) : 0;
            // The mask of -1 accepts every group, which leaves the choice to each query's own
            // mask. Adding also computes the bounds, so this branch can return without refreshing
            // them.
            queries.addCollisionObject(c.object.get(), group, -1);
            return;
        }
        c.object->setUserIndex(place.trigger ? 1 : 0);
        c.object->setWorldTransform(B(place.shape.local));
        // This world does not refresh bounds by itself, so a moved collider would otherwise be
        // looked for at its old place.
        queries.updateSingleAabb(c.object.get());
    }
    void operator()(const rp::RemoveCollider& remove) {
        auto it = colliders.find(remove.order);
        if (it == colliders.end()) return;
        queries.removeCollisionObject(it->second.object.get());
        colliders.erase(it);
    }
    void operator()(const rp::ContactTest& test) {
        auto a = colliders.find(test.a), b = colliders.find(test.b);
        // A test with a missing collider is left out of the hit share rather than counted as a
        // miss.
        if (a == colliders.end() || b == colliders.end()) return;
        AnyContact callback;
        // Widens the test so that colliders a little apart count as touching: with a gap of 0.01,
        // two that are 0.005 apart do.
        callback.m_closestDistanceThreshold = test.gap;
        queries.contactPairTest(a->second.object.get(), b->second.object.get(), callback);
        contactHits.Add(callback.touching);
    }
    void operator()(const rp::CastQuery& cast) {
        // The end point scales the direction by the distance: from (1, 0, 0) along (0, 0, 1) with
        // distance 5 the cast ends at (1, 0, 5).
        const btVector3 from = B(cast.origin), to = B(cast.origin) + B(cast.direction) * cast.distance;
        const int mask = static_cast<int>(cast.mask);
        // A cast without thickness is a ray; a positive radius sweeps a sphere of that size. Both
        // feed the same hit tally.
        if (cast.radius <= 0) {
            SceneRay callback(from, to, mask, cast.triggers);
            queries.rayTest(from, to, callback);
            queryHits.Add(callback.hasHit());
            return;
        }
        SceneSweep callback(from, to, mask, cast.triggers);
        queries.convexSweepTest(&Probe(cast.radius, 0), btTransform(btQuaternion::getIdentity(), from),
                                btTransform(btQuaternion::getIdentity(), to), callback);
        queryHits.Add(callback.hasHit());
    }
    void operator()(const rp::OverlapQuery& overlap) {
        probe.setCollisionShape(&Probe(overlap.radius, 0));
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), B(overlap.centre)));
        SceneOverlap callback(static_cast<int>(overlap.mask), overlap.triggers);
        queries.contactTest(&probe, callback);
        queryHits.Add(!callback.found.empty());
    }
    // Replaces the mesh and its query with the recorded ones, and throws if Detour refuses any
    // part of them.
    void Build(const rp::NavMeshCopy& copy) {
        // Corridors hold polygon references into the old mesh, which mean nothing in the new one.
        corridors.clear();
        mesh.reset(dtAllocNavMesh());
        query.reset(dtAllocNavMeshQuery());
        dtNavMeshParams params{};
        dtVcopy(params.orig, copy.origin);
        params.tileWidth = copy.tileWidth;
        params.tileHeight = copy.tileHeight;
        params.maxTiles = copy.maxTiles;
        params.maxPolys = copy.maxPolys;
        if (dtStatusFailed(mesh->init(&params))) throw std::runtime_error("the recorded navigation mesh did not load");
        int polygonCount = 0;
        for (std::size_t i = 0; i < copy.tiles.size(); ++i) {
            const auto& bytes = copy.tiles[i];
            // The tile's bytes must come from Detour's allocator, because the flag passed to
            // addTile lets the mesh free them itself. That ownership passes on success alone, so
            // the failure branch frees them here.
            auto* data = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
            std::copy(bytes.begin(), bytes.end(), data);
            // Passing the recorded tile reference asks Detour to put the tile back in the same
            // slot, so that the polygon references in later operations still fit this mesh.
            if (dtStatusFailed(mesh->addTile(data, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA,
                                             static_cast<dtTileRef>(copy.tileRefs[i]), nullptr))) {
                dtFree(data);
                throw std::runtime_error("a recorded navigation tile did not load");
            }
            polygonCount += reinterpret_cast<const dtMeshHeader*>(data)->polyCount;
        }
        if (dtStatusFailed(query->init(mesh.get(), copy.queryNodes)))
            throw std::runtime_error("the recorded navigation mesh's query did not load");
        // Room for the polygons of the whole mesh, so a search box cannot find more than fit. At
        // least one slot is kept even for an empty mesh.
        polygons.assign(static_cast<std::size_t>(std::max(polygonCount, 1)), 0);
    }
    void operator()(const rp::NavMeshBuilt&) {}  // handled by the replay, which has the meshes
    void operator()(const rp::NavPolyFlags& flags) {
        if (mesh) mesh->setPolyFlags(static_cast<dtPolyRef>(flags.polygon), flags.flags);
    }
    void operator()(const rp::NavLocate& locate) {
        // Extents are measured from the centre: a reach of 2 searches a box 4 wide on each axis.
        float centre[3], extents[3] = {locate.reach, locate.reach, locate.reach};
        Store(locate.point, centre);
        int count = 0;
        query->queryPolygons(centre, extents, &Filter(locate.filter), polygons.data(), &count,
                             static_cast<int>(polygons.size()));
        // Each candidate gets its own closest point call; the nearest is not picked out, as no
        // later operation reads it from here.
        for (int i = 0; i < count; ++i) {
            float closest[3];
            query->closestPointOnPoly(polygons[static_cast<std::size_t>(i)], centre, closest, nullptr);
        }
    }
    void operator()(const rp::NavFindPath& find) {
        float start[3], end[3];
        Store(find.startPosition, start);
        Store(find.endPosition, end);
        // The buffer is sized to the limit handed to Detour, which therefore cannot write past its
        // end.
        path.resize(static_cast<std::size_t>(find.maxPath));
        int count = 0;
        const dtStatus status = query->findPath(static_cast<dtPolyRef>(find.start), static_cast<dtPolyRef>(find.end),
                                                start, end, &Filter(find.filter), path.data(), &count, find.maxPath);
        // A partial path, which stops short of the goal, also has Detour's success status and
        // counts as a hit.
        pathHits.Add(dtStatusSucceed(status) && count > 0);
    }
    void operator()(const rp::NavStraightPath& find) {
        float start[3], end[3];
        Store(find.start, start);
        Store(find.end, end);
        path.assign(find.path.begin(), find.path.end());
        // A path of n polygons is given room for n + 1 corners of three floats: 4 polygons make 5
        // corners and 15 floats, which matches the limit passed below.
        straight.resize(3 * path.size() + 3);
        int corners = 0;
        query->findStraightPath(start, end, path.data(), static_cast<int>(path.size()), straight.data(), nullptr,
                                nullptr, &corners, static_cast<int>(path.size()) + 1);
    }
    void operator()(const rp::NavClosestPoint& closest) {
        float point[3], out[3];
        Store(closest.point, point);
        query->closestPointOnPoly(static_cast<dtPolyRef>(closest.polygon), point, out, nullptr);
    }
    void operator()(const rp::CorridorReset& reset) {
        float position[3];
        Store(reset.position, position);
        Corridor(reset.agent).reset(static_cast<dtPolyRef>(reset.polygon), position);
    }
    void operator()(const rp::CorridorSet& set) {
        float target[3];
        Store(set.target, target);
        // Detour reads an array of its own reference type, so the recorded path goes through the
        // scratch vector. The corridor copies it, which leaves the vector free for the next
        // operation.
        path.assign(set.path.begin(), set.path.end());
        Corridor(set.agent).setCorridor(target, path.data(), static_cast<int>(path.size()));
    }
    void operator()(const rp::CorridorMove& move) {
        float position[3];
        Store(move.position, position);
        Corridor(move.agent).movePosition(position, query.get(), &Filter(move.filter));
    }
    void operator()(const rp::CorridorMoveTarget& move) {
        float target[3];
        Store(move.target, target);
        Corridor(move.agent).moveTargetPosition(target, query.get(), &Filter(move.filter));
    }
    void operator()(const rp::CorridorCorners& corners) {
        float points[3 * 64];
        unsigned char flags[64];
        dtPolyRef refs[64];
        // The cap matches the fixed arrays above, so a larger recorded limit cannot overrun them.
        const int most = std::min(corners.maxCorners, 64);
        Corridor(corners.agent).findCorners(points, flags, refs, most, query.get(), &Filter(corners.filter));
    }
    void operator()(const rp::CorridorValid& valid) {
        Corridor(valid.agent).isValid(valid.maxLookAhead, query.get(), &Filter(valid.filter));
    }
};

BareReplay::BareReplay(const rp::Recording& recording)
    : recording_(recording), worlds_(std::make_unique<Worlds>()) {}

// Defined here because destroying the pointer to Worlds needs the complete type.
BareReplay::~BareReplay() = default;

namespace {
// Picks the total that an operation's time is added to, by its type at compile time. Restoring an
// object's state counts with the steps, and placing or removing a collider with the scene queries.
// Kinds not listed, such as adding or removing an object, go to `other`.
double& Slot(ReplayTimes& times, const rp::Operation& op) {
    return std::visit(
        [&times](const auto& o) -> double& {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, rp::WorldStep> || std::is_same_v<T, rp::ObjectState>) return times.steps;
            else if constexpr (std::is_same_v<T, rp::CapsuleSweep> || std::is_same_v<T, rp::ObstacleRay> ||
                               std::is_same_v<T, rp::CapsuleOverlap>)
                return times.character;
            else if constexpr (std::is_same_v<T, rp::ContactTest>) return times.contacts;
            else if constexpr (std::is_same_v<T, rp::CastQuery> || std::is_same_v<T, rp::OverlapQuery> ||
                               std::is_same_v<T, rp::PlaceCollider> || std::is_same_v<T, rp::RemoveCollider>)
                return times.sceneQueries;
            else if constexpr (std::is_same_v<T, rp::NavLocate> || std::is_same_v<T, rp::NavFindPath> ||
                               std::is_same_v<T, rp::NavStraightPath> || std::is_same_v<T, rp::NavClosestPoint> ||
                               std::is_same_v<T, rp::NavPolyFlags> || std::is_same_v<T, rp::CorridorReset> ||
                               std::is_same_v<T, rp::CorridorSet> || std::is_same_v<T, rp::CorridorMove> ||
                               std::is_same_v<T, rp::CorridorMoveTarget> || std::is_same_v<T, rp::CorridorCorners> ||
                               std::is_same_v<T, rp::CorridorValid>)
                return times.navigation;
            else
                return times.other;
        },
        op);
}
}  // namespace

// Plays on from where the last call stopped, up to but not including the mark that opens `frame`.
// With frame_ at 4, RunTo(6) plays frame 5 and stops at the next mark, which is left for the next
// call to consume. Without `times` the operations run unmeasured.
void BareReplay::RunTo(int frame, ReplayTimes* times) {
    const auto& ops = recording_.operations;
    Worlds& w = *worlds_;
    while (next_ < ops.size()) {
        const rp::Operation& op = ops[next_];
        if (std::holds_alternative<rp::FrameMark>(op)) {
            if (frame_ + 1 >= frame) return;
            ++frame_;
        } else if (const auto* built = std::get_if<rp::NavMeshBuilt>(&op)) {
            // Handled apart from the timed branch, so loading a mesh appears in none of the
            // totals.
            w.Build(recording_.meshes.at(built->mesh));
        } else if (times) {
            const auto start = std::chrono::steady_clock::now();
            std::visit(w, op);
            // The right side of += is evaluated first, so the clock is read before Slot looks up
            // the total and that lookup is not timed.
            Slot(*times, op) += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } else {
            std::visit(w, op);
        }
        ++next_;
    }
}

// Averages over the recorded states of dynamic bodies, and gives 0 when there were none.
double BareReplay::MeanDrift() const {
    return worlds_->drifts ? worlds_->drift / static_cast<double>(worlds_->drifts) : 0.0;
}

std::size_t BareReplay::DriftSamples() const { return worlds_->drifts; }

BareReplay::Hits BareReplay::HitShares() const {
    const Worlds& w = *worlds_;
    return {w.sweepHits.Share(), w.queryHits.Share(), w.contactHits.Share(), w.pathHits.Share()};
}

// Counts the operations of frames `from` up to but not including `to`, without running them: 2 and
// 4 cover frames 2 and 3.
ReplayCounts BareReplay::Count(const rp::Recording& recording, int from, int to) {
    ReplayCounts counts;
    // The first mark makes this 0, so operations ahead of it belong to frame -1 and are skipped
    // when `from` is 0 or more.
    int frame = -1;
    for (const rp::Operation& op : recording.operations) {
        if (std::holds_alternative<rp::FrameMark>(op)) ++frame;
        if (frame < from) continue;
        if (frame >= to) break;
        std::visit(
            [&counts](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, rp::WorldStep>) ++counts.steps;
                else if constexpr (std::is_same_v<T, rp::ObjectState>) ++counts.bodyStates;
                else if constexpr (std::is_same_v<T, rp::CapsuleSweep>) ++counts.sweeps;
                else if constexpr (std::is_same_v<T, rp::ObstacleRay>) ++counts.rays;
                else if constexpr (std::is_same_v<T, rp::CapsuleOverlap>) ++counts.overlaps;
                else if constexpr (std::is_same_v<T, rp::ContactTest>) ++counts.contactTests;
                else if constexpr (std::is_same_v<T, rp::CastQuery> || std::is_same_v<T, rp::OverlapQuery>)
                    ++counts.sceneQueries;
                else if constexpr (std::is_same_v<T, rp::NavLocate> || std::is_same_v<T, rp::NavFindPath> ||
                                   std::is_same_v<T, rp::NavStraightPath> || std::is_same_v<T, rp::NavClosestPoint>)
                    ++counts.navQueries;
                else if constexpr (std::is_same_v<T, rp::CorridorReset> || std::is_same_v<T, rp::CorridorSet> ||
                                   std::is_same_v<T, rp::CorridorMove> || std::is_same_v<T, rp::CorridorMoveTarget> ||
                                   std::is_same_v<T, rp::CorridorCorners> || std::is_same_v<T, rp::CorridorValid>)
                    ++counts.corridorCalls;
            },
            op);
    }
    return counts;
}

}  // namespace bench
