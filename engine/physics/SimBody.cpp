#include "engine/physics/SimBody.h"

#include <algorithm>
#include <numbers>

#include "engine/physics/BulletConversions.h"
#include "engine/physics/Simulation.h"

namespace engine {

using bullet::FromBullet;
using bullet::ToBullet;
using platform::Quat;
using platform::Vec3;

namespace {

float Volume(const geometry::Shape& s) {
    if (s.kind == geometry::ShapeKind::Box) return 8 * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    const float r = s.radius;
    const float pi = std::numbers::pi_v<float>;
    return pi * r * r * (2 * s.halfSegment) + 4.0f / 3.0f * pi * r * r * r;
}

/// How far the shape reaches from its centre at the least: what a step may move the body before
/// it could pass through something.
float InnerRadius(const geometry::Shape& s) {
    if (s.kind == geometry::ShapeKind::Box) return std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    return s.radius;
}

bool IsZero(Vec3 v) { return v == Vec3::Zero(); }

}  // namespace

SimBody::SimBody(Simulation& sim, const BodySettings& settings, Vec3 position, Quat rotation, Vec3 velocity,
                 Vec3 angularVelocity)
    : sim_(sim),
      settings_(settings),
      serial_(sim.NextSerial()),
      placeholder_(std::make_unique<btSphereShape>(0.5f)),
      writtenPosition_(position),
      writtenRotation_(rotation) {
    btRigidBody::btRigidBodyConstructionInfo info(settings.mass, nullptr, placeholder_.get());
    body_ = std::make_unique<btRigidBody>(info);
    // At rest is slower than Bullet's default guess, which would put a slowly rolling ball to sleep.
    body_->setSleepingThresholds(0.1f, 0.1f);
    const btTransform pose = BodyTransform(position, rotation);
    body_->setWorldTransform(pose);
    body_->setInterpolationWorldTransform(pose);
    UpdateMass();
    if (!settings_.kinematic) {
        body_->setLinearVelocity(ToBullet(velocity));
        body_->setAngularVelocity(ToBullet(angularVelocity) * body_->getAngularFactor());
    }
    Rejoin();
}

SimBody::~SimBody() { sim_.RemoveBody(*body_); }

btTransform SimBody::BodyTransform(Vec3 position, Quat rotation) const {
    return ToBullet(position + rotation * centreOfMass_, rotation);
}

std::pair<Vec3, Quat> SimBody::ObjectPose() const {
    const btTransform& t = body_->getWorldTransform();
    const Quat rotation = FromBullet(t.getRotation());
    return {FromBullet(t.getOrigin()) - rotation * centreOfMass_, rotation};
}

void SimBody::Rejoin() {
    sim_.RemoveBody(*body_);
    int group = simgroup::Dynamic, mask = simgroup::All;
    if (children_.empty()) {
        mask = 0;  // no solid collider: it moves, but meets nothing
    } else if (settings_.kinematic) {
        group = simgroup::Kinematic;
        mask = simgroup::All ^ (simgroup::Static | simgroup::Kinematic);
    }
    sim_.AddBody(*body_, group, mask);
    // Adding resets gravity to the world's; a body that ignores gravity must keep ignoring it.
    if (!settings_.useGravity || settings_.kinematic) body_->setGravity(btVector3(0, 0, 0));
}

void SimBody::UpdateMass() {
    int flags = body_->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (settings_.kinematic) {
        body_->setMassProps(0, btVector3(0, 0, 0));
        // Bullet marks a massless body static; a kinematic one must stay in the moving set so
        // that its velocity is derived from its moves and it pushes what it meets.
        body_->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body_->forceActivationState(DISABLE_DEACTIVATION);
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        body_->getCollisionShape()->calculateLocalInertia(settings_.mass, inertia);
        body_->setCollisionFlags(flags);
        body_->setMassProps(settings_.mass, inertia);
        body_->forceActivationState(ACTIVE_TAG);
        body_->activate(true);
    }
    body_->updateInertiaTensor();
    const btScalar turn = settings_.freezeRotation ? 0 : 1;
    body_->setAngularFactor(turn);
    if (settings_.freezeRotation) body_->setAngularVelocity(btVector3(0, 0, 0));
    if (settings_.kinematic || !settings_.useGravity) {
        body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body_->setGravity(btVector3(0, 0, 0));
    } else {
        body_->setFlags(body_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body_->setGravity(ToBullet(sim_.Gravity()));
    }
}

void SimBody::Configure(const BodySettings& settings) {
    const bool rejoin = settings.kinematic != settings_.kinematic;
    settings_ = settings;
    followed_ = false;
    if (rejoin) {
        // The interpolation pose is where a kinematic body's velocity is measured from.
        body_->setInterpolationWorldTransform(body_->getWorldTransform());
    }
    UpdateMass();
    if (rejoin) Rejoin();
}

void SimBody::SetParts(PartsKey key, const std::vector<geometry::Shape>& parts) {
    const auto [position, rotation] = ObjectPose();
    sim_.RemoveBody(*body_);

    Vec3 weighted;
    float total = 0;
    for (const auto& p : parts) {
        const float v = std::max(Volume(p), 1e-9f);
        weighted += p.centre * v;
        total += v;
    }
    centreOfMass_ = total > 0 ? weighted / total : Vec3{};

    auto compound = std::make_unique<btCompoundShape>(false);
    std::vector<std::unique_ptr<btConvexShape>> children;
    float inner = 0;
    for (const auto& p : parts) {
        children.push_back(MakeBulletShape(p));
        compound->addChildShape(ToBullet(p.centre - centreOfMass_, p.rotation), children.back().get());
        const float r = InnerRadius(p);
        inner = inner == 0 ? r : std::min(inner, r);
    }
    body_->setCollisionShape(parts.empty() ? static_cast<btCollisionShape*>(placeholder_.get()) : compound.get());
    // The old shapes go only now that the body no longer points at them.
    compound_ = std::move(compound);
    children_ = std::move(children);
    partsKey_ = std::move(key);
    followed_ = false;  // the pose below comes from the old centre of mass, not from the object

    const btTransform pose = BodyTransform(position, rotation);
    body_->setWorldTransform(pose);
    body_->setInterpolationWorldTransform(pose);
    if (inner > 0) {
        body_->setCcdMotionThreshold(inner);
        body_->setCcdSweptSphereRadius(0.9f * inner);
    }
    UpdateMass();
    Rejoin();
}

void SimBody::FollowObject(Vec3 position, Quat rotation) {
    // Queries between steps sync often; a kinematic body that stands where it was last put
    // would get the very same pose again.
    if ((!settings_.kinematic || followed_) && position == writtenPosition_ && rotation == writtenRotation_) return;
    const btTransform pose = BodyTransform(position, rotation);
    body_->setWorldTransform(pose);
    if (!settings_.kinematic) {
        body_->setInterpolationWorldTransform(pose);
        body_->activate(true);
    }
    writtenPosition_ = position;
    writtenRotation_ = rotation;
    followed_ = true;
}

void SimBody::MarkWritten(Vec3 position, Quat rotation) {
    writtenPosition_ = position;
    writtenRotation_ = rotation;
    followed_ = false;
}

Vec3 SimBody::Velocity() const { return FromBullet(body_->getLinearVelocity()); }

void SimBody::SetVelocity(Vec3 velocity) {
    if (settings_.kinematic) return;
    body_->setLinearVelocity(ToBullet(velocity));
    body_->activate(true);
}

Vec3 SimBody::AngularVelocity() const { return FromBullet(body_->getAngularVelocity()); }

void SimBody::SetAngularVelocity(Vec3 angularVelocity) {
    if (settings_.kinematic) return;
    body_->setAngularVelocity(ToBullet(angularVelocity) * body_->getAngularFactor());
    body_->activate(true);
}

void SimBody::ApplyForces(const PendingForces& forces, float seconds) {
    if (settings_.kinematic) return;
    const Vec3 force = forces.force + forces.acceleration * settings_.mass;
    if (IsZero(force) && IsZero(forces.torque) && IsZero(forces.angularAcceleration) &&
        IsZero(forces.torqueImpulse))
        return;
    body_->activate(true);
    if (!IsZero(forces.torqueImpulse)) {
        body_->updateInertiaTensor();
        body_->applyTorqueImpulse(ToBullet(forces.torqueImpulse));
    }
    body_->applyCentralForce(ToBullet(force));
    body_->applyTorque(ToBullet(forces.torque));
    if (!IsZero(forces.angularAcceleration))
        body_->setAngularVelocity(body_->getAngularVelocity() +
                                  ToBullet(forces.angularAcceleration * seconds) * body_->getAngularFactor());
}

bool SimBody::IsSleeping() const { return body_->getActivationState() == ISLAND_SLEEPING; }

}  // namespace engine
