#pragma once
// The engine's scene object: the transform hierarchy and the component list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SceneObject.h"

namespace engine {

class Engine;

class SceneNode : public platform::SceneObject {
public:
    SceneNode(Engine& engine, std::string name, std::uint64_t id);

    const std::string& Name() const override { return name_; }
    void SetName(std::string name) override { name_ = std::move(name); }
    const std::string& Tag() const override { return tag_; }
    void SetTag(std::string tag) override { tag_ = std::move(tag); }
    int Layer() const override { return layer_; }
    void SetLayer(int layer) override { layer_ = layer; }
    bool ActiveSelf() const override { return active_; }
    bool ActiveInHierarchy() const override;
    void SetActive(bool active) override;
    bool IsDestroyed() const override { return destroyed_; }

    platform::Vec3 Position() const override;
    void SetPosition(platform::Vec3 worldPosition) override;
    platform::Quat Rotation() const override;
    void SetRotation(platform::Quat worldRotation) override;
    platform::Vec3 LocalPosition() const override { return localPosition_; }
    void SetLocalPosition(platform::Vec3 position) override { localPosition_ = position; }
    platform::Quat LocalRotation() const override { return localRotation_; }
    void SetLocalRotation(platform::Quat rotation) override { localRotation_ = rotation.Normalized(); }

    platform::Handle<platform::SceneObject> Parent() const override;
    void SetParent(platform::Handle<platform::SceneObject> parent, bool keepWorldPose) override;
    std::vector<platform::Handle<platform::SceneObject>> Children() const override;
    std::vector<std::shared_ptr<platform::Component>> ComponentList() const override;

    // Engine side.
    std::uint64_t Id() const { return id_; }
    SceneNode* ParentNode() const { return parent_; }
    const std::vector<SceneNode*>& ChildNodes() const { return children_; }
    std::vector<std::shared_ptr<platform::Component>>& Components() { return components_; }
    void MarkDestroyed() { destroyed_ = true; }
    /// Detaches from the parent; called as the node is removed from the scene.
    void Unlink();
    bool keepAcrossLoads = false;
    /// The template it was built from, "" when built by hand; Clone rebuilds from it.
    std::string templateName;

protected:
    void Attach(std::shared_ptr<platform::Component> component) override;
    std::shared_ptr<platform::Component> MakeEngineComponent(std::type_index type) override;

private:
    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool destroyed_ = false;
    std::uint64_t id_;
    platform::Vec3 localPosition_;
    platform::Quat localRotation_;
    SceneNode* parent_ = nullptr;
    std::vector<SceneNode*> children_;
    std::vector<std::shared_ptr<platform::Component>> components_;
};

}  // namespace engine
