#pragma once
// What a game gives the engine to build from: object templates by name and numbered, named
// scenes. One catalog serves any number of engines (peers); it is not changed while they run.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace engine {

/// Adds components and children to a fresh object; their OnCreate runs once it returns. The
/// object's engine is current while it runs.
using TemplateBuilder = std::function<void(platform::SceneObject& root)>;
/// Creates a scene's objects in the engine it is handed; OnCreate runs once it returns.
using SceneBuilder = std::function<void(platform::Engine& engine)>;

class Catalog {
public:
    struct SceneEntry {
        int index;
        std::string name;
        SceneBuilder build;
    };

    void AddTemplate(std::string name, TemplateBuilder build) { templates_[std::move(name)] = std::move(build); }
    void AddScene(int index, std::string name, SceneBuilder build);

    const TemplateBuilder* FindTemplate(std::string_view name) const;
    const SceneEntry* FindScene(int index) const;
    const SceneEntry* FindScene(std::string_view name) const;
    int SceneCount() const { return static_cast<int>(scenes_.size()); }
    std::vector<std::string> TemplateNames() const;

private:
    std::map<std::string, TemplateBuilder, std::less<>> templates_;
    std::vector<SceneEntry> scenes_;
};

}  // namespace engine
