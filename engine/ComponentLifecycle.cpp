#include "engine/ComponentLifecycle.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/HookOverrides.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneNode.h"
#include "platform/Engine.h"
#include "platform/Logger.h"

namespace engine {

using platform::Component;
using platform::ComponentHooks;

namespace {

/// Names the every-frame hooks from outside the component (they are protected).
struct HookProbe : Component {
    using Hook = void (Component::*)();
    static constexpr Hook kFrame = &HookProbe::OnFrame;
    static constexpr Hook kLateFrame = &HookProbe::OnLateFrame;
    static constexpr Hook kPhysicsStep = &HookProbe::OnPhysicsStep;
};

/// Which of the every-frame hooks the component's class overrides.
std::uint8_t OverriddenFrameHooks(Component& c) {
    using FrameHook = ComponentLifecycle::FrameHook;
    std::uint8_t bits = 0;
    if (OverridesHook<HookProbe>(c, HookProbe::kFrame)) bits |= static_cast<std::uint8_t>(FrameHook::Frame);
    if (OverridesHook<HookProbe>(c, HookProbe::kLateFrame)) bits |= static_cast<std::uint8_t>(FrameHook::LateFrame);
    if (OverridesHook<HookProbe>(c, HookProbe::kPhysicsStep)) bits |= static_cast<std::uint8_t>(FrameHook::PhysicsStep);
    return bits;
}

}  // namespace

void ComponentLifecycle::ReportFailure(Component& c, std::string_view hookName, const char* what) {
    ReportFailure(std::string(hookName) + " on " + c.Object().Name(), what);
}

void ComponentLifecycle::ReportFailure(std::string_view where, const char* what) {
    log_.Error(std::string(where) + ": " + what);
}

void ComponentLifecycle::Attached(const std::shared_ptr<Component>& component) {
    const Entry entry{component, component.get(), &static_cast<const SceneNode&>(component->Object()),
                      OverriddenFrameHooks(*component)};
    all_.push_back(entry);
    if (entry.frameHooks & static_cast<std::uint8_t>(FrameHook::Frame)) frame_.push_back(entry);
    if (entry.frameHooks & static_cast<std::uint8_t>(FrameHook::LateFrame)) lateFrame_.push_back(entry);
    if (entry.frameHooks & static_cast<std::uint8_t>(FrameHook::PhysicsStep)) physicsStep_.push_back(entry);
    awaitingStart_.push_back(component);
    startPassDue_ = true;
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
    // An object destroyed while it was being built (a duplicate removing itself) creates nothing
    // more: the rest of its components never come to life.
    if (ComponentHooks::Created(c) || ComponentHooks::Destroyed(c) || c.Object().IsDestroyed()) return;
    ComponentHooks::Created(c) = true;
    // Components may be attached from outside any frame (a scene built by hand, a tool); their
    // creation hooks still reach their own peer's statics.
    platform::CurrentEngineScope current(c.GetEngine());
    Guard(c, "OnCreate", [&] { ComponentHooks::Create(c); });
    Refresh(c, false);
}

void ComponentLifecycle::Refresh(Component& c, bool stopRoutinesOnDisable) {
    // Once its object is destroyed a component is told nothing until the end of the frame, where
    // Destroy disables it if it was running.
    if (!ComponentHooks::Created(c) || ComponentHooks::Destroyed(c) || c.Object().IsDestroyed()) return;
    const bool shouldRun = c.Enabled() && c.Object().ActiveInHierarchy();
    bool& running = ComponentHooks::RunningEnabled(c);
    if (shouldRun == running) return;
    running = shouldRun;
    platform::CurrentEngineScope current(c.GetEngine());
    if (shouldRun) {
        if (!ComponentHooks::Started(c)) startPassDue_ = true;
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
    destroyedSinceCompact_ = true;
    if (!ComponentHooks::Started(c)) startPassDue_ = true;  // it leaves the waiting list
}

void ComponentLifecycle::RunStartPass() {
    if (!startPassDue_) return;
    // Cleared first: what the pass's own hooks attach or enable makes the next pass due.
    startPassDue_ = false;
    // Components attached during the pass (by an OnStart) are appended past `count` and wait for
    // the next pass. Entries that stay (not running yet) are packed down in place as we go.
    const std::size_t count = awaitingStart_.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto c = awaitingStart_[i].lock();
        if (!c || ComponentHooks::Destroyed(*c) || ComponentHooks::Started(*c)) continue;
        if (!IsRunning(*c)) {
            if (kept != i) awaitingStart_[kept] = std::move(awaitingStart_[i]);
            ++kept;
            continue;
        }
        ComponentHooks::Started(*c) = true;
        Guard(*c, "OnStart", [&] { ComponentHooks::Start(*c); });
    }
    awaitingStart_.erase(awaitingStart_.begin() + static_cast<std::ptrdiff_t>(kept),
                         awaitingStart_.begin() + static_cast<std::ptrdiff_t>(count));
}

void ComponentLifecycle::Compact() {
    assert(passDepth_ == 0 && "the scene flushed destroyed components during a hook pass");
    // Entries go only through Destroy (the scene releases a component after destroying it), so
    // with nothing destroyed there is nothing to drop.
    if (!destroyedSinceCompact_) return;
    destroyedSinceCompact_ = false;
    const auto gone = [](const Entry& e) { return e.weak.expired() || ComponentHooks::Destroyed(*e.raw); };
    for (auto* list : {&all_, &frame_, &lateFrame_, &physicsStep_}) std::erase_if(*list, gone);
}

}  // namespace engine
