#pragma once
// What the engine's colliders share, whatever their shape: the trigger flag and centre, joining
// the physics world while enabled, and the geometry answers (bounds, closest point) computed
// exactly from the shape at the object's current pose.

#include <cstdint>
#include <string_view>

#include "engine/physics/ShapeGeometry.h"
#include "platform/Collider.h"
#include "platform/RigidBody.h"

namespace engine {

class PhysicsSystem;

/// The physics world's view of any collider.
class ColliderLink {
public:
    virtual ~ColliderLink() = default;
    virtual platform::Collider& Self() = 0;
    /// The shape in its object's frame, centre offset included.
    virtual geometry::Shape LocalShape() const = 0;
    /// Changes whenever the shape, centre or trigger flag does.
    std::uint64_t Revision() const { return revision_; }

    // Kept by the physics world.
    std::uint64_t order = 0;  ///< contact and query order; given on first joining, then kept
    bool joined = false;

protected:
    void Revise() { ++revision_; }

private:
    std::uint64_t revision_ = 1;
};

template <class Interface>
class ColliderImpl : public Interface, public ColliderLink {
public:
    ~ColliderImpl() override;

    bool IsTrigger() const override { return trigger_; }
    void SetTrigger(bool isTrigger) override;
    platform::Vec3 Center() const override { return center_; }
    void SetCenter(platform::Vec3 center) override;
    platform::Bounds WorldBounds() const override;
    platform::Vec3 ClosestPoint(platform::Vec3 worldPoint) const override;
    platform::Handle<platform::RigidBody> AttachedRigidBody() const override;

    platform::Collider& Self() override { return *this; }
    geometry::Shape LocalShape() const final;

protected:
    /// The shape around the object's origin; the centre offset is added to it.
    virtual geometry::Shape ShapeAtOrigin() const = 0;
    /// Accepts a size only when it is finite and not negative; otherwise logs why and refuses.
    bool AcceptSize(std::string_view what, float value) const;
    /// Counts a change of shape, centre or trigger flag, and tells the world.
    void ShapeChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    PhysicsSystem& System() const;
    geometry::Shape WorldShape() const;

    bool trigger_ = false;
    platform::Vec3 center_;
};

extern template class ColliderImpl<platform::BoxCollider>;
extern template class ColliderImpl<platform::SphereCollider>;
extern template class ColliderImpl<platform::CapsuleCollider>;

}  // namespace engine
