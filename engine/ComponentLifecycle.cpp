#include "engine/ComponentLifecycle.h"

#include <algorithm>
#include <string>

#include "engine/RoutineScheduler.h"
#include "engine/SceneNode.h"
#include "platform/Logger.h"

namespace engine {

using platform::Component;
using platform::ComponentHooks;

bool ComponentLifecycle::IsRunning(Component& c) {
    return ComponentHooks::Created(c) && !ComponentHooks::Destroyed(c) && ComponentHooks::RunningEnabled(c);
}

void ComponentLifecycle::ReportFailure(Component& c, std::string_view hookName, const char* what) {
    ReportFailure(std::string(hookName) + " on " + c.Object().Name(), what);
}

void ComponentLifecycle::ReportFailure(std::string_view where, const char* what) {
    log_.Error(std::string(where) + ": " + what);
}

void ComponentLifecycle::Attached(const std::shared_ptr<Component>& component) {
    all_.push_back(component);
    if (buildDepth_ > 0) {
        awaitingCreation_.push_back(component);
        return;
    }
    Create(*component);
}

void ComponentLifecycle::EndBuild() {
    if (--buildDepth_ > 0) return;
    // Creation hooks may build further objects; those are created in the same sweep.
    for (std::size_t i = 0; i < awaitingCreation_.size(); ++i) {
        if (auto c = awaitingCreation_[i].lock()) Create(*c);
    }
    awaitingCreation_.clear();
}

void ComponentLifecycle::Create(Component& c) {
    if (ComponentHooks::Created(c) || ComponentHooks::Destroyed(c)) return;
    ComponentHooks::Created(c) = true;
    Guard(c, "OnCreate", [&] { ComponentHooks::Create(c); });
    Refresh(c, false);
}

void ComponentLifecycle::Refresh(Component& c, bool stopRoutinesOnDisable) {
    if (!ComponentHooks::Created(c) || ComponentHooks::Destroyed(c)) return;
    const bool shouldRun = c.Enabled() && c.Object().ActiveInHierarchy();
    bool& running = ComponentHooks::RunningEnabled(c);
    if (shouldRun == running) return;
    running = shouldRun;
    if (shouldRun) {
        Guard(c, "OnEnable", [&] { ComponentHooks::Enable(c); });
    } else {
        // Routines end with their object's activation, not with their component's flag.
        if (stopRoutinesOnDisable && routines_) routines_->StopAll(c);
        Guard(c, "OnDisable", [&] { ComponentHooks::Disable(c); });
    }
}

void ComponentLifecycle::RefreshTree(SceneNode& node) {
    // Copy: hooks may add or remove components and children.
    auto components = node.Components();
    for (const auto& c : components) Refresh(*c, !node.ActiveInHierarchy());
    auto children = node.ChildNodes();
    for (SceneNode* child : children) RefreshTree(*child);
}

void ComponentLifecycle::SetEnabled(Component& c, bool enabled) {
    if (c.Enabled() == enabled) return;
    ComponentHooks::EnabledFlag(c) = enabled;
    Refresh(c, false);
}

void ComponentLifecycle::Destroy(Component& c) {
    if (ComponentHooks::Destroyed(c)) return;
    if (routines_) routines_->StopAll(c);
    if (ComponentHooks::Created(c)) {
        if (ComponentHooks::RunningEnabled(c)) {
            ComponentHooks::RunningEnabled(c) = false;
            Guard(c, "OnDisable", [&] { ComponentHooks::Disable(c); });
        }
        Guard(c, "OnDestroy", [&] { ComponentHooks::Destroy(c); });
    }
    ComponentHooks::Destroyed(c) = true;
}

void ComponentLifecycle::RunStartPass() {
    const std::size_t count = all_.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto c = all_[i].lock();
        if (!c || !IsRunning(*c) || ComponentHooks::Started(*c)) continue;
        ComponentHooks::Started(*c) = true;
        Guard(*c, "OnStart", [&] { ComponentHooks::Start(*c); });
    }
}

void ComponentLifecycle::Compact() {
    std::erase_if(all_, [](const std::weak_ptr<Component>& w) {
        auto c = w.lock();
        return !c || ComponentHooks::Destroyed(*c);
    });
}

}  // namespace engine
