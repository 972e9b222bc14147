#pragma once
// The base of every behaviour. A component lives on one scene object and is driven by the engine
// through the hooks below, in the frame order the engine documents:
//
//   created → enabled → before the first frame → every frame / after every frame / every physics
//   step, trigger and collision contacts → disabled → destroyed
//
// OnCreate runs when the component is attached, OnEnable right after it when the object is
// active; OnStart runs once before the component's first OnFrame. Only components that are
// enabled and whose object is active in the hierarchy get frame, physics and contact hooks.

#include <functional>
#include <memory>
#include <string>

#include "platform/AnimationEvent.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

namespace platform {

class Engine;
class SceneObject;
class Collider;
struct Collision;
class GameClock;
class PhysicsWorld;
class InputDevice;
class SceneDirectory;
class Logger;
class StoredSettings;
class RandomSource;
class AppShell;
class NetworkService;

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// The scene object this component is attached to.
    SceneObject& Object() const { return *owner_; }
    Handle<SceneObject> ObjectHandle() const;
    /// The engine of the peer this component runs on.
    Engine& GetEngine() const { return *engine_; }

    bool Enabled() const { return enabled_; }
    /// OnEnable / OnDisable run when the effective state changes.
    void SetEnabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Runs the routine up to its first co_await and keeps it going in later frames.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops a routine of this component; an empty or finished handle is ignored.
    void StopRoutine(const RoutineHandle& routine);
    void StopAllRoutines();
    /// Calls `action` once `seconds` of game time from now (a routine of this component).
    RoutineHandle Invoke(std::function<void()> action, double seconds);

    // The peer's services, shortcuts through GetEngine().
    GameClock& Clock() const;
    PhysicsWorld& Physics() const;
    InputDevice& Input() const;
    SceneDirectory& Scenes() const;
    Logger& Log() const;
    StoredSettings& Settings() const;
    RandomSource& Random() const;
    AppShell& App() const;
    NetworkService& Network() const;

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// An animation clip playing on this object reached one of its events.
    virtual void OnAnimationEvent(AnimationEvent /*event*/) {}
    /// The app went to the background (`paused`) or came back. A device may stop running frames
    /// right after this hook, so what must reach others goes out from it (SendOutgoingNow).
    virtual void OnApplicationPause(bool /*paused*/) {}
    /// The app gained (`focused`) or lost the focus.
    virtual void OnApplicationFocus(bool /*focused*/) {}

private:
    friend struct ComponentHooks;
    SceneObject* owner_ = nullptr;
    Engine* engine_ = nullptr;
    bool enabled_ = true;
    // Lifecycle bookkeeping kept by the engine.
    bool created_ = false;
    bool started_ = false;
    bool runningEnabled_ = false;  ///< OnEnable ran without a matching OnDisable
    bool destroyed_ = false;
};

/// The engine's door into a component: binds it and calls its hooks. Not for gameplay.
struct ComponentHooks {
    static void Bind(Component& c, SceneObject& owner, Engine& engine) {
        c.owner_ = &owner;
        c.engine_ = &engine;
    }
    static bool& EnabledFlag(Component& c) { return c.enabled_; }
    static bool& Created(Component& c) { return c.created_; }
    static bool& Started(Component& c) { return c.started_; }
    static bool& RunningEnabled(Component& c) { return c.runningEnabled_; }
    static bool& Destroyed(Component& c) { return c.destroyed_; }
    static void Create(Component& c) { c.OnCreate(); }
    static void Enable(Component& c) { c.OnEnable(); }
    static void Start(Component& c) { c.OnStart(); }
    static void Frame(Component& c) { c.OnFrame(); }
    static void LateFrame(Component& c) { c.OnLateFrame(); }
    static void PhysicsStep(Component& c) { c.OnPhysicsStep(); }
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerStay(Component& c, Collider& other) { c.OnTriggerStay(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
    static void CollisionEnter(Component& c, const Collision& hit) { c.OnCollisionEnter(hit); }
    static void Disable(Component& c) { c.OnDisable(); }
    static void Destroy(Component& c) { c.OnDestroy(); }
    static void AnimationEventReached(Component& c, AnimationEvent e) { c.OnAnimationEvent(e); }
    static void ApplicationPause(Component& c, bool paused) { c.OnApplicationPause(paused); }
    static void ApplicationFocus(Component& c, bool focused) { c.OnApplicationFocus(focused); }
};

}  // namespace platform
