/*
 * Builds one peer's engine and drives it frame by frame. Frame hands control in a fixed order to
 * the network pump, the device services, the component hooks, physics, routines, navigation and
 * the scene, which work from one clock and one component lifecycle. Code that runs component hooks
 * first makes this engine the current one through CurrentEngineScope. SetNetwork is optional:
 * without it the pump's functions are empty and Frame skips them.
 */
#include "engine/Engine.h"

#include <algorithm>

#include "engine/TweenImpl.h"
#include "engine/locomotion/LocomotionControllerImpl.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

namespace {
// Only the built-in layers the game relies on: objects start on "Default", and "Ignore Raycast"
// keeps volumes out of the way of rays.
std::map<int, std::string> WithBuiltInLayers(std::map<int, std::string> layers) {
    // emplace fills an index only when it is free, so a name the configuration gives to layer 0 or
    // 2 stays.
    layers.emplace(0, "Default");
    layers.emplace(2, "Ignore Raycast");
    return layers;
}
}  // namespace

// Members are built in the order the header declares them, not the order of this list. config_
// comes first because the others read from it; the parameter has been moved from by then and must
// not be read.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      settings_(config_.settingsFile, &log_),
      random_(config_.seed),
      app_(config_.appVersion, config_.appIdentifier),
      lifecycle_(log_),
      routines_(clock_, lifecycle_),
      names_(random_, log_, config_.personNames),
      scene_(*this, config_.catalog) {
    // The scheduler is built with a reference to the lifecycle, so the link in the other direction
    // can only be made once both exist.
    lifecycle_.SetRoutines(&routines_);
    services_ = std::make_unique<DeviceServices>(config_, log_, [this](platform::Component& owner, std::string_view what,
                                                                        const std::function<void()>& callback) {
        // An answer can arrive after the component that asked for it was destroyed; its callback
        // is then dropped.
        if (!platform::ComponentHooks::Destroyed(owner)) lifecycle_.Guard(owner, what, callback);
    });
    physics_ = std::make_unique<PhysicsSystem>(*this, WithBuiltInLayers(config_.layers));
    RegisterComponentType(std::type_index(typeid(platform::LocomotionController)),
                          [] { return std::make_shared<LocomotionControllerImpl>(); });
    RegisterComponentType(std::type_index(typeid(platform::Tween)), [] { return std::make_shared<TweenImpl>(); });
    navigation_ = std::make_unique<NavigationSystem>(*this);
}

// The order is spelled out because members are destroyed in reverse order of declaration: network_
// is declared after scene_ and would otherwise go before the objects that may still call it.
Engine::~Engine() {
    platform::CurrentEngineScope current(*this);
    // Objects go first (their OnDestroy may still call the network and physics), then the rest.
    scene_.Clear();
    network_.reset();
}

platform::PhysicsWorld& Engine::Physics() { return *physics_; }

platform::NavigationMesh& Engine::Navigation() { return *navigation_; }

platform::NetworkService& Engine::Network() {
    if (!network_) throw platform::MissingObjectError("this peer has no networking service");
    return *network_;
}

void Engine::SetNetwork(std::shared_ptr<platform::NetworkService> service, NetworkPump pump) {
    network_ = std::move(service);
    pump_ = std::move(pump);
}

void Engine::RegisterComponentType(std::type_index type, std::function<std::shared_ptr<platform::Component>()> make) {
    factories_[type] = std::move(make);
}

std::shared_ptr<platform::Component> Engine::MakeComponent(std::type_index type) const {
    auto it = factories_.find(type);
    return it == factories_.end() ? nullptr : it->second();
}

platform::RoutineHandle Engine::StartRoutine(platform::Component& owner, platform::Routine routine) {
    return routines_.Start(owner, std::move(routine));
}

void Engine::SetApplicationPaused(bool paused) {
    if (paused == paused_) return;
    // Stored before the hooks run, so a hook that asks ApplicationPaused gets the new state.
    paused_ = paused;
    platform::CurrentEngineScope current(*this);
    lifecycle_.ForEachRunning("OnApplicationPause",
                              [paused](platform::Component& c) { platform::ComponentHooks::ApplicationPause(c, paused); });
}

void Engine::SetApplicationFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    platform::CurrentEngineScope current(*this);
    lifecycle_.ForEachRunning("OnApplicationFocus",
                              [focused](platform::Component& c) { platform::ComponentHooks::ApplicationFocus(c, focused); });
}

void Engine::StepPhysics(float seconds) {
    const float step = clock_.FixedDeltaTime();
    physicsAccumulator_ += seconds;
    // Time short of a whole step is carried over. With a step of 0.02 s, a frame of 0.033 s runs
    // one step and leaves 0.013; the next makes 0.046, runs two and leaves 0.006. The small
    // tolerance lets a sum that rounding left just under a step still count as one.
    while (physicsAccumulator_ >= step - 1e-6f) {
        physicsAccumulator_ -= step;
        clock_.SetInPhysicsStep(true);
        lifecycle_.ForEachRunning(
            "OnPhysicsStep", [](platform::Component& c) { platform::ComponentHooks::PhysicsStep(c); },
            ComponentLifecycle::FrameHook::PhysicsStep);
        physics_->Step(step);
        clock_.SetInPhysicsStep(false);
    }
}

void Engine::Frame(float seconds) {
    platform::CurrentEngineScope current(*this);
    // A negative length becomes 0. With the default limit a stall of 2 s becomes 0.333 s, which at
    // time scale 1 and a 0.02 s step is 16 physics steps from an empty accumulator.
    seconds = std::clamp(seconds, 0.0f, config_.maxFrameSeconds);
    clock_.BeginFrame(seconds);
    input_.BeginFrame();

    if (pump_.deliverDue) lifecycle_.GuardCall("network delivery", pump_.deliverDue);
    services_->DeliverDue();
    lifecycle_.RunStartPass();
    StepPhysics(seconds * clock_.TimeScale());
    lifecycle_.ForEachRunning(
        "OnFrame", [](platform::Component& c) { platform::ComponentHooks::Frame(c); }, ComponentLifecycle::FrameHook::Frame);
    routines_.ResumeDue();
    navigation_->Step(clock_.DeltaTime());
    lifecycle_.ForEachRunning(
        "OnLateFrame", [](platform::Component& c) { platform::ComponentHooks::LateFrame(c); },
        ComponentLifecycle::FrameHook::LateFrame);
    if (pump_.sendQueued) lifecycle_.GuardCall("network send", pump_.sendQueued);

    scene_.FlushDestroyed();
    scene_.ApplyPendingLoad();
    input_.EndFrame();
    settings_.SaveIfChanged();
}

}  // namespace engine
