#include "engine/SceneNode.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

using platform::Handle;
using platform::Quat;
using platform::Vec3;

SceneNode::SceneNode(Engine& engine, std::string name, std::uint64_t id)
    : engine_(engine), name_(std::move(name)), id_(id) {}

bool SceneNode::ActiveInHierarchy() const {
    for (const SceneNode* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

void SceneNode::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    engine_.Lifecycle().RefreshTree(*this);
}

Vec3 SceneNode::Position() const {
    if (!parent_) return localPosition_;
    return parent_->Position() + parent_->Rotation() * localPosition_;
}

void SceneNode::SetPosition(Vec3 worldPosition) {
    if (!parent_) {
        localPosition_ = worldPosition;
        return;
    }
    localPosition_ = parent_->Rotation().Inverse() * (worldPosition - parent_->Position());
}

Quat SceneNode::Rotation() const {
    if (!parent_) return localRotation_;
    return (parent_->Rotation() * localRotation_).Normalized();
}

void SceneNode::SetRotation(Quat worldRotation) {
    worldRotation = worldRotation.Normalized();
    localRotation_ = parent_ ? (parent_->Rotation().Inverse() * worldRotation).Normalized() : worldRotation;
}

Handle<platform::SceneObject> SceneNode::Parent() const {
    return parent_ ? Handle<platform::SceneObject>(static_cast<platform::SceneObject*>(parent_)) : Handle<platform::SceneObject>();
}

void SceneNode::SetParent(Handle<platform::SceneObject> parent, bool keepWorldPose) {
    auto* newParent = dynamic_cast<SceneNode*>(parent.Get());
    if (newParent == parent_) return;
    for (SceneNode* n = newParent; n; n = n->parent_) {
        if (n == this) {
            engine_.Log().Error("cannot make " + name_ + " a child of its own descendant");
            return;
        }
    }
    const Vec3 worldPosition = Position();
    const Quat worldRotation = Rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorldPose) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
    }
    engine_.Lifecycle().RefreshTree(*this);
}

std::vector<Handle<platform::SceneObject>> SceneNode::Children() const {
    std::vector<Handle<platform::SceneObject>> out;
    out.reserve(children_.size());
    for (SceneNode* c : children_) out.emplace_back(static_cast<platform::SceneObject*>(c));
    return out;
}

std::vector<std::shared_ptr<platform::Component>> SceneNode::ComponentList() const {
    std::vector<std::shared_ptr<platform::Component>> out;
    out.reserve(components_.size());
    for (const auto& c : components_)
        if (!platform::ComponentHooks::Destroyed(*c)) out.push_back(c);
    return out;
}

void SceneNode::Unlink() {
    if (parent_) std::erase(parent_->children_, this);
    parent_ = nullptr;
    for (SceneNode* c : children_) c->parent_ = nullptr;
    children_.clear();
}

void SceneNode::Attach(std::shared_ptr<platform::Component> component) {
    if (destroyed_) {
        engine_.Log().Error("cannot add a component to " + name_ + ": the object is destroyed");
        return;
    }
    platform::ComponentHooks::Bind(*component, *this, engine_);
    components_.push_back(component);
    engine_.Lifecycle().Attached(component);
}

std::shared_ptr<platform::Component> SceneNode::MakeEngineComponent(std::type_index type) {
    return engine_.MakeComponent(type);
}

}  // namespace engine
