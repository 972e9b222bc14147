#pragma once
// Collision volumes. A collider sits on a scene object and follows its world pose; it is solid
// or a trigger. Contacts are reported only between pairs where at least one side has a rigid body
// (on its object or an ancestor); a trigger reports enter / stay / exit, two solids a collision.
// Implemented by the engine: attach with AddComponent<BoxCollider>() and so on.

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class RigidBody;

class Collider : public Component {
public:
    virtual bool IsTrigger() const = 0;
    virtual void SetTrigger(bool isTrigger) = 0;
    /// Offset of the shape's centre from the object, in the object's frame.
    virtual Vec3 Center() const = 0;
    virtual void SetCenter(Vec3 center) = 0;
    /// World-space axis-aligned bounds of the shape.
    virtual Bounds WorldBounds() const = 0;
    /// The point of the shape nearest to `worldPoint`; the point itself when it lies inside.
    virtual Vec3 ClosestPoint(Vec3 worldPoint) const = 0;
    /// The rigid body that moves this collider: on its object or the nearest ancestor.
    virtual Handle<RigidBody> AttachedRigidBody() const = 0;
};

/// A box of `Size` (full extents, object frame) around the centre.
class BoxCollider : public Collider {
public:
    virtual Vec3 Size() const = 0;
    virtual void SetSize(Vec3 size) = 0;
};

class SphereCollider : public Collider {
public:
    virtual float Radius() const = 0;
    virtual void SetRadius(float radius) = 0;
};

/// An upright capsule (along the object's y axis): total `Height` including both caps.
class CapsuleCollider : public Collider {
public:
    virtual float Radius() const = 0;
    virtual void SetRadius(float radius) = 0;
    virtual float Height() const = 0;
    virtual void SetHeight(float height) = 0;
};

}  // namespace platform
