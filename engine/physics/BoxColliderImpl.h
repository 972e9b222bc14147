/*
 * Holds a box collider's full edge lengths, a unit cube until set, and supplies the shape its base
 * class places.
 */
#pragma once

#include "engine/physics/ColliderImpl.h"

namespace engine {

class BoxColliderImpl final : public ColliderImpl<platform::BoxCollider> {
public:
    platform::Vec3 Size() const override { return size_; }
    void SetSize(platform::Vec3 size) override;

protected:
    geometry::Shape ShapeAtOrigin() const override;

private:
    platform::Vec3 size_ = platform::Vec3::One();
};

}  // namespace engine
