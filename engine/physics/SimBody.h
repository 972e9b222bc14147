#pragma once
// The Bullet body of one enabled RigidBody component: its compound shape (the solid colliders of
// its object), mass, kinematic state and the pose it last gave its object. Only physics sources
// include this.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/BodySettings.h"
#include "engine/physics/ShapeGeometry.h"
#include "platform/Math.h"

namespace engine {

class Simulation;

class SimBody {
public:
    /// Joins the world at the object's pose, with no shape until SetParts.
    SimBody(Simulation& sim, const BodySettings& settings, platform::Vec3 position, platform::Quat rotation,
            platform::Vec3 velocity, platform::Vec3 angularVelocity);
    ~SimBody();
    SimBody(const SimBody&) = delete;
    SimBody& operator=(const SimBody&) = delete;

    std::uint64_t Serial() const { return serial_; }
    btRigidBody& Body() { return *body_; }

    /// Identifies the parts the shape was built from (collider order and revision).
    using PartsKey = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    const PartsKey& Parts() const { return partsKey_; }
    /// Rebuilds the shape from `parts` (object frame); the object keeps its pose.
    void SetParts(PartsKey key, const std::vector<geometry::Shape>& parts);
    void Configure(const BodySettings& settings);

    /// Before a step: a kinematic body goes where its object is; a dynamic one only when
    /// gameplay moved the object away from where the body last put it (a teleport).
    void FollowObject(platform::Vec3 position, platform::Quat rotation);
    /// The object's pose that the body's current pose stands for.
    std::pair<platform::Vec3, platform::Quat> ObjectPose() const;
    /// After a step: the pose as the object now reports it, to tell later teleports apart.
    void MarkWritten(platform::Vec3 position, platform::Quat rotation);

    platform::Vec3 Velocity() const;
    /// Before a step: keeps the velocity the body comes in with, which the step's contacts
    /// change.
    void RememberVelocity() { velocityBeforeStep_ = Velocity(); }
    /// How fast the body met what it touched in the last step: a dynamic body's speed before
    /// the solver stopped it, a kinematic body's speed of motion.
    platform::Vec3 ImpactVelocity() const { return settings_.kinematic ? Velocity() : velocityBeforeStep_; }
    void SetVelocity(platform::Vec3 velocity);
    platform::Vec3 AngularVelocity() const;
    void SetAngularVelocity(platform::Vec3 angularVelocity);
    /// Hands the forces to Bullet for the coming step of `seconds`.
    void ApplyForces(const PendingForces& forces, float seconds);
    bool IsSleeping() const;
    bool IsKinematic() const { return settings_.kinematic; }

private:
    void Rejoin();
    void UpdateMass();
    btTransform BodyTransform(platform::Vec3 position, platform::Quat rotation) const;

    Simulation& sim_;
    BodySettings settings_;
    std::uint64_t serial_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<std::unique_ptr<btConvexShape>> children_;
    std::unique_ptr<btSphereShape> placeholder_;
    std::unique_ptr<btRigidBody> body_;
    PartsKey partsKey_;
    platform::Vec3 centreOfMass_;  ///< object frame
    platform::Vec3 writtenPosition_;
    platform::Quat writtenRotation_;
    /// The body's pose is exactly the one FollowObject made from the written pose (a kinematic
    /// body may then skip the same pose again).
    bool followed_ = true;
    platform::Vec3 velocityBeforeStep_;
};

}  // namespace engine
