/*
 * Stores the builders by template name and by scene index, and finds them again. Scenes are kept
 * sorted with one entry for each index, while scene names may repeat.
 */
#include "engine/Catalog.h"

#include <algorithm>

namespace engine {

void Catalog::AddScene(int index, std::string name, SceneBuilder build) {
    // Adding an index again replaces its scene: with 0, 1 and 2 stored, a new 1 drops the old one,
    // is appended and sorted back between 0 and 2. Pointers from FindScene do not outlive this.
    std::erase_if(scenes_, [&](const SceneEntry& s) { return s.index == index; });
    scenes_.push_back({index, std::move(name), std::move(build)});
    std::sort(scenes_.begin(), scenes_.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
}

const TemplateBuilder* Catalog::FindTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

const Catalog::SceneEntry* Catalog::FindScene(int index) const {
    for (const auto& s : scenes_)
        if (s.index == index) return &s;
    return nullptr;
}

const Catalog::SceneEntry* Catalog::FindScene(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}

std::vector<std::string> Catalog::TemplateNames() const {
    std::vector<std::string> names;
    for (const auto& [name, build] : templates_) names.push_back(name);
    return names;
}

}  // namespace engine
