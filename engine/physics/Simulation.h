#pragma once
// The Bullet dynamics world of one engine, and the solid colliders it treats as immovable (those
// without a rigid body of their own): the simulation side of physics. Only physics, locomotion and
// replay sources include this.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/ShapeGeometry.h"
#include "platform/Math.h"

namespace engine {

class WorkRecorder;

/// A kinematic body that waits outside Bullet's world while it could meet nothing there, with
/// the collision group and mask it joins with (Simulation::AddBody).
struct WaitingBody {
    btRigidBody* body;
    int group, mask;
    /// The body's state after its last velocity measure of a step in which it stood still:
    /// while its pose, its velocities and the step's length stay exactly so, measuring again
    /// would write the same values (Simulation::Step).
    struct StillMeasure {
        bool known = false;
        float seconds = 0;
        btTransform pose = btTransform::getIdentity();
        btVector3 linear{0, 0, 0}, angular{0, 0, 0};
    } still;
};

/// Collision groups in the simulation: immovable and kinematic things never meet each other.
namespace simgroup {
constexpr int Dynamic = btBroadphaseProxy::DefaultFilter;
constexpr int Static = btBroadphaseProxy::StaticFilter;
constexpr int Kinematic = btBroadphaseProxy::KinematicFilter;
constexpr int All = btBroadphaseProxy::AllFilter;
}  // namespace simgroup

class Simulation {
public:
    Simulation();
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    btDiscreteDynamicsWorld& World() { return *world_; }
    btDispatcher& Dispatcher() { return *dispatcher_; }
    platform::Vec3 Gravity() const { return gravity_; }
    /// The world's gravity; bodies take it through SimBody::Configure.
    void SetGravity(platform::Vec3 gravity);
    /// One step of exactly `seconds`.
    void Step(float seconds);
    /// Puts a rigid body into the world with its collision group and mask. A kinematic body
    /// meets only dynamic solids; while the world has none it waits outside, where Bullet
    /// neither refreshes nor walks it, and its velocity is still measured at every step. All
    /// that wait join the world before the first body they could meet does.
    void AddBody(btRigidBody& body, int group, int mask);
    /// Takes a body added by AddBody out of the world (or of the waiting ones).
    void RemoveBody(btRigidBody& body);
    /// Wakes sleeping bodies whose bounds overlap the box: something moved there that the solver
    /// did not move, so it would not wake them itself.
    void WakeBodiesIn(const btVector3& min, const btVector3& max);
    /// A number never handed out before in this world, to tell bodies apart across their lives.
    std::uint64_t NextSerial() { return nextSerial_++; }
    /// Changes whenever an obstacle joins, leaves, moves or changes whom it exempts, and is never
    /// the same in two simulations: equal values mean the same obstacles in the same places.
    std::uint64_t ObstaclesVersion() const { return obstaclesVersion_; }
    /// Called by SimStatic on every such change.
    void ObstaclesChanged();
    /// Notes the work handed to Bullet (not owned; null: none).
    void SetRecorder(WorkRecorder* recorder);
    WorkRecorder* Recorder() const { return recorder_; }

private:
    /// Bullet's velocity measure of a waiting kinematic body, skipped where it would change nothing.
    static void MeasureVelocity(WaitingBody& w, float seconds);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    class PairsWhenPossibleBroadphase;
    std::unique_ptr<PairsWhenPossibleBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    platform::Vec3 gravity_{0, -9.81f, 0};
    std::uint64_t nextSerial_ = 1;
    std::uint64_t obstaclesVersion_ = 0;
    WorkRecorder* recorder_ = nullptr;
    std::vector<WaitingBody> waiting_;  ///< by joining order
};

/// The Bullet shape of a collider shape, without its placement (centre and rotation).
std::unique_ptr<btConvexShape> MakeBulletShape(const geometry::Shape& shape);

/// A solid collider that no body of its own object carries: an immovable obstacle, placed where
/// its object is before every step.
class SimStatic {
public:
    SimStatic(Simulation& sim, const geometry::Shape& shape);
    ~SimStatic();
    SimStatic(const SimStatic&) = delete;
    SimStatic& operator=(const SimStatic&) = delete;

    /// Moves to the world placement of the shape; wakes the bodies around when it moved.
    void Place(const geometry::Shape& world);
    /// A collider on a child of a body must not push that body: `body` (with its serial, 0 for
    /// none) is exempt from collisions with this one.
    void Exempt(std::uint64_t serial, btCollisionObject* body);
    const btCollisionObject& Object() const { return object_; }

private:
    Simulation& sim_;
    std::unique_ptr<btConvexShape> shape_;
    btCollisionObject object_;
    bool placed_ = false;
    std::uint64_t exemptSerial_ = 0;
    btCollisionObject* exempt_ = nullptr;
};

}  // namespace engine
