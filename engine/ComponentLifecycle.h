#pragma once
// Drives components through their hooks: creation (deferred while a template or scene is being
// built, so that every component of it is in place before any OnCreate), enabling and disabling
// as flags and activation change, the start pass, and destruction. Every hook call is guarded:
// an exception is written to the log as one error line and ends only that call.
//
// Once Destroy is called on an object, its components get no hook at all (not even creation,
// enabling, routines or callbacks) until the end of the frame, where they get OnDisable (if they
// were running) and OnDestroy (if they were created).

#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/SceneNode.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace platform {
class Logger;
}

namespace engine {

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

    /// OnStart for every running component that has not started yet and was attached before the
    /// pass began; the others stay waiting for a later pass. A pass with nothing new to start (no
    /// component attached, turned running or destroyed since the last one) returns at once.
    void RunStartPass();
    /// The every-frame hooks, which most components (colliders, labels, sounds) leave as they
    /// are: a pass for one of them skips the components that do not override it.
    enum class FrameHook : std::uint8_t { Frame = 1, LateFrame = 2, PhysicsStep = 4, Any = 0xff };
    /// Calls `hook` on every running, started component present when the pass begins; with a
    /// `frameHook` other than Any, only on those whose class overrides it.
    template <class Hook>
    void ForEachRunning(std::string_view hookName, Hook&& hook, FrameHook frameHook = FrameHook::Any) {
        // Components are released only when the scene flushes what was destroyed, which happens
        // between passes and ends with Compact (which checks it). So a component that is alive
        // when visited stays alive through its hook, and is called without taking a reference.
        PassScope pass(passDepth_);
        // Any is every component, those without a frame hook included (the pause and focus hooks).
        // The others walk a list of their own, which holds only the components that have the hook.
        const std::vector<Entry>& entries = ListOf(frameHook);
        const std::size_t count = entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Eight peers' components do not fit the caches: the next ones, and the objects they
            // sit on, are asked for while this one's hook runs. A prefetch never faults, whatever
            // the address.
            if (i + 2 < count) {
                const Entry& ahead = entries[i + 2];
                const auto next = reinterpret_cast<std::uintptr_t>(ahead.raw);
                __builtin_prefetch(reinterpret_cast<const void*>(next));
                __builtin_prefetch(reinterpret_cast<const void*>(next - 16));  // its shared count, made with it
                // Its destroyed flag is the node's first field (SceneNode).
                __builtin_prefetch(reinterpret_cast<const char*>(ahead.node) + sizeof(platform::SceneObject));
            }
            const Entry& entry = entries[i];
            if (entry.weak.expired()) continue;
            platform::Component& component = *entry.raw;
            // IsRunning with the object read through the entry: started implies created, and a
            // component is told it runs only while it is neither destroyed nor on a destroyed object.
            if (!platform::ComponentHooks::Started(component) || !platform::ComponentHooks::RunningEnabled(component) ||
                entry.node->IsDestroyed())
                continue;
            Guard(component, hookName, [&] { hook(component); });
        }
    }
    /// Drops the registry's entries of components that are gone; does nothing unless a component
    /// was destroyed since the last call.
    void Compact();
    /// Created, enabled, on an active object, and not destroyed: the one test of every hook pass,
    /// contact and network callback. An object counts as gone from the moment Destroy is called
    /// on it, though it is removed only at the end of the frame.
    static bool IsRunning(platform::Component& component) {
        // Running is set only on a created component that is not destroyed, and cleared before
        // it is destroyed (Refresh, Destroy), so it stands for all three; every object of the
        // engine is one of its scene nodes, asked without a virtual call.
        assert(!platform::ComponentHooks::RunningEnabled(component) ||
               (platform::ComponentHooks::Created(component) && !platform::ComponentHooks::Destroyed(component)));
        return platform::ComponentHooks::RunningEnabled(component) &&
               !static_cast<const SceneNode&>(component.Object()).IsDestroyed();
    }
    std::size_t Count() const { return all_.size(); }
    /// Components waiting for a start pass, the only ones it looks at (destroyed ones leave at
    /// the next pass).
    std::size_t WaitingToStart() const { return awaitingStart_.size(); }
    /// Some component may start at the next pass: one was attached, turned running or was
    /// destroyed since the last pass looked.
    bool StartPassDue() const { return startPassDue_; }

private:
    void Create(platform::Component& component);
    void Refresh(platform::Component& component, bool stopRoutinesOnDisable);
    void ReportFailure(platform::Component& component, std::string_view hookName, const char* what);
    void ReportFailure(std::string_view where, const char* what);

    platform::Logger& log_;
    RoutineScheduler* routines_ = nullptr;
    struct PassScope {
        explicit PassScope(int& counter) : depth(counter) { ++depth; }
        ~PassScope() { --depth; }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;
        int& depth;
    };
    struct Entry {
        std::weak_ptr<platform::Component> weak;
        platform::Component* raw;  ///< used only while `weak` has not expired
        const SceneNode* node;     ///< its object (Object()), read only while `weak` has not expired
        std::uint8_t frameHooks;   ///< FrameHook bits of the hooks its class overrides
    };
    /// Every attached component in attach order, the order hooks run in.
    std::vector<Entry> all_;
    /// The entries of `all_` whose class overrides OnFrame, OnLateFrame, OnPhysicsStep, in order.
    std::vector<Entry> frame_, lateFrame_, physicsStep_;
    /// The list a pass of `frameHook` walks: one hook's list, or every component for Any.
    const std::vector<Entry>& ListOf(FrameHook frameHook) const {
        switch (frameHook) {
            case FrameHook::Frame: return frame_;
            case FrameHook::LateFrame: return lateFrame_;
            case FrameHook::PhysicsStep: return physicsStep_;
            case FrameHook::Any: break;
        }
        return all_;
    }
    std::vector<std::weak_ptr<platform::Component>> awaitingCreation_;
    /// Attached components that have not started, in attach order: a subsequence of `all_`.
    std::vector<std::weak_ptr<platform::Component>> awaitingStart_;
    bool destroyedSinceCompact_ = false;
    /// A waiting component can only start after it turns running (Refresh), and the list only
    /// shrinks by a start or a destruction; with none of these since the last pass, the pass would
    /// find the list as it left it. Most frames have none, and dozens of components (disabled
    /// buttons, hidden images) wait all match.
    bool startPassDue_ = false;
    int passDepth_ = 0;  ///< hook passes running (ForEachRunning)
    int buildDepth_ = 0;
};

}  // namespace engine
