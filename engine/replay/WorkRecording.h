#pragma once
// The work one engine handed to Bullet and Detour, as plain data: enough to make the same calls
// again on bare Bullet and Detour objects, with no layer of ours between (bench/BareReplay).
// Written by WorkRecorder; nothing in the engine reads it.
//
// Ids: physics objects are numbered as the recorder first meets them in the simulation world
// (0: none), colliders by their joining order, agents as the recorder first meets them.

#include <cstdint>
#include <variant>
#include <vector>

#include "platform/Math.h"

namespace engine::replay {

using platform::Quat;
using platform::Vec3;

struct Pose {
    Vec3 position;
    Quat rotation;
};

/// A convex shape; inside a compound, placed by `local`.
struct ShapePart {
    enum class Kind : std::uint8_t { Box, Sphere, Capsule } kind = Kind::Box;
    Vec3 halfExtents;          ///< Box, margin included
    float radius = 0;          ///< Sphere, Capsule
    float height = 0;          ///< Capsule: between the cap centres
    float margin = 0;
    Pose local;
};

// --- The simulation world (bodies and obstacles), seen before each step --------------------

/// An object joined the simulation world (or changed its shape or filter, as a new object).
struct AddObject {
    std::uint32_t id = 0;
    bool rigidBody = false;
    bool compound = false;  ///< the parts form one compound shape; else parts[0] is the shape
    std::vector<ShapePart> parts;
    int group = 0, mask = 0;
    int collisionFlags = 0;
    int bodyFlags = 0;
    float inverseMass = 0;
    Vec3 inverseInertia;  ///< diagonal, local
    float friction = 0.5f, restitution = 0, rollingFriction = 0, spinningFriction = 0;
    float linearDamping = 0, angularDamping = 0;
    float linearSleeping = 0, angularSleeping = 0;
    Vec3 linearFactor{1, 1, 1}, angularFactor{1, 1, 1};
    Vec3 gravity;
    std::vector<std::uint32_t> ignored;  ///< objects it does not collide with
    Pose pose;
};
struct RemoveObject {
    std::uint32_t id = 0;
};
/// A body's state as set for the coming step (or an obstacle's new pose).
struct ObjectState {
    std::uint32_t id = 0;
    Pose pose, interpolated;
    Vec3 velocity, angularVelocity;
    Vec3 force, torque;
    int activation = 0;
    float deactivationTime = 0;
};
struct WorldStep {
    float seconds = 0;
};

// --- Character movement: sweeps, rays and overlap tests against the obstacles --------------

struct CapsuleSweep {
    float radius = 0, height = 0;
    Vec3 from, to;
    std::uint32_t self = 0;
};
struct ObstacleRay {
    Vec3 from, to;
    std::uint32_t self = 0;
};
struct CapsuleOverlap {
    float radius = 0, height = 0;
    Vec3 centre;
    std::uint32_t self = 0;
};

// --- Colliders: the scene queries and the contact tests of triggers and collisions --------

/// A collider's shape in world space (pose in `shape.local`).
struct PlaceCollider {
    std::uint64_t order = 0;
    ShapePart shape;
    int layer = 0;
    bool trigger = false;
};
struct RemoveCollider {
    std::uint64_t order = 0;
};
/// Whether two colliders come within `gap` of each other.
struct ContactTest {
    std::uint64_t a = 0, b = 0;
    float gap = 0;
};
/// A ray (radius 0) or sphere cast; `direction` is a unit vector.
struct CastQuery {
    Vec3 origin, direction;
    float radius = 0, distance = 0;
    std::uint32_t mask = 0;
    bool triggers = false;
};
struct OverlapQuery {
    Vec3 centre;
    float radius = 0;
    std::uint32_t mask = 0;
    bool triggers = false;
};

// --- Navigation ----------------------------------------------------------------------------

/// Query filters, as include and exclude polygon flags.
struct NavFilter {
    std::uint16_t include = 0xffff, exclude = 0;
};
/// A mesh was built: `mesh` indexes Recording::meshes.
struct NavMeshBuilt {
    std::uint32_t mesh = 0;
};
struct NavPolyFlags {
    std::uint64_t polygon = 0;
    std::uint16_t flags = 0;
};
/// Polygons within `reach` of a point, and the nearest point on each.
struct NavLocate {
    Vec3 point;
    float reach = 0;
    NavFilter filter;
};
struct NavFindPath {
    std::uint64_t start = 0, end = 0;
    Vec3 startPosition, endPosition;
    NavFilter filter;
    int maxPath = 0;
};
struct NavStraightPath {
    Vec3 start, end;
    std::vector<std::uint64_t> path;
};
struct NavClosestPoint {
    std::uint64_t polygon = 0;
    Vec3 point;
};
// An agent's path corridor.
struct CorridorReset {
    std::uint32_t agent = 0;
    std::uint64_t polygon = 0;
    Vec3 position;
};
struct CorridorSet {
    std::uint32_t agent = 0;
    Vec3 target;
    std::vector<std::uint64_t> path;
};
struct CorridorMove {
    std::uint32_t agent = 0;
    Vec3 position;
    NavFilter filter;
};
struct CorridorMoveTarget {
    std::uint32_t agent = 0;
    Vec3 target;
    NavFilter filter;
};
struct CorridorCorners {
    std::uint32_t agent = 0;
    int maxCorners = 0;
    NavFilter filter;
};
struct CorridorValid {
    std::uint32_t agent = 0;
    int maxLookAhead = 0;
    NavFilter filter;
};

/// The start of a frame, as the recording's owner marks it.
struct FrameMark {};

using Operation =
    std::variant<FrameMark, AddObject, RemoveObject, ObjectState, WorldStep, CapsuleSweep, ObstacleRay,
                 CapsuleOverlap, PlaceCollider, RemoveCollider, ContactTest, CastQuery, OverlapQuery, NavMeshBuilt,
                 NavPolyFlags, NavLocate, NavFindPath, NavStraightPath, NavClosestPoint, CorridorReset,
                 CorridorSet, CorridorMove, CorridorMoveTarget, CorridorCorners, CorridorValid>;

/// A navigation mesh as Detour stores it: its parameters and each tile's data.
struct NavMeshCopy {
    float origin[3] = {0, 0, 0};
    float tileWidth = 0, tileHeight = 0;
    int maxTiles = 0, maxPolys = 0;
    std::vector<std::vector<unsigned char>> tiles;
    std::vector<std::uint64_t> tileRefs;  ///< each tile's reference, so polygon references match
    int queryNodes = 0;
};

struct Recording {
    std::vector<Operation> operations;
    std::vector<NavMeshCopy> meshes;
    int frames = 0;  ///< frame marks
};

}  // namespace engine::replay
