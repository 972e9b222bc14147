#pragma once
// Notes, while it is attached, every call the engine makes on Bullet and Detour for one peer,
// with its arguments, into a WorkRecording: the benchmarks replay it on bare Bullet and Detour to
// measure what our layers add. Detached (the default), the engine pays one null check per call.
//
// Attach it to an engine before its first scene loads, so the recording holds the navigation
// mesh and every collider: PhysicsSystem::SetRecorder and NavigationSystem::SetRecorder. Only the
// engine's physics, locomotion and navigation sources call the hooks.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/replay/WorkRecording.h"

class btCollisionObject;
class btCollisionWorld;
class dtNavMesh;
class dtQueryFilter;

namespace engine {
namespace geometry {
struct Shape;
}
struct WaitingBody;

class WorkRecorder {
public:
    /// The start of the engine's next frame; its owner marks it.
    void MarkFrame();
    const replay::Recording& Result() const { return recording_; }

    // The simulation world.
    /// Bodies the simulation keeps outside its world, noted as if they were in it (not owned;
    /// null: none).
    void SetWaitingBodies(const std::vector<WaitingBody>* bodies) { waiting_ = bodies; }
    /// Every object of the world as the coming step of `seconds` sees it, then the step.
    void Step(const btCollisionWorld& world, float seconds);
    // Queries of the world between steps; what joined or moved since the last step is noted first.
    void CapsuleSweep(const btCollisionWorld& world, float radius, float halfSegment, platform::Vec3 from,
                      platform::Vec3 to, const btCollisionObject* self);
    void ObstacleRay(const btCollisionWorld& world, platform::Vec3 from, platform::Vec3 to,
                     const btCollisionObject* self);
    void CapsuleOverlap(const btCollisionWorld& world, float radius, float halfSegment, platform::Vec3 centre,
                        const btCollisionObject* self);

    // Colliders, which the engine tests with its own geometry.
    void PlaceCollider(std::uint64_t order, const geometry::Shape& world, int layer, bool trigger);
    void RemoveCollider(std::uint64_t order);
    void ContactTest(std::uint64_t a, std::uint64_t b, float gap);
    void Cast(platform::Vec3 origin, float radius, platform::Vec3 direction, float distance, std::uint32_t mask,
              bool triggers);
    void Overlap(platform::Vec3 centre, float radius, std::uint32_t mask, bool triggers);

    // Navigation. Points are Detour's float[3]; `agent` tells the corridors apart.
    void NavMeshBuilt(const dtNavMesh& mesh, int queryNodes);
    void NavPolyFlags(std::uint64_t polygon, unsigned short flags);
    void NavLocate(platform::Vec3 point, float reach, const dtQueryFilter& filter);
    void NavFindPath(std::uint64_t start, std::uint64_t end, const float* startPosition, const float* endPosition,
                     const dtQueryFilter& filter, int maxPath);
    void NavStraightPath(const float* start, const float* end, const std::uint32_t* path, int count);
    void NavClosestPoint(std::uint64_t polygon, const float* point);
    void CorridorReset(const void* agent, std::uint64_t polygon, const float* position);
    void CorridorSet(const void* agent, const float* target, const std::uint32_t* path, int count);
    void CorridorMove(const void* agent, const float* position, const dtQueryFilter& filter);
    void CorridorMoveTarget(const void* agent, const float* target, const dtQueryFilter& filter);
    void CorridorCorners(const void* agent, int maxCorners, const dtQueryFilter& filter);
    void CorridorValid(const void* agent, int maxLookAhead, const dtQueryFilter& filter);

private:
    struct Seen {
        std::uint32_t id = 0;
        const void* shape = nullptr;
        int flags = 0, group = 0, mask = 0, ignored = 0;
        replay::Pose pose;
        bool stepped = false;  ///< present at the latest step
    };
    /// Calls `visit(object, group, mask)` for every object of the world, then for every body
    /// waiting outside it.
    template <class Visit>
    void ForEachObject(const btCollisionWorld& world, Visit&& visit) const;
    /// Notes the objects that joined, left or changed since, and the obstacles that moved.
    void Meet(const btCollisionWorld& world);
    std::uint32_t IdOf(const btCollisionObject* object) const;
    std::uint32_t AgentId(const void* agent);

    replay::Recording recording_;
    std::unordered_map<const btCollisionObject*, Seen> objects_;
    std::unordered_map<const void*, std::uint32_t> agents_;
    const std::vector<WaitingBody>* waiting_ = nullptr;
    std::uint32_t nextObject_ = 1;
    std::uint32_t nextAgent_ = 1;
};

}  // namespace engine
