/*
 * Adds a radius, 0.5 until one is accepted, to the shared collider base, which gets its sphere
 * from ShapeAtOrigin.
 */
#pragma once

#include "engine/physics/ColliderImpl.h"

namespace engine {

class SphereColliderImpl final : public ColliderImpl<platform::SphereCollider> {
public:
    float Radius() const override { return radius_; }
    void SetRadius(float radius) override;

protected:
    geometry::Shape ShapeAtOrigin() const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
