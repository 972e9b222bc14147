#pragma once
// What a rigid body is set to, and the forces asked of it since the last step.

#include "platform/Math.h"

namespace engine {

struct BodySettings {
    bool kinematic = false;
    bool useGravity = true;
    float mass = 1;
    bool freezeRotation = false;
};

/// Forces asked for since the last step; they act over the next one.
struct PendingForces {
    platform::Vec3 force;                ///< newtons
    platform::Vec3 acceleration;         ///< metres per second squared, whatever the mass
    platform::Vec3 torque;               ///< newton metres
    platform::Vec3 angularAcceleration;  ///< radians per second squared
    /// Newton metre seconds. Applied at the step, not at once: the spin it gives depends on
    /// the body's shape, which is settled just before the step.
    platform::Vec3 torqueImpulse;
};

}  // namespace engine
