#include "content/TemplateParts.h"

#include "platform/Engine.h"
#include "platform/NetworkView.h"
#include "platform/RigidBody.h"

namespace content {

std::shared_ptr<const platform::AudioClip> Clip(std::string name, float seconds) {
    return std::make_shared<const platform::AudioClip>(platform::AudioClip{std::move(name), seconds});
}

platform::Handle<platform::SceneObject> ChildOf(platform::SceneObject& parent, const char* name,
                                                platform::Vec3 localPosition) {
    platform::Handle<platform::SceneObject> child = platform::CurrentEngine().Scenes().CreateObject(name);
    child->SetParent(platform::Handle<platform::SceneObject>(&parent), false);
    child->SetLocalPosition(localPosition);
    return child;
}

platform::CapsuleCollider& CharacterBody(platform::SceneObject& root, const char* tag, const char* layer) {
    root.SetTag(tag);
    root.SetLayer(platform::CurrentEngine().Physics().LayerIndex(layer));
    root.AddComponent<platform::NetworkView>();
    auto& body = root.AddComponent<platform::RigidBody>();
    body.SetKinematic(true);
    body.SetFreezeRotation(true);
    auto& capsule = root.AddComponent<platform::CapsuleCollider>();
    capsule.SetHeight(kCharacterHeight);
    capsule.SetRadius(kCharacterRadius);
    capsule.SetCenter({0, kCharacterHeight / 2, 0});
    return capsule;
}

}  // namespace content
