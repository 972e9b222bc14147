#pragma once
// Physics queries and layers of one peer. Layers are named; a mask has bit (1 << layer) set for
// each layer it includes. Queries see trigger volumes unless told to ignore them.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Collider.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace platform {

using LayerMask = std::int32_t;
constexpr LayerMask AllLayers = ~0;

enum class TriggerQuery { Include, Ignore };

struct RaycastHit {
    Handle<Collider> collider;
    Vec3 point;
    Vec3 normal;
    float distance = 0;  ///< from the origin along the direction
};

/// A collision between two solid colliders, as seen by one of them.
struct Collision {
    Handle<Collider> collider;       ///< the other collider
    Handle<SceneObject> object;      ///< the other collider's object
    Vec3 point;                      ///< a contact point
    Vec3 relativeVelocity;           ///< the other body's velocity relative to ours
};

class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;

    /// The first collider hit by the ray within `maxDistance`, or nothing. `direction` need not
    /// be of unit length.
    virtual std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                              LayerMask mask = AllLayers,
                                              TriggerQuery triggers = TriggerQuery::Include) = 0;
    /// Every collider whose shape overlaps the sphere, in a stable order.
    virtual std::vector<Handle<Collider>> OverlapSphere(Vec3 center, float radius,
                                                        LayerMask mask = AllLayers,
                                                        TriggerQuery triggers = TriggerQuery::Include) = 0;
    /// Sweeps a sphere from `origin` along `direction`; the first collider it touches. A
    /// collider that already overlaps the sphere at the origin is not reported.
    virtual std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                 float maxDistance, LayerMask mask = AllLayers,
                                                 TriggerQuery triggers = TriggerQuery::Include) = 0;

    /// The index of a named layer, or -1.
    virtual int LayerIndex(std::string_view name) const = 0;
    /// The name of a layer index, or "" when it has none.
    virtual std::string LayerName(int index) const = 0;
    /// The mask of the named layers; unknown names add nothing.
    LayerMask Mask(std::initializer_list<std::string_view> names) const {
        LayerMask mask = 0;
        for (auto n : names)
            if (int i = LayerIndex(n); i >= 0) mask |= LayerMask(std::uint32_t(1) << i);
        return mask;
    }

    /// Gravity acceleration, (0, -9.81, 0) unless set.
    virtual Vec3 Gravity() const = 0;
    virtual void SetGravity(Vec3 gravity) = 0;
};

}  // namespace platform
