/*
 * Keeps a rigid body's settings, motion and queued forces, and passes them to a SimBody while one
 * is attached. Setters store a changed setting first and then push the whole set through
 * Reconfigure. Velocities have two homes: the SimBody while attached, the kept fields otherwise,
 * with Detach copying from the first to the second. Continuous forces gather in pending_ until
 * TakePendingForces empties it.
 */
#include "engine/physics/RigidBodyImpl.h"

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SimBody.h"

namespace engine {

using platform::ForceMode;
using platform::Vec3;

// Defined here, where SimBody is a complete type, because the header only forward-declares it and
// unique_ptr needs the full type to delete it.
RigidBodyImpl::RigidBodyImpl() = default;

RigidBodyImpl::~RigidBodyImpl() {
    // Normally detached already (OnDisable / OnDestroy); this covers a component dropped without them.
    if (sim_) System().RemoveBody(*this);
}

PhysicsSystem& RigidBodyImpl::System() const { return static_cast<Engine&>(GetEngine()).PhysicsImpl(); }

void RigidBodyImpl::Reconfigure() {
    // With no SimBody the change just stays in settings_, where Settings() exposes it for the next
    // Attach.
    if (!sim_) return;
    sim_->Configure(settings_);
    System().BodyChanged();  // its next sync places it as the new settings want
}

void RigidBodyImpl::SetKinematic(bool kinematic) {
    if (settings_.kinematic == kinematic) return;
    settings_.kinematic = kinematic;
    Reconfigure();
}

void RigidBodyImpl::SetUseGravity(bool useGravity) {
    if (settings_.useGravity == useGravity) return;
    settings_.useGravity = useGravity;
    Reconfigure();
}

void RigidBodyImpl::SetMass(float mass) {
    // The finite test is needed for NaN, which would pass `mass <= 0` as false. AddForce divides
    // by this mass.
    if (!std::isfinite(mass) || mass <= 0) {
        Log().Error("rigid body mass on " + Object().Name() + " must be a positive number, not " +
                    std::to_string(mass) + "; kept " + std::to_string(settings_.mass));
        return;
    }
    if (settings_.mass == mass) return;
    settings_.mass = mass;
    Reconfigure();
}

void RigidBodyImpl::SetFreezeRotation(bool freeze) {
    if (settings_.freezeRotation == freeze) return;
    settings_.freezeRotation = freeze;
    // Clears the kept spin, so a detached body does not bring old rotation into a later Attach.
    if (freeze) angularVelocity_ = {};
    Reconfigure();
}

Vec3 RigidBodyImpl::Velocity() const { return sim_ ? sim_->Velocity() : velocity_; }

void RigidBodyImpl::SetVelocity(Vec3 velocity) {
    if (settings_.kinematic) return;
    if (sim_) {
        sim_->SetVelocity(velocity);
    } else {
        velocity_ = velocity;
    }
}

Vec3 RigidBodyImpl::AngularVelocity() const { return sim_ ? sim_->AngularVelocity() : angularVelocity_; }

void RigidBodyImpl::SetAngularVelocity(Vec3 angularVelocity) {
    if (settings_.kinematic) return;
    if (sim_) {
        sim_->SetAngularVelocity(angularVelocity);
    } else if (!settings_.freezeRotation) {
        // The freeze is checked only for the kept value; an attached SimBody receives the call
        // either way.
        angularVelocity_ = angularVelocity;
    }
}

void RigidBodyImpl::AddForce(Vec3 force, ForceMode mode) {
    if (settings_.kinematic) return;
    switch (mode) {
        case ForceMode::Force: pending_.force += force; break;
        case ForceMode::Acceleration: pending_.acceleration += force; break;
        // Acts at once: an impulse of 6 on a mass of 2 adds 3 to the velocity.
        case ForceMode::Impulse: SetVelocity(Velocity() + force / settings_.mass); break;
        case ForceMode::VelocityChange: SetVelocity(Velocity() + force); break;
    }
}

void RigidBodyImpl::AddTorque(Vec3 torque, ForceMode mode) {
    if (settings_.kinematic || settings_.freezeRotation) return;
    switch (mode) {
        case ForceMode::Force: pending_.torque += torque; break;
        case ForceMode::Acceleration: pending_.angularAcceleration += torque; break;
        // Unlike AddForce's impulse, this one is queued until TakePendingForces.
        case ForceMode::Impulse: pending_.torqueImpulse += torque; break;
        case ForceMode::VelocityChange: SetAngularVelocity(AngularVelocity() + torque); break;
    }
}

bool RigidBodyImpl::IsSleeping() const { return sim_ && sim_->IsSleeping(); }

void RigidBodyImpl::Attach(std::unique_ptr<SimBody> sim) {
    sim_ = std::move(sim);
}

std::unique_ptr<SimBody> RigidBodyImpl::Detach() {
    // A kinematic body leaves the kept velocities as they were before.
    if (sim_ && !settings_.kinematic) {
        velocity_ = sim_->Velocity();
        angularVelocity_ = sim_->AngularVelocity();
    }
    // The move leaves sim_ null, so the getters switch to the kept values and a second Detach
    // returns null.
    return std::move(sim_);
}

PendingForces RigidBodyImpl::TakePendingForces() { return std::exchange(pending_, PendingForces{}); }

void RigidBodyImpl::OnEnable() { System().AddBody(*this); }
void RigidBodyImpl::OnDisable() { System().RemoveBody(*this); }
void RigidBodyImpl::OnDestroy() { System().RemoveBody(*this); }

}  // namespace engine
