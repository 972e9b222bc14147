#pragma once
// Drives components through their hooks: creation (deferred while a template or scene is being
// built, so that every component of it is in place before any OnCreate), enabling and disabling
// as flags and activation change, the start pass, and destruction. Every hook call is guarded:
// an exception is written to the log as one error line and ends only that call.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/Component.h"

namespace platform {
class Logger;
}

namespace engine {

class SceneNode;
class RoutineScheduler;

class ComponentLifecycle {
public:
    explicit ComponentLifecycle(platform::Logger& log) : log_(log) {}
    void SetRoutines(RoutineScheduler* routines) { routines_ = routines; }

    /// Calls `hook` on `component`, logging what it throws.
    template <class Hook>
    void Guard(platform::Component& component, std::string_view hookName, Hook&& hook) {
        try {
            hook();
        } catch (const std::exception& e) {
            ReportFailure(component, hookName, e.what());
        }
    }

    /// Calls `work` (a build step that is not a component's hook), logging what it throws
    /// under `what`.
    template <class Work>
    void GuardCall(std::string_view what, Work&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            ReportFailure(what, e.what());
        }
    }

    /// A component was attached: registered, and created at once unless a build is running.
    void Attached(const std::shared_ptr<platform::Component>& component);
    /// While builds run, creation hooks wait; the outermost EndBuild runs them in attach order.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    /// Runs OnEnable or OnDisable where the effective state of the node's (and its
    /// descendants') components no longer matches what they were last told.
    void RefreshTree(SceneNode& node);
    void SetEnabled(platform::Component& component, bool enabled);
    /// OnDisable (if enabled) and OnDestroy; the component gets no further hooks.
    void Destroy(platform::Component& component);

    /// OnStart for every running component that has not started yet.
    void RunStartPass();
    /// Calls `hook` on every running, started component present when the pass begins.
    template <class Hook>
    void ForEachRunning(std::string_view hookName, Hook&& hook) {
        const std::size_t count = all_.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto component = all_[i].lock();
            if (!component || !IsRunning(*component) || !platform::ComponentHooks::Started(*component)) continue;
            Guard(*component, hookName, [&] { hook(*component); });
        }
    }
    /// Drops the registry's entries of components that are gone.
    void Compact();
    static bool IsRunning(platform::Component& component);
    std::size_t Count() const { return all_.size(); }

private:
    void Create(platform::Component& component);
    void Refresh(platform::Component& component, bool stopRoutinesOnDisable);
    void ReportFailure(platform::Component& component, std::string_view hookName, const char* what);
    void ReportFailure(std::string_view where, const char* what);

    platform::Logger& log_;
    RoutineScheduler* routines_ = nullptr;
    std::vector<std::weak_ptr<platform::Component>> all_;
    std::vector<std::weak_ptr<platform::Component>> awaitingCreation_;
    int buildDepth_ = 0;
};

}  // namespace engine
