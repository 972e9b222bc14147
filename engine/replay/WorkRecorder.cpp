/*
 * Turns each hook call into one or more plain operations, appended in call order to a single
 * recording, with arguments copied and results left out. World steps and world queries first run
 * Meet, which compares the Bullet world and the waiting bodies with the objects noted so far and
 * appends what joined, left or moved. That is why the ids used right afterwards are already known.
 * Collider and navigation hooks append directly, using the caller's own numbers, except that
 * corridors are numbered by agent address.
 */
#include "engine/replay/WorkRecorder.h"

#include <btBulletDynamicsCommon.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/physics/BulletConversions.h"
#include "engine/physics/ShapeGeometry.h"
#include "engine/physics/Simulation.h"

namespace engine {

using bullet::FromBullet;
using platform::Vec3;
using replay::Pose;
using replay::ShapePart;

namespace {

// Bullet keeps the rotation as a matrix, so the quaternion is derived on each call. An untouched
// transform yields the same numbers each time, which the exact comparison in Same relies on.
Pose PoseOf(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return {FromBullet(t.getOrigin()), platform::Quat{q.x(), q.y(), q.z(), q.w()}};
}

// Exact, without tolerance, so even the smallest move counts. A quaternion and its negation count
// as different although they turn alike.
bool Same(const Pose& a, const Pose& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z &&
           a.rotation.w == b.rotation.w;
}

// The part owns copies of the dimensions and keeps no pointer to the Bullet shape.
ShapePart PartOf(const btCollisionShape& shape, const btTransform& local) {
    ShapePart part;
    part.local = PoseOf(local);
    part.margin = shape.getMargin();
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            part.kind = ShapePart::Kind::Box;
            part.halfExtents = FromBullet(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            part.kind = ShapePart::Kind::Capsule;
            part.radius = capsule.getRadius();
            // Bullet's half height excludes the caps: half height 0.5 with radius 0.3 gives height
            // 1.0 here, for a capsule 1.6 long overall.
            part.height = 2 * capsule.getHalfHeight();
            break;
        }
        default:  // the engine makes only boxes, spheres and capsules
            part.kind = ShapePart::Kind::Sphere;
            part.radius = static_cast<const btSphereShape&>(shape).getRadius();
            break;
    }
    return part;
}

// The pose and sleep state that every recorded object carries; bodies add their motion.
replay::ObjectState StateOf(const btCollisionObject& o, std::uint32_t id, const Pose& pose) {
    replay::ObjectState state;
    state.id = id;
    state.pose = pose;
    state.interpolated = PoseOf(o.getInterpolationWorldTransform());
    state.activation = o.getActivationState();
    state.deactivationTime = o.getDeactivationTime();
    return state;
}

// Copied by value, so the recording does not depend on the caller's filter object after the hook
// returns.
replay::NavFilter FilterOf(const dtQueryFilter& filter) { return {filter.getIncludeFlags(), filter.getExcludeFlags()}; }

// The pointer must lead to three readable floats; they are copied at once, so the caller may reuse
// its buffer.
Vec3 Load(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// The mark goes in ahead of the frame's own operations, and the counter stays equal to the number
// of marks.
void WorkRecorder::MarkFrame() {
    recording_.operations.emplace_back(replay::FrameMark{});
    ++recording_.frames;
}

// Real ids start at 1, so 0 can stand both for null and for an object not met. The lookup adds
// nothing, which is why callers run Meet first.
std::uint32_t WorkRecorder::IdOf(const btCollisionObject* object) const {
    if (!object) return 0;
    auto it = objects_.find(object);
    return it == objects_.end() ? 0 : it->second.id;
}

// The next number is used up only when the address is new: two agents get 1 and 2, and asking for
// the first again gives 1.
std::uint32_t WorkRecorder::AgentId(const void* agent) {
    auto [it, added] = agents_.try_emplace(agent, nextAgent_);
    if (added) ++nextAgent_;
    return it->second;
}

// Objects in the world carry their filter in the broadphase proxy, waiting bodies in their
// WaitingBody entry. A body that passes from waiting to the world with the same group and mask
// therefore looks unchanged to Meet.
template <class Visit>
void WorkRecorder::ForEachObject(const btCollisionWorld& world, Visit&& visit) const {
    const auto& array = world.getCollisionObjectArray();
    for (int i = 0; i < array.size(); ++i) {
        btCollisionObject* o = array[i];
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        visit(o, proxy ? proxy->m_collisionFilterGroup : 0, proxy ? proxy->m_collisionFilterMask : 0);
    }
    if (waiting_)
        for (const WaitingBody& w : *waiting_) visit(w.body, w.group, w.mask);
}

// Works in passes whose order matters: number the newcomers, drop what is gone, describe the
// newcomers, then note moved obstacles. Removals thus precede the additions of the same call.
void WorkRecorder::Meet(const btCollisionWorld& world) {
    auto& ops = recording_.operations;
    const auto& array = world.getCollisionObjectArray();
    // Whatever is still unmarked after the walk below is neither in the world nor waiting.
    for (auto& [object, seen] : objects_) seen.stepped = false;
    // Ids first, so that the objects each one ignores can be named whatever their order.
    std::vector<btCollisionObject*> added;
    ForEachObject(world, [&](btCollisionObject* o, int group, int mask) {
        auto [it, fresh] = objects_.try_emplace(o);
        Seen& seen = it->second;
        // The shape is compared by address and the ignored objects by their number. A fresh entry
        // holds only defaults, so it is left out of this test.
        const bool changed = !fresh && (seen.shape != o->getCollisionShape() || seen.flags != o->getCollisionFlags() ||
                                        seen.group != group || seen.mask != mask ||
                                        seen.ignored != o->getNumObjectsWithoutCollision());
        // Must come before the entry is overwritten, while it still holds the old id. If object 3
        // changes its mask and 8 is the next free id, this removes 3 and the object returns as 8.
        if (changed) ops.emplace_back(replay::RemoveObject{seen.id});
        if (fresh || changed) {
            // The pose stored here is also the one its AddObject carries, so the obstacle pass at
            // the end finds no move and adds no second operation.
            seen = {nextObject_++, o->getCollisionShape(), o->getCollisionFlags(), group, mask,
                    o->getNumObjectsWithoutCollision(), PoseOf(o->getWorldTransform()), true};
            added.push_back(o);
        }
        seen.stepped = true;
    });
    // Erasing invalidates the current iterator, so the loop continues from the one erase returns.
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (it->second.stepped) {
            ++it;
            continue;
        }
        ops.emplace_back(replay::RemoveObject{it->second.id});
        it = objects_.erase(it);
    }
    for (btCollisionObject* o : added) {
        // The entry exists: the walk marked it as present, so the removal pass kept it.
        const Seen& seen = objects_.at(o);
        replay::AddObject add;
        add.id = seen.id;
        add.group = seen.group;
        add.mask = seen.mask;
        add.collisionFlags = seen.flags;
        add.pose = seen.pose;
        const btCollisionShape& shape = *o->getCollisionShape();
        // Children keep their order and their placement inside the compound. A single shape gets
        // the identity instead, since the object's pose already places it.
        if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            add.compound = true;
            for (int c = 0; c < compound.getNumChildShapes(); ++c)
                add.parts.push_back(PartOf(*compound.getChildShape(c), compound.getChildTransform(c)));
        } else {
            add.parts.push_back(PartOf(shape, btTransform::getIdentity()));
        }
        // Ignored objects that have no id are left out. As ids were given beforehand, a list may
        // name an object whose AddObject follows later: 4 can ignore 5.
        for (int k = 0; k < o->getNumObjectsWithoutCollision(); ++k)
            if (const std::uint32_t other = IdOf(o->getObjectWithoutCollision(k))) add.ignored.push_back(other);
        add.friction = o->getFriction();
        add.restitution = o->getRestitution();
        add.rollingFriction = o->getRollingFriction();
        add.spinningFriction = o->getSpinningFriction();
        // For an obstacle upcast gives null, and the body fields keep the defaults of AddObject.
        if (const btRigidBody* body = btRigidBody::upcast(o)) {
            add.rigidBody = true;
            add.bodyFlags = body->getFlags();
            add.inverseMass = body->getInvMass();
            add.inverseInertia = FromBullet(body->getInvInertiaDiagLocal());
            add.linearDamping = body->getLinearDamping();
            add.angularDamping = body->getAngularDamping();
            add.linearSleeping = body->getLinearSleepingThreshold();
            add.angularSleeping = body->getAngularSleepingThreshold();
            add.linearFactor = FromBullet(body->getLinearFactor());
            add.angularFactor = FromBullet(body->getAngularFactor());
            add.gravity = FromBullet(body->getGravity());
        }
        // Moves the part and ignore lists into the recording; the local must not be read after
        // this.
        ops.emplace_back(std::move(add));
    }
    // The obstacles the engine moved.
    for (int i = 0; i < array.size(); ++i) {
        const btCollisionObject* o = array[i];
        // Bodies are left to Step, which notes their full state before each step. A query between
        // steps therefore records moved obstacles but no body states.
        if (btRigidBody::upcast(o)) continue;
        Seen& seen = objects_.at(o);
        const Pose pose = PoseOf(o->getWorldTransform());
        // Compared with the last noted pose, so an obstacle at rest adds nothing however often
        // Meet runs.
        if (Same(pose, seen.pose)) continue;
        seen.pose = pose;
        // The velocities, force and torque of the state are not filled in for an obstacle.
        ops.emplace_back(StateOf(*o, seen.id, pose));
    }
}

// Belongs before Bullet's own step: it reads the poses, velocities and accumulated forces the step
// starts from, and stepping changes them.
void WorkRecorder::Step(const btCollisionWorld& world, float seconds) {
    Meet(world);
    // What the engine set for this step: every body's state.
    ForEachObject(world, [&](const btCollisionObject* o, int, int) {
        const btRigidBody* body = btRigidBody::upcast(o);
        // Obstacles need nothing here, as Meet has just noted those that moved.
        if (!body) return;
        Seen& seen = objects_.at(o);
        const Pose pose = PoseOf(o->getWorldTransform());
        seen.pose = pose;
        replay::ObjectState state = StateOf(*o, seen.id, pose);
        state.velocity = FromBullet(body->getLinearVelocity());
        state.angularVelocity = FromBullet(body->getAngularVelocity());
        state.force = FromBullet(body->getTotalForce());
        state.torque = FromBullet(body->getTotalTorque());
        // Written for each body at each step, asleep or unchanged ones included, so no state has
        // to be inferred from earlier ones.
        recording_.operations.emplace_back(state);
    });
    // Comes last, so that the states above are in place when the step is replayed.
    recording_.operations.emplace_back(replay::WorldStep{seconds});
}

void WorkRecorder::CapsuleSweep(const btCollisionWorld& world, float radius, float halfSegment, Vec3 from, Vec3 to,
                                const btCollisionObject* self) {
    Meet(world);
    // The id is looked up after Meet, so a body that has just joined is already numbered. The half
    // segment is doubled to the distance between cap centres: 0.6 becomes 1.2.
    recording_.operations.emplace_back(replay::CapsuleSweep{radius, 2 * halfSegment, from, to, IdOf(self)});
}

void WorkRecorder::ObstacleRay(const btCollisionWorld& world, Vec3 from, Vec3 to, const btCollisionObject* self) {
    Meet(world);
    // A null self becomes id 0, meaning none.
    recording_.operations.emplace_back(replay::ObstacleRay{from, to, IdOf(self)});
}

void WorkRecorder::CapsuleOverlap(const btCollisionWorld& world, float radius, float halfSegment, Vec3 centre,
                                  const btCollisionObject* self) {
    Meet(world);
    // Takes the same doubled length as the sweep, so both describe one capsule alike.
    recording_.operations.emplace_back(replay::CapsuleOverlap{radius, 2 * halfSegment, centre, IdOf(self)});
}

// Needs no Meet: colliders go by the caller's order number, which is separate from the
// simulation's object ids.
void WorkRecorder::PlaceCollider(std::uint64_t order, const geometry::Shape& world, int layer, bool trigger) {
    ShapePart part;
    part.local = {world.centre, world.rotation};
    if (world.kind == geometry::ShapeKind::Box) {
        part.kind = ShapePart::Kind::Box;
        part.halfExtents = world.halfExtents;
    } else if (world.halfSegment > 0) {
        // Anything but a box is told apart by its segment: radius 0.5 with half segment 0.25 is a
        // capsule of height 0.5, with half segment 0 a sphere.
        part.kind = ShapePart::Kind::Capsule;
        part.radius = world.radius;
        part.height = 2 * world.halfSegment;
    } else {
        part.kind = ShapePart::Kind::Sphere;
        part.radius = world.radius;
    }
    recording_.operations.emplace_back(replay::PlaceCollider{order, part, layer, trigger});
}

// The order must be the one given to PlaceCollider, since nothing here checks that it is known.
void WorkRecorder::RemoveCollider(std::uint64_t order) {
    recording_.operations.emplace_back(replay::RemoveCollider{order});
}

void WorkRecorder::ContactTest(std::uint64_t a, std::uint64_t b, float gap) {
    // Only the question is kept, not whether the two touched.
    recording_.operations.emplace_back(replay::ContactTest{a, b, gap});
}

void WorkRecorder::Cast(Vec3 origin, float radius, Vec3 direction, float distance, std::uint32_t mask, bool triggers) {
    // Filled by position, in another order than the parameters. Radius and distance are
    // neighbouring floats, so swapping them would still compile.
    recording_.operations.emplace_back(replay::CastQuery{origin, direction, radius, distance, mask, triggers});
}

void WorkRecorder::Overlap(Vec3 centre, float radius, std::uint32_t mask, bool triggers) {
    recording_.operations.emplace_back(replay::OverlapQuery{centre, radius, mask, triggers});
}

// Copies the mesh tile by tile, so the recording outlives the mesh and keeps its state at the time
// of the call.
void WorkRecorder::NavMeshBuilt(const dtNavMesh& mesh, int queryNodes) {
    replay::NavMeshCopy copy;
    const dtNavMeshParams& params = *mesh.getParams();
    for (int i = 0; i < 3; ++i) copy.origin[i] = params.orig[i];
    copy.tileWidth = params.tileWidth;
    copy.tileHeight = params.tileHeight;
    copy.maxTiles = params.maxTiles;
    copy.maxPolys = params.maxPolys;
    copy.queryNodes = queryNodes;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // The loop covers the mesh's capacity, so slots without a loaded tile turn up and are
        // skipped.
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        copy.tiles.emplace_back(tile->data, tile->data + tile->dataSize);
        // Pushed together with the data to keep both lists in step. With slots 0 and 2 in use,
        // they become entries 0 and 1, and the reference preserves the tile's identity.
        copy.tileRefs.push_back(mesh.getTileRef(tile));
    }
    recording_.meshes.push_back(std::move(copy));
    // Taken after the push, so the first mesh gets index 0.
    recording_.operations.emplace_back(replay::NavMeshBuilt{static_cast<std::uint32_t>(recording_.meshes.size() - 1)});
}

// Tile data is copied only when a mesh is noted, so later flag changes have to be recorded
// separately.
void WorkRecorder::NavPolyFlags(std::uint64_t polygon, unsigned short flags) {
    recording_.operations.emplace_back(replay::NavPolyFlags{polygon, flags});
}

void WorkRecorder::NavLocate(Vec3 point, float reach, const dtQueryFilter& filter) {
    recording_.operations.emplace_back(replay::NavLocate{point, reach, FilterOf(filter)});
}

void WorkRecorder::NavFindPath(std::uint64_t start, std::uint64_t end, const float* startPosition,
                               const float* endPosition, const dtQueryFilter& filter, int maxPath) {
    recording_.operations.emplace_back(
        replay::NavFindPath{start, end, Load(startPosition), Load(endPosition), FilterOf(filter), maxPath});
}

// Each 32-bit polygon reference is widened to 64 bits as the path is copied. A count of 0 gives an
// empty path; a negative one is not allowed.
void WorkRecorder::NavStraightPath(const float* start, const float* end, const std::uint32_t* path, int count) {
    recording_.operations.emplace_back(
        replay::NavStraightPath{Load(start), Load(end), std::vector<std::uint64_t>(path, path + count)});
}

void WorkRecorder::NavClosestPoint(std::uint64_t polygon, const float* point) {
    recording_.operations.emplace_back(replay::NavClosestPoint{polygon, Load(point)});
}

// Whichever corridor hook names an agent first gives it its number, and the later ones find the
// same number by address.
void WorkRecorder::CorridorReset(const void* agent, std::uint64_t polygon, const float* position) {
    recording_.operations.emplace_back(replay::CorridorReset{AgentId(agent), polygon, Load(position)});
}

// The path is copied in full, with its references widened as in NavStraightPath.
void WorkRecorder::CorridorSet(const void* agent, const float* target, const std::uint32_t* path, int count) {
    recording_.operations.emplace_back(
        replay::CorridorSet{AgentId(agent), Load(target), std::vector<std::uint64_t>(path, path + count)});
}

// Concerns the agent's end of the corridor; CorridorMoveTarget does the same for the target's end.
void WorkRecorder::CorridorMove(const void* agent, const float* position, const dtQueryFilter& filter) {
    recording_.operations.emplace_back(replay::CorridorMove{AgentId(agent), Load(position), FilterOf(filter)});
}

void WorkRecorder::CorridorMoveTarget(const void* agent, const float* target, const dtQueryFilter& filter) {
    recording_.operations.emplace_back(replay::CorridorMoveTarget{AgentId(agent), Load(target), FilterOf(filter)});
}

// Keeps the limit asked for, not the corners found.
void WorkRecorder::CorridorCorners(const void* agent, int maxCorners, const dtQueryFilter& filter) {
    recording_.operations.emplace_back(replay::CorridorCorners{AgentId(agent), maxCorners, FilterOf(filter)});
}

// The look-ahead is a number of polygons along the corridor, and the answer is not noted.
void WorkRecorder::CorridorValid(const void* agent, int maxLookAhead, const dtQueryFilter& filter) {
    recording_.operations.emplace_back(replay::CorridorValid{AgentId(agent), maxLookAhead, FilterOf(filter)});
}

}  // namespace engine
