/*
 * Gives the collider shapes their shared behaviour. Setters drop unchanged values; otherwise
 * ShapeChanged raises the revision and, while the collider is joined, notifies the physics system.
 * Geometry answers start from the derived class's ShapeAtOrigin, gain the centre in LocalShape and
 * the object's position and rotation in WorldShape, afresh on each call, so no stored shape goes
 * stale when the object moves. Enabling adds the collider to the physics system; disabling or
 * destroying removes it.
 */
#include "engine/physics/ColliderImpl.h"

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBodyImpl.h"

namespace engine {

using platform::Vec3;

template <class Interface>
ColliderImpl<Interface>::~ColliderImpl() {
    // Normally gone already (OnDisable / OnDestroy); this covers a component dropped without them.
    if (joined) System().ForgetCollider(*this);
}

template <class Interface>
PhysicsSystem& ColliderImpl<Interface>::System() const {
    // The cast is unchecked: it relies on the engine behind the component being an engine::Engine.
    return static_cast<Engine&>(this->GetEngine()).PhysicsImpl();
}

template <class Interface>
void ColliderImpl<Interface>::SetTrigger(bool isTrigger) {
    if (trigger_ == isTrigger) return;
    trigger_ = isTrigger;
    ShapeChanged();
}

template <class Interface>
void ColliderImpl<Interface>::SetCenter(Vec3 center) {
    // Tested before the comparison below: NaN never equals itself, so it would be stored and count
    // as a change on every call.
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) {
        this->Log().Error("collider centre on " + this->Object().Name() + " must be finite; kept the old one");
        return;
    }
    if (center_ == center) return;
    center_ = center;
    ShapeChanged();
}

template <class Interface>
void ColliderImpl<Interface>::ShapeChanged() {
    // Raised even when not joined, so the revision also shows changes made while disabled.
    Revise();
    if (joined) System().ColliderChanged();
}

template <class Interface>
geometry::Shape ColliderImpl<Interface>::LocalShape() const {
    geometry::Shape shape = ShapeAtOrigin();
    // Replaces the centre rather than adding to it, so an offset set in ShapeAtOrigin would be
    // lost.
    shape.centre = center_;
    return shape;
}

template <class Interface>
geometry::Shape ColliderImpl<Interface>::WorldShape() const {
    const auto& object = this->Object();
    return geometry::Placed(LocalShape(), object.Position(), object.Rotation());
}

template <class Interface>
platform::Bounds ColliderImpl<Interface>::WorldBounds() const {
    return geometry::BoundsOf(WorldShape());
}

template <class Interface>
Vec3 ColliderImpl<Interface>::ClosestPoint(Vec3 worldPoint) const {
    return geometry::ClosestPoint(WorldShape(), worldPoint);
}

template <class Interface>
platform::Handle<platform::RigidBody> ColliderImpl<Interface>::AttachedRigidBody() const {
    RigidBodyImpl* body = System().BodyMoving(this->Object());
    return body ? platform::Handle<platform::RigidBody>(body) : platform::Handle<platform::RigidBody>();
}

template <class Interface>
bool ColliderImpl<Interface>::AcceptSize(std::string_view what, float value) const {
    // Zero passes; NaN and infinity fail at isfinite.
    if (std::isfinite(value) && value >= 0) return true;
    this->Log().Error("collider " + std::string(what) + " on " + this->Object().Name() +
                      " must be a finite number of at least 0, not " + std::to_string(value) + "; kept the old one");
    return false;
}

template <class Interface>
void ColliderImpl<Interface>::OnEnable() {
    System().AddCollider(*this);
}

template <class Interface>
void ColliderImpl<Interface>::OnDisable() {
    System().RemoveCollider(*this);
}

template <class Interface>
void ColliderImpl<Interface>::OnDestroy() {
    System().RemoveCollider(*this);
}

// The member bodies are visible only in this source, so a new shape needs a line here and its
// extern declaration in the header.
template class ColliderImpl<platform::BoxCollider>;
template class ColliderImpl<platform::SphereCollider>;
template class ColliderImpl<platform::CapsuleCollider>;

}  // namespace engine
