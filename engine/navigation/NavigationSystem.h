#pragma once
// The navigation world of one engine: the mesh built from a map's colliders, the queries of
// NavigationMesh, the door flags, and the agents, which it steps once a frame.
//
// The mesh belongs to the map: it goes when the object it was built under is destroyed (a scene
// load), and a new build replaces it. Agents hold on to the mesh by its generation and find
// their place on a new one by themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <DetourNavMeshQuery.h>

#include "engine/navigation/NavMeshBuilder.h"
#include "platform/Collider.h"
#include "platform/Handle.h"
#include "platform/NavigationAgent.h"
#include "platform/NavigationMesh.h"
#include "platform/SceneObject.h"

namespace engine {

class Engine;
class NavAgentImpl;
class WorkRecorder;

/// What a mesh is built from. Every enabled solid collider on `root` or below it is geometry,
/// except the colliders of the doors and colliders moved by a rigid body: the upward faces of the
/// `walkable` ones are floor, everything else is an obstacle. Boxes are taken exactly; spheres
/// and capsules as their bounding boxes.
struct NavMeshSources {
    platform::Handle<platform::SceneObject> root;
    std::vector<platform::Handle<platform::Collider>> walkable;
    /// Door objects: their solid colliders, as they stand at the build (closed), mark the floor
    /// beneath them as the door's polygons and block nothing themselves.
    std::vector<platform::Handle<platform::SceneObject>> doors;
};

/// The geometry a mesh is built from: what Build uses, for tools that build by hand.
NavGeometry GatherNavGeometry(const NavMeshSources& sources, const NavMeshSettings& settings);

/// A path between two points, for tools and tests.
struct NavPath {
    platform::NavPathStatus status = platform::NavPathStatus::None;
    /// From the start to the end, both on the mesh, with every corner between.
    std::vector<platform::Vec3> points;
    float Length() const;
};

class NavigationSystem : public platform::NavigationMesh {
public:
    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    bool HasMesh() const override;
    float AgentRadius() const override { return HasMesh() ? settings_.agentRadius : 0.0f; }
    std::optional<platform::NavMeshHit> NearestPoint(platform::Vec3 point, float maxDistance,
                                                     platform::NavAreaMask areaMask = platform::AllNavAreas) override;
    bool SetDoorOpen(const platform::SceneObject& door, bool open) override;
    bool IsDoorOpen(const platform::SceneObject& door) const override;

    // Engine side.
    /// Builds the mesh from `sources`, replacing any mesh there was. False, with one error line
    /// saying why, when there is nothing to walk on or Recast fails; there is no mesh then.
    bool Build(const NavMeshSources& sources, const NavMeshSettings& settings = {});
    /// Drops the mesh.
    void Clear();
    /// Steps every enabled agent by `seconds` of game time, in the order they were enabled.
    void Step(float seconds);
    /// The shortest path from the mesh point nearest `from` to the one nearest `to` (each within
    /// `reach`), round closed doors; status None when either point is off the mesh.
    NavPath FindPath(platform::Vec3 from, platform::Vec3 to, float reach = 2.0f);
    int PolygonCount() const { return mesh_ ? polygonCount_ : 0; }
    const NavMeshSettings& Settings() const { return settings_; }

    // For the agents.
    void AddAgent(NavAgentImpl& agent);
    void RemoveAgent(NavAgentImpl& agent);
    /// Counts builds and drops: an agent placed on an older mesh must find its place again.
    std::uint64_t Generation() const { return generation_; }
    /// Counts door changes: paths planned before may now be blocked, or open up.
    std::uint64_t DoorVersion() const { return doorVersion_; }
    dtNavMeshQuery& Query() { return *query_; }
    /// Every area, closed doors left out: what paths walk on.
    const dtQueryFilter& PathFilter() const { return pathFilter_; }
    /// Every area, doors open or closed: where a point may lie.
    const dtQueryFilter& AnyPolygon() const { return anyPolygon_; }
    struct Located {
        dtPolyRef polygon = 0;
        platform::Vec3 point;
        float distance = 0;
    };
    /// The nearest point of a polygon passing `filter`, no further than `reach` from `point`.
    std::optional<Located> Locate(platform::Vec3 point, float reach, const dtQueryFilter& filter);
    platform::Logger& Log();
    /// Notes the work handed to Detour (not owned; null: none).
    void SetRecorder(WorkRecorder* recorder) { recorder_ = recorder; }
    WorkRecorder* Recorder() const { return recorder_; }
    /// Agents keep the answers that still hold (on by default): the corners past the first one,
    /// the mesh point of a destination asked for again. Off, they ask Detour afresh every time
    /// (its corridor's own corner query); they answer and walk the same either way.
    void SetAnswerReuse(bool on) { answerReuse_ = on; }
    bool AnswerReuse() const { return answerReuse_; }

private:
    /// Drops a mesh whose map has gone.
    void ForgetStaleMesh();

    struct Door {
        std::weak_ptr<platform::SceneObject> object;
        const platform::SceneObject* raw = nullptr;  ///< identity only, while `object` lives
        std::string name;
        std::vector<dtPolyRef> polygons;
        bool open = false;
    };
    Door* FindDoor(const platform::SceneObject& door);

    Engine& engine_;
    NavMeshSettings settings_;
    NavMeshPtr mesh_;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query_;
    dtQueryFilter pathFilter_;
    dtQueryFilter anyPolygon_;
    std::weak_ptr<platform::SceneObject> owner_;
    std::vector<Door> doors_;
    int polygonCount_ = 0;
    std::vector<dtPolyRef> found_;  ///< scratch for polygon queries
    std::uint64_t generation_ = 1;
    std::uint64_t doorVersion_ = 1;
    std::vector<NavAgentImpl*> agents_;  ///< enabled agents, in the order they were enabled
    WorkRecorder* recorder_ = nullptr;
    bool answerReuse_ = true;
};

}  // namespace engine
