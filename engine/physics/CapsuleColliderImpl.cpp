/*
 * Takes a capsule's radius and height separately, each checked on its own and not against the
 * other; a refused or unchanged value leaves the revision alone.
 */
#include "engine/physics/CapsuleColliderImpl.h"

namespace engine {

void CapsuleColliderImpl::SetRadius(float radius) {
    if (!AcceptSize("radius", radius) || radius_ == radius) return;
    radius_ = radius;
    ShapeChanged();
}

void CapsuleColliderImpl::SetHeight(float height) {
    if (!AcceptSize("height", height) || height_ == height) return;
    height_ = height;
    ShapeChanged();
}

geometry::Shape CapsuleColliderImpl::ShapeAtOrigin() const {
    return geometry::Shape::Capsule({}, radius_, height_);
}

}  // namespace engine
