#pragma once
// Physics of one engine on Bullet: the colliders and rigid bodies of the scene, the queries of
// PhysicsWorld, and the trigger and collision reports of each step.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/PhysicsWorld.h"

class btCollisionObject;

namespace engine {

class Engine;
class ColliderLink;
class RigidBodyImpl;
class Simulation;
class WorkRecorder;

class PhysicsSystem : public platform::PhysicsWorld {
public:
    /// `layers`: index → name, the engine's built-in layers included.
    PhysicsSystem(Engine& engine, std::map<int, std::string> layers);
    ~PhysicsSystem() override;

    /// One fixed step of `seconds`: takes the scene's poses of colliders and kinematic bodies,
    /// simulates, writes dynamic bodies' poses back to their objects, and calls the trigger
    /// enter / stay / exit and collision enter hooks on the components of both objects.
    void Step(float seconds);

    std::optional<platform::RaycastHit> Raycast(platform::Vec3 origin, platform::Vec3 direction, float maxDistance,
                                                platform::LayerMask mask, platform::TriggerQuery triggers) override;
    std::vector<platform::Handle<platform::Collider>> OverlapSphere(platform::Vec3 center, float radius,
                                                                    platform::LayerMask mask,
                                                                    platform::TriggerQuery triggers) override;
    std::optional<platform::RaycastHit> SphereCast(platform::Vec3 origin, float radius, platform::Vec3 direction,
                                                   float maxDistance, platform::LayerMask mask,
                                                   platform::TriggerQuery triggers) override;
    int LayerIndex(std::string_view name) const override;
    std::string LayerName(int index) const override;
    platform::Vec3 Gravity() const override;
    void SetGravity(platform::Vec3 gravity) override;

    // Engine side: the physics components join and leave the world through these.
    void AddCollider(ColliderLink& collider);
    /// Leaves the world; the trigger pairs it was in get their exit hooks at the next step.
    void RemoveCollider(ColliderLink& collider);
    /// Leaves the world without any hook (the component is being dropped).
    void ForgetCollider(ColliderLink& collider);
    /// A joined collider's shape, centre or trigger flag changed.
    void ColliderChanged();
    void AddBody(RigidBodyImpl& body);
    void RemoveBody(RigidBodyImpl& body);
    /// A simulated body's settings changed.
    void BodyChanged();
    /// The enabled rigid body that moves `object`: on it or on its nearest ancestor with one.
    RigidBodyImpl* BodyMoving(const platform::SceneObject& object) const;
    /// The simulation, with every collider and body placed where the scene has it now: for
    /// sweeps between steps on the simulation's own shapes (the locomotion controller's).
    Simulation& SyncedSimulation();
    /// The simulation's obstacles whose bounds overlap `box`, and perhaps a few near it, as the
    /// last sync placed them (found in the collider index, cheaper than Bullet's broadphase).
    void ObstaclesNear(const platform::Bounds& box, std::vector<const btCollisionObject*>& found);
    /// Notes the work handed to Bullet from now on (not owned; null: none).
    void SetRecorder(WorkRecorder* recorder);

    struct World;  ///< the Bullet side, private to the implementation

private:
    Engine& engine_;
    std::map<int, std::string> layers_;
    std::unique_ptr<World> world_;
};

}  // namespace engine
