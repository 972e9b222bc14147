#pragma once
// Small builders the scene assemblies share: a named child object and a text label under a parent.

#include <string>

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"

namespace content {

/// A new object named `name` under `parent` (absent: the scene root), at the parent's pose.
inline platform::Handle<platform::SceneObject> Child(platform::Engine& engine,
                                                     const platform::Handle<platform::SceneObject>& parent,
                                                     std::string name) {
    auto object = engine.Scenes().CreateObject(std::move(name));
    object->SetParent(parent, false);
    return object;
}

/// A child carrying a text label that shows `text`.
inline platform::Handle<platform::TextLabel> Label(platform::Engine& engine,
                                                   const platform::Handle<platform::SceneObject>& parent,
                                                   std::string name, std::string text = "") {
    auto& label = Child(engine, parent, std::move(name))->AddComponent<platform::TextLabel>();
    label.SetText(std::move(text));
    return platform::Handle<platform::TextLabel>(&label);
}

}  // namespace content
