#pragma once
// The engine's navigation agent: a Detour path corridor from where it stands to its destination,
// followed corner to corner along the straightened path.
//
// Each step of a driving agent: take up the object's position if something else moved it (or the
// mesh is new), re-plan where the destination is new or the doors changed, then walk. Walking
// speeds up by the acceleration towards the speed (with braking, no faster than lets it halt
// where it should) and moves that far along the corners, never past the stopping point.
//
// The corners are asked for at least once a frame (the remaining distance, the steering), and the
// agent has mostly just walked along the first leg since the last time. So the rest of the last
// answer is kept: when the first corner seen from where it stands now is the one seen before,
// from the same place in the same corridor towards the same end, the funnel behind that corner
// runs exactly as it did, and only the way to that first corner is worked out afresh.
// Bots also ask for the same destination frame after frame; its mesh point is kept while the
// mesh and its doors stay as they were. (NavigationSystem::SetAnswerReuse turns both off, to
// compare.)

#include <cstdint>
#include <string>

#include <DetourPathCorridor.h>

#include "platform/Handle.h"
#include "platform/NavigationAgent.h"
#include "platform/NetworkView.h"

namespace engine {

class NavigationSystem;

class NavAgentImpl final : public platform::NavigationAgent {
public:
    NavAgentImpl();
    ~NavAgentImpl() override;

    bool SetDestination(platform::Vec3 target) override;
    platform::Vec3 Destination() const override;
    void ResetPath() override;
    bool IsStopped() const override { return stopped_; }
    void SetStopped(bool stopped) override { stopped_ = stopped; }
    bool PathPending() const override { return pending_; }
    bool HasPath() const override;
    platform::NavPathStatus PathStatus() const override { return status_; }
    float RemainingDistance() const override;
    platform::Vec3 DesiredVelocity() const override;
    platform::Vec3 Velocity() const override { return velocity_; }
    platform::Vec3 NextPosition() const override { return position_; }
    bool IsOnMesh() const override;
    bool Warp(platform::Vec3 position) override;

    // Engine side.
    /// One step of `seconds`; the navigation world calls it for every enabled agent.
    void Step(float seconds);
    /// This peer moves the object (see the platform header).
    bool Driving() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    NavigationSystem& System() const;
    /// Takes up `at` on the mesh. False when it is off the mesh (one error line per time it
    /// goes off).
    bool Seat(platform::Vec3 at);
    /// Plans the path to the destination from where the corridor starts.
    void Plan();
    void Walk(float seconds);
    /// Writes the position to the object, when the agent moves it.
    void Place(platform::Vec3 position);
    void Face(platform::Vec3 motion, float seconds);
    /// Recomputes the corners and the remaining distance, when the corridor changed since.
    void RefreshCorners() const;
    /// The corridor's straightened path, as Detour gives it before the corners at the start are
    /// dropped, into raw*_: from the kept answer where it still holds.
    void StraightPath(NavigationSystem& system) const;
    /// The corridor's path ends with the kept tail, and the kept first corner's polygon stands
    /// nowhere before it.
    bool TailMatches() const;
    void Forget();
    std::string Who() const;

    static constexpr int kMaxCorners = 32;
    static constexpr int kMaxPath = 256;

    mutable dtPathCorridor corridor_;
    /// The mesh generation the corridor belongs to; 0 when the agent is not placed on any.
    std::uint64_t generation_ = 0;
    std::uint64_t doorVersion_ = 0;
    bool joined_ = false;  ///< in the navigation world's list of agents
    platform::Vec3 position_;
    platform::Vec3 written_;  ///< where it last put its object
    bool hasWritten_ = false;
    bool offMeshReported_ = false;
    std::uint64_t radiusCheckedFor_ = 0;  ///< the mesh generation its radius was checked against

    /// The last destination asked for, and the mesh point found for it.
    struct Asked {
        platform::Vec3 target;
        std::uint64_t generation = 0;  ///< 0: none
        std::uint64_t doorVersion = 0;
        dtPolyRef polygon = 0;
        platform::Vec3 point;
    };
    Asked asked_;

    bool hasDestination_ = false;
    platform::Vec3 destination_;
    dtPolyRef destinationPolygon_ = 0;
    bool pending_ = false;
    platform::NavPathStatus status_ = platform::NavPathStatus::None;
    bool targetMoved_ = false;   ///< the destination was moved in place since the last plan
    float sincePlanned_ = 0;     ///< seconds
    bool invalidReported_ = false;

    bool stopped_ = false;
    float currentSpeed_ = 0;
    platform::Vec3 velocity_;

    mutable bool cornersStale_ = true;
    mutable float remaining_ = 0;
    mutable platform::Vec3 heading_;  ///< unit direction to the first corner
    mutable int cornerCount_ = 0;
    mutable float corners_[kMaxCorners * 3] = {};

    // The last straightened path, before pruning, and what it depended on.
    mutable int rawCount_ = 0;
    mutable float rawPoints_[kMaxCorners * 3] = {};
    mutable unsigned char rawFlags_[kMaxCorners] = {};
    mutable dtPolyRef rawPolys_[kMaxCorners] = {};
    mutable std::uint64_t rawGeneration_ = 0;  ///< 0: nothing kept
    mutable float rawTarget_[3] = {};
    /// The first corner past the start as the funnel found it (before Detour merged any equal
    /// corner into it), and the path from the polygon behind it to the end; tailCount_ 0: unknown.
    mutable float firstPoint_[3] = {};
    mutable unsigned char firstFlags_ = 0;
    mutable dtPolyRef firstPoly_ = 0;
    mutable int tailCount_ = 0;
    mutable dtPolyRef tail_[kMaxPath] = {};

    mutable platform::Handle<platform::NetworkView> view_;
};

}  // namespace engine
