/*
 * Keeps one object's place in the tree, its pose, tag, active flag and components. The local pose
 * is what is stored; the world pose is worked out from the parent's when needed and cached until a
 * change marks it stale, which passes down to the children. Setters compare bits first, so that
 * writing the same value again disturbs nothing. Changes of tag and pose are reported to the
 * scene, and changes of activity, parent or components to the lifecycle.
 */
#include "engine/SceneNode.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/Engine.h"

namespace engine {

using platform::Handle;
using platform::Quat;
using platform::Vec3;

namespace {
/// Bit for bit: a value that compares equal but differs (0 and -0) still counts as a change.
template <class T>
bool SameBits(const T& a, const T& b) {
    // NaN also equals itself here, so writing the same NaN each frame is no change. T must have no
    // padding bytes, as their content would be compared too.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

SceneNode::SceneNode(Engine& engine, std::string name, std::uint64_t id)
    : engine_(engine), name_(std::move(name)), id_(id) {}

void SceneNode::SetTag(std::string tag) {
    if (tag == tag_) return;
    // The new tag has to be in place before the call, because NoteTagChange files the node under
    // its current one.
    const std::string from = std::exchange(tag_, std::move(tag));
    engine_.Scenes().NoteTagChange(*this, from);
}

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

const SceneNode::WorldPose& SceneNode::RefreshWorld() const {
    if (!parent_) {
        world_ = {localPosition_, localRotation_};
    } else {
        const WorldPose& up = parent_->World();
        // With the parent at (10, 0, 0), turned 180 degrees about y, a local (2, 0, 0) ends at (8,
        // 0, 0). Normalizing keeps rounding errors from building up along deep chains.
        world_ = {up.position + up.rotation * localPosition_, (up.rotation * localRotation_).Normalized()};
    }
    worldStale_ = false;
    return world_;
}

void SceneNode::MarkStale() {
    worldStale_ = true;
    ++transformVersion_;
    engine_.Scenes().NoteTransformChange(*this);
    for (SceneNode* child : children_) child->TransformChanged();
}

void SceneNode::SetLocalPosition(Vec3 position) {
    if (SameBits(position, localPosition_)) return;
    localPosition_ = position;
    TransformChanged();
}

void SceneNode::SetLocalRotation(Quat rotation) {
    rotation = rotation.Normalized();
    if (SameBits(rotation, localRotation_)) return;
    localRotation_ = rotation;
    // The local rotation no longer comes from the inputs SetRotation remembers, so its shortcut
    // must not be taken.
    rotationInputsHeld_ = false;
    TransformChanged();
}

void SceneNode::SetPosition(Vec3 worldPosition) {
    if (!parent_) {
        SetLocalPosition(worldPosition);
        return;
    }
    const WorldPose& up = parent_->World();
    // The reverse of RefreshWorld: with the same parent at (10, 0, 0), a world (12, 0, 0) is 2
    // away along x and turns back into a local (-2, 0, 0).
    SetLocalPosition(up.rotation.Inverse() * (worldPosition - up.position));
}

// Remembers the raw rotation asked for and the parent's rotation, and returns early when both come
// again, sparing the inverse and the normalizing. The parent's rotation is compared by value, so
// the shortcut stays right after a move to another parent.
void SceneNode::SetRotation(Quat worldRotation) {
    const Quat* parentRotation = parent_ ? &parent_->World().rotation : nullptr;
    // The local rotation is a function of these inputs alone, and still holds what they gave.
    if (rotationInputsHeld_ && SameBits(worldRotation, rotationInputWorld_) &&
        rotationInputsParented_ == (parentRotation != nullptr) &&
        (!parentRotation || SameBits(*parentRotation, rotationInputParent_)))
        return;
    rotationInputWorld_ = worldRotation;
    rotationInputsParented_ = parentRotation != nullptr;
    if (parentRotation) rotationInputParent_ = *parentRotation;
    // Set even if the result below equals the present local rotation, since that rotation is then
    // what these inputs give.
    rotationInputsHeld_ = true;
    worldRotation = worldRotation.Normalized();
    const Quat local = parentRotation ? (parentRotation->Inverse() * worldRotation).Normalized() : worldRotation;
    if (SameBits(local, localRotation_)) return;
    localRotation_ = local;
    TransformChanged();
}

Handle<platform::SceneObject> SceneNode::Parent() const {
    return parent_ ? Handle<platform::SceneObject>(static_cast<platform::SceneObject*>(parent_)) : Handle<platform::SceneObject>();
}

void SceneNode::SetParent(Handle<platform::SceneObject> parent, bool keepWorldPose) {
    // An empty handle gives null here, which makes the node a root.
    auto* newParent = dynamic_cast<SceneNode*>(parent.Get());
    if (newParent == parent_) return;
    // Walks up from the new parent. In a chain A, B, C, putting A under C meets A again after C
    // and B; the loop this would make would never let walks to the root end.
    for (SceneNode* n = newParent; n; n = n->parent_) {
        if (n == this) {
            engine_.Log().Error("cannot make " + name_ + " a child of its own descendant");
            return;
        }
    }
    // Read before the links change, as both depend on the old parent.
    const Vec3 worldPosition = Position();
    const Quat worldRotation = Rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    // Needed even if the pose is restored below: the setters stay silent when the local values
    // come out the same, though the parent is another.
    TransformChanged();
    if (keepWorldPose) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
    }
    // A new parent may be inactive where the old one was active, or the reverse.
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
    // Destroyed components stay in the list until the flush, so they are filtered out here.
    for (const auto& c : components_)
        if (!platform::ComponentHooks::Destroyed(*c)) out.push_back(c);
    return out;
}

void SceneNode::Unlink() {
    if (parent_) std::erase(parent_->children_, this);
    parent_ = nullptr;
    TransformChanged();
    // Children become roots and keep their local pose, which from now on is their world pose.
    // Cutting both directions leaves no plain pointer to this node in its former relatives.
    for (SceneNode* c : children_) {
        c->parent_ = nullptr;
        c->TransformChanged();
    }
    children_.clear();
}

void SceneNode::Attach(std::shared_ptr<platform::Component> component) {
    if (destroyed_) {
        engine_.Log().Error("cannot add a component to " + name_ + ": the object is destroyed");
        // AddComponent hands the caller a reference to it: it stays with the object, bound and
        // marked destroyed, so that no hook runs and no lookup finds it, until the object goes.
        platform::ComponentHooks::Bind(*component, *this, engine_);
        platform::ComponentHooks::Destroyed(*component) = true;
        // Staying out of components_ also means that list does not grow while RemoveNow walks it
        // and runs hooks.
        refused_.push_back(std::move(component));
        return;
    }
    platform::ComponentHooks::Bind(*component, *this, engine_);
    // Added at the end, which the camera remembered by Scene::FirstCamera relies on, and bound and
    // listed before the lifecycle hears of it.
    components_.push_back(component);
    engine_.Lifecycle().Attached(component);
}

std::shared_ptr<platform::Component> SceneNode::MakeEngineComponent(std::type_index type) {
    return engine_.MakeComponent(type);
}

}  // namespace engine
