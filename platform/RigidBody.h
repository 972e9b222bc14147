#pragma once
// A body moved by the physics steps. Dynamic bodies fall under gravity and take forces; a
// kinematic body is moved by gameplay only and pushes dynamic ones. The body's shape is the solid
// colliders of its own object. Implemented by the engine: AddComponent<RigidBody>().

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

enum class ForceMode {
    Force,           ///< continuous, mass-dependent (per second)
    Acceleration,    ///< continuous, mass-independent
    Impulse,         ///< instant, mass-dependent
    VelocityChange,  ///< instant, mass-independent
};

class RigidBody : public Component {
public:
    virtual bool IsKinematic() const = 0;
    virtual void SetKinematic(bool kinematic) = 0;
    virtual bool UseGravity() const = 0;
    virtual void SetUseGravity(bool useGravity) = 0;
    /// Mass in kilograms; 1 unless set.
    virtual float Mass() const = 0;
    virtual void SetMass(float mass) = 0;
    /// World units per second.
    virtual Vec3 Velocity() const = 0;
    virtual void SetVelocity(Vec3 velocity) = 0;
    /// Radians per second about each world axis.
    virtual Vec3 AngularVelocity() const = 0;
    virtual void SetAngularVelocity(Vec3 angularVelocity) = 0;
    virtual void AddForce(Vec3 force, ForceMode mode = ForceMode::Force) = 0;
    virtual void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force) = 0;
    /// Keeps the body upright: rotations from contacts and torques are ignored.
    virtual void SetFreezeRotation(bool freeze) = 0;
    /// The body has come to rest and is not being simulated until something wakes it.
    virtual bool IsSleeping() const = 0;
};

}  // namespace platform
