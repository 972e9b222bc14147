#pragma once
// The engine's rigid body: settings and motion kept by the component, simulated by a SimBody
// while the component is enabled and its object active.

#include <memory>

#include "engine/physics/BodySettings.h"
#include "platform/RigidBody.h"

namespace engine {

class PhysicsSystem;
class SimBody;

class RigidBodyImpl final : public platform::RigidBody {
public:
    RigidBodyImpl();
    ~RigidBodyImpl() override;

    bool IsKinematic() const override { return settings_.kinematic; }
    void SetKinematic(bool kinematic) override;
    bool UseGravity() const override { return settings_.useGravity; }
    void SetUseGravity(bool useGravity) override;
    float Mass() const override { return settings_.mass; }
    /// A mass that is not a positive finite number is refused with an error line in the log.
    void SetMass(float mass) override;
    platform::Vec3 Velocity() const override;
    /// Ignored while kinematic: a kinematic body's velocity comes from how gameplay moves it.
    void SetVelocity(platform::Vec3 velocity) override;
    platform::Vec3 AngularVelocity() const override;
    void SetAngularVelocity(platform::Vec3 angularVelocity) override;
    /// Ignored while kinematic.
    void AddForce(platform::Vec3 force, platform::ForceMode mode) override;
    void AddTorque(platform::Vec3 torque, platform::ForceMode mode) override;
    void SetFreezeRotation(bool freeze) override;
    bool IsSleeping() const override;

    // Engine side.
    const BodySettings& Settings() const { return settings_; }
    SimBody* Sim() const { return sim_.get(); }
    /// Starts being simulated by `sim`, which the physics world made from Settings() and the
    /// motion below.
    void Attach(std::unique_ptr<SimBody> sim);
    /// Stops being simulated; the motion is kept for a later Attach.
    std::unique_ptr<SimBody> Detach();
    /// The continuous forces asked for since the last step, handed over once.
    PendingForces TakePendingForces();
    platform::Vec3 KeptVelocity() const { return velocity_; }
    platform::Vec3 KeptAngularVelocity() const { return angularVelocity_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    PhysicsSystem& System() const;
    void Reconfigure();

    BodySettings settings_;
    platform::Vec3 velocity_;
    platform::Vec3 angularVelocity_;
    PendingForces pending_;
    std::unique_ptr<SimBody> sim_;
};

}  // namespace engine
