/*
 * Holds a capsule collider's radius and height, 0.5 and 2 until set, and builds from them the
 * shape its base class offsets and places.
 */
#pragma once

#include "engine/physics/ColliderImpl.h"

namespace engine {

class CapsuleColliderImpl final : public ColliderImpl<platform::CapsuleCollider> {
public:
    float Radius() const override { return radius_; }
    void SetRadius(float radius) override;
    float Height() const override { return height_; }
    void SetHeight(float height) override;

protected:
    geometry::Shape ShapeAtOrigin() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

}  // namespace engine
