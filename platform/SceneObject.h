#pragma once
// A scene object: name, tag, layer, active flag, a transform in a parent hierarchy, and the
// components that give it behaviour. The scene owns objects; gameplay holds Handle<SceneObject>.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"

namespace platform {

class Component;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    virtual ~SceneObject() = default;

    virtual const std::string& Name() const = 0;
    virtual void SetName(std::string name) = 0;
    /// "Untagged" unless set.
    virtual const std::string& Tag() const = 0;
    virtual void SetTag(std::string tag) = 0;
    bool CompareTag(std::string_view tag) const { return Tag() == tag; }
    /// Layer index, 0 ("Default") unless set; see PhysicsWorld::LayerIndex.
    virtual int Layer() const = 0;
    virtual void SetLayer(int layer) = 0;

    /// The object's own flag.
    virtual bool ActiveSelf() const = 0;
    /// True when this object and every ancestor are active: only then do its components run.
    virtual bool ActiveInHierarchy() const = 0;
    /// Components of this object and its children get OnEnable / OnDisable as the flag changes.
    virtual void SetActive(bool active) = 0;
    /// Destroy was called; the object goes at the end of the frame, its handles with it.
    virtual bool IsDestroyed() const = 0;

    // Transform. World frame unless the name says local; rotations as quaternions.
    virtual Vec3 Position() const = 0;
    virtual void SetPosition(Vec3 worldPosition) = 0;
    virtual Quat Rotation() const = 0;
    virtual void SetRotation(Quat worldRotation) = 0;
    virtual Vec3 LocalPosition() const = 0;
    virtual void SetLocalPosition(Vec3 position) = 0;
    virtual Quat LocalRotation() const = 0;
    virtual void SetLocalRotation(Quat rotation) = 0;
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    /// A point in this object's frame, in the world frame.
    Vec3 TransformPoint(Vec3 local) const { return Position() + Rotation() * local; }
    Vec3 InverseTransformPoint(Vec3 world) const { return Rotation().Inverse() * (world - Position()); }

    virtual Handle<SceneObject> Parent() const = 0;
    /// Re-parents (absent = the scene root). With keepWorldPose the world pose stays the same.
    virtual void SetParent(Handle<SceneObject> parent, bool keepWorldPose = true) = 0;
    virtual std::vector<Handle<SceneObject>> Children() const = 0;
    /// The first child (not deeper) with this name, or absent.
    Handle<SceneObject> FindChild(std::string_view name) const;

    // Components.
    /// Attaches a new T: its OnCreate runs at once, OnEnable too when the object is active.
    /// Platform component types that the engine implements (colliders, rigid bodies) are made
    /// by the engine.
    template <class T>
    T& AddComponent();
    /// The first component of type T on this object, or absent.
    template <class T>
    Handle<T> GetComponent() const;
    template <class T>
    std::vector<Handle<T>> GetComponents() const;
    /// The first T on this object or its descendants, depth first; inactive ones only on request.
    template <class T>
    Handle<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Handle<T>> GetComponentsInChildren(bool includeInactive = false) const;
    /// The first T on this object or its ancestors.
    template <class T>
    Handle<T> GetComponentInParent() const;

    /// Live components in attach order (destroyed ones are left out).
    virtual std::vector<std::shared_ptr<Component>> ComponentList() const = 0;
    /// Every attached component in attach order, destroyed ones included, read in place: what
    /// the lookups above walk without copying the list. Valid until a component is added or
    /// removed, so no hook may run while it is walked.
    virtual const std::vector<std::shared_ptr<Component>>& AttachedComponents() const = 0;

protected:
    /// Attaches a component made by the caller and runs its creation hooks. When the object is
    /// destroyed the engine logs an error and keeps the component inert (destroyed: no hook, no
    /// lookup) as long as the object, so the reference AddComponent returns stays valid.
    virtual void Attach(std::shared_ptr<Component> component) = 0;
    /// Makes the engine's implementation of an abstract platform component type.
    virtual std::shared_ptr<Component> MakeEngineComponent(std::type_index type) = 0;
};

/// Gathers the components of type T on `object` and, with `recurse`, on its descendants.
template <class T>
void CollectComponents(const SceneObject& object, bool recurse, bool includeInactive,
                       std::vector<Handle<T>>& out, bool firstOnly);

}  // namespace platform

#include "platform/Component.h"

namespace platform {

template <class T>
T& SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from platform::Component");
    std::shared_ptr<T> made;
    if constexpr (std::is_abstract_v<T>) {
        made = std::dynamic_pointer_cast<T>(MakeEngineComponent(std::type_index(typeid(T))));
        if (!made) throw MissingObjectError(std::string("no engine implementation of ") + typeid(T).name());
    } else {
        made = std::make_shared<T>();
    }
    Attach(made);
    return *made;
}

namespace detail {
/// The component as a T, sharing its ownership; empty when it is destroyed or not a T.
template <class T>
std::shared_ptr<T> LiveAs(const std::shared_ptr<Component>& c) {
    if (ComponentHooks::Destroyed(*c)) return nullptr;
    T* typed = nullptr;
    if constexpr (std::is_final_v<T>) {
        // Nothing derives from a final class: a component is one exactly when its own class is
        // T, which the type's identity says without the general cast's walk through its bases.
        if (typeid(*c) == typeid(T)) typed = static_cast<T*>(c.get());
    } else {
        typed = dynamic_cast<T*>(c.get());
    }
    return typed ? std::shared_ptr<T>(c, typed) : nullptr;
}
}  // namespace detail

template <class T>
Handle<T> SceneObject::GetComponent() const {
    for (const auto& c : AttachedComponents())
        if (auto typed = detail::LiveAs<T>(c)) return Handle<T>(typed);
    return {};
}

template <class T>
std::vector<Handle<T>> SceneObject::GetComponents() const {
    std::vector<Handle<T>> out;
    for (const auto& c : AttachedComponents())
        if (auto typed = detail::LiveAs<T>(c)) out.emplace_back(typed);
    return out;
}

template <class T>
void CollectComponents(const SceneObject& object, bool recurse, bool includeInactive,
                       std::vector<Handle<T>>& out, bool firstOnly) {
    if (!includeInactive && !object.ActiveInHierarchy()) return;
    for (const auto& c : object.AttachedComponents()) {
        if (auto typed = detail::LiveAs<T>(c)) {
            out.emplace_back(typed);
            if (firstOnly) return;
        }
    }
    if (!recurse) return;
    for (const auto& child : object.Children()) {
        if (auto* p = child.Get()) {
            CollectComponents(*p, true, includeInactive, out, firstOnly);
            if (firstOnly && !out.empty()) return;
        }
    }
}

template <class T>
Handle<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<Handle<T>> found;
    CollectComponents(*this, true, includeInactive, found, true);
    return found.empty() ? Handle<T>() : found.front();
}

template <class T>
std::vector<Handle<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Handle<T>> found;
    CollectComponents(*this, true, includeInactive, found, false);
    return found;
}

template <class T>
Handle<T> SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->Parent().Get())
        if (auto h = o->GetComponent<T>()) return h;
    return {};
}

inline Handle<SceneObject> SceneObject::FindChild(std::string_view name) const {
    for (const auto& child : Children())
        if (auto* p = child.Get(); p && p->Name() == name) return child;
    return {};
}

}  // namespace platform
