#pragma once
// The engine's scene object: the transform hierarchy and the component list.
//
// The world pose is cached: a change of a node's local pose, or of its place in the hierarchy,
// marks it and every descendant stale, and the next read recomputes it from the parent's. A
// stale node's descendants are always stale too, so marking stops at the first node already
// stale, and reading a node brings its ancestors up to date first. The scene counts every node
// that turns stale (Scene::TransformChanges), so a reader of many nodes can tell at once that
// none of them moved.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SceneObject.h"

namespace engine {

class Engine;

class SceneNode final : public platform::SceneObject {
public:
    SceneNode(Engine& engine, std::string name, std::uint64_t id);

    const std::string& Name() const override { return name_; }
    void SetName(std::string name) override { name_ = std::move(name); }
    const std::string& Tag() const override { return tag_; }
    void SetTag(std::string tag) override;
    int Layer() const override { return layer_; }
    void SetLayer(int layer) override { layer_ = layer; }
    bool ActiveSelf() const override { return active_; }
    bool ActiveInHierarchy() const override;
    void SetActive(bool active) override;
    bool IsDestroyed() const override { return destroyed_; }

    platform::Vec3 Position() const override { return World().position; }
    void SetPosition(platform::Vec3 worldPosition) override;
    platform::Quat Rotation() const override { return World().rotation; }
    /// Name plates and arrived copies hand in the same world rotation frame after frame, which
    /// becomes the same local one while the parent has not turned: the last call's inputs are
    /// kept, and a repeat of them skips the normalisations.
    void SetRotation(platform::Quat worldRotation) override;
    platform::Vec3 LocalPosition() const override { return localPosition_; }
    void SetLocalPosition(platform::Vec3 position) override;
    platform::Quat LocalRotation() const override { return localRotation_; }
    void SetLocalRotation(platform::Quat rotation) override;

    platform::Handle<platform::SceneObject> Parent() const override;
    void SetParent(platform::Handle<platform::SceneObject> parent, bool keepWorldPose) override;
    std::vector<platform::Handle<platform::SceneObject>> Children() const override;
    std::vector<std::shared_ptr<platform::Component>> ComponentList() const override;
    const std::vector<std::shared_ptr<platform::Component>>& AttachedComponents() const override {
        return components_;
    }

    // Engine side.
    std::uint64_t Id() const { return id_; }
    SceneNode* ParentNode() const { return parent_; }
    const std::vector<SceneNode*>& ChildNodes() const { return children_; }
    std::vector<std::shared_ptr<platform::Component>>& Components() { return components_; }
    void MarkDestroyed() { destroyed_ = true; }
    /// Changes whenever the world pose may have changed: the node's own local pose, any
    /// ancestor's, or the chain of ancestors itself. Equal numbers from two reads mean the same
    /// world pose and the same ancestors in between.
    std::uint64_t TransformVersion() const {
        if (worldStale_) World();  // a fresh pose is what makes the next change reach this node
        return transformVersion_;
    }
    /// From now on the scene lists this node's id whenever it turns stale (Scene::TakeMoved),
    /// so a reader of a few nodes among many finds the moved ones without reading them all.
    void Watch() { watched_ = true; }
    bool Watched() const { return watched_; }
    /// Detaches from the parent; called as the node is removed from the scene.
    void Unlink();
    bool keepAcrossLoads = false;
    /// The template it was built from, "" when built by hand; Clone rebuilds from it.
    std::string templateName;

protected:
    void Attach(std::shared_ptr<platform::Component> component) override;
    std::shared_ptr<platform::Component> MakeEngineComponent(std::type_index type) override;

private:
    struct WorldPose {
        platform::Vec3 position;
        platform::Quat rotation;
    };
    /// The cached world pose, recomputed first when stale.
    const WorldPose& World() const {
        if (!worldStale_) return world_;
        return RefreshWorld();
    }
    const WorldPose& RefreshWorld() const;
    /// The world pose of this node and all below it may have changed.
    void TransformChanged() {
        if (worldStale_) return;  // so is everything below it
        MarkStale();
    }
    void MarkStale();

    // First, so that a pass over components finds the flag it asks for where it prefetched
    // (ComponentLifecycle::ForEachRunning).
    bool destroyed_ = false;
    bool active_ = true;
    mutable bool worldStale_ = true;
    bool watched_ = false;
    /// The last SetRotation's inputs, which together decide its local rotation: the world
    /// rotation handed in and, for a child, its parent's world rotation then. The local rotation
    /// still holds what they gave while `rotationInputsHeld_`; writing it another way clears it.
    bool rotationInputsHeld_ = false;
    bool rotationInputsParented_ = false;
    platform::Quat rotationInputWorld_;
    platform::Quat rotationInputParent_;
    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    std::uint64_t id_;
    platform::Vec3 localPosition_;
    platform::Quat localRotation_;
    SceneNode* parent_ = nullptr;
    std::vector<SceneNode*> children_;
    std::vector<std::shared_ptr<platform::Component>> components_;
    /// Components added after the node was destroyed, kept inert for their callers' references.
    std::vector<std::shared_ptr<platform::Component>> refused_;
    mutable WorldPose world_;
    std::uint64_t transformVersion_ = 1;
};

}  // namespace engine
