/*
 * Turns a radius into the collider's sphere, storing only an accepted, different value before it
 * calls ShapeChanged.
 */
#include "engine/physics/SphereColliderImpl.h"

namespace engine {

void SphereColliderImpl::SetRadius(float radius) {
    if (!AcceptSize("radius", radius) || radius_ == radius) return;
    radius_ = radius;
    ShapeChanged();
}

geometry::Shape SphereColliderImpl::ShapeAtOrigin() const { return geometry::Shape::Sphere({}, radius_); }

}  // namespace engine
