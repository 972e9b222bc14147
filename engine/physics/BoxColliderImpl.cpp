/*
 * Stores a box's full edge lengths, ignoring refused or unchanged sizes.
 */
#include "engine/physics/BoxColliderImpl.h"

namespace engine {

void BoxColliderImpl::SetSize(platform::Vec3 size) {
    if (!AcceptSize("size x", size.x) || !AcceptSize("size y", size.y) || !AcceptSize("size z", size.z)) return;
    if (size_ == size) return;
    size_ = size;
    ShapeChanged();
}

// A size of (2, 4, 6) is passed as (1, 2, 3).
geometry::Shape BoxColliderImpl::ShapeAtOrigin() const { return geometry::Shape::Box({}, size_ * 0.5f); }

}  // namespace engine
