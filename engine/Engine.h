#pragma once
// The headless engine of one peer. Frame order (one call of Frame):
//
//   1. the clock begins the frame; input turns queued presses into this frame's presses
//   2. network: messages due by now are delivered (callbacks, remote calls, events); then the
//      device services' answers (remote settings fetched, dialogs closed)
//   3. start pass: OnStart for components that have not started
//   4. physics: OnPhysicsStep hooks, then one simulation step, then its trigger and collision
//      hooks, for every whole fixed step (0.02 s) accumulated
//   5. OnFrame hooks
//   6. routines whose wait is over resume
//   6b. navigation agents plan what was asked of them and walk
//   7. OnLateFrame hooks
//   8. the network sends what the frame queued
//   9. destruction of what was destroyed during the frame; then a scene load asked for
//  10. stored settings are written if they changed
//
// Hooks see only components present when their pass began; a component created during a frame
// gets OnStart in the next one (or in this frame's start pass, if created before it). A routine
// started during a frame, in whatever stage, resumes at the earliest in the next frame's step 6.
// An object on which Destroy is called gets no hook from then until its destruction in step 9.
// This comment and tests/engine/FrameOrderTest.cpp are the one statement of the order.

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

#include "engine/ComponentLifecycle.h"
#include "engine/DeviceServices.h"
#include "engine/EngineConfig.h"
#include "engine/FileSettings.h"
#include "engine/FrameClock.h"
#include "engine/HeadlessApp.h"
#include "engine/HeadlessInput.h"
#include "engine/RecordingLog.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/SeededRandom.h"
#include "platform/Engine.h"

namespace engine {

class PhysicsSystem;
class NavigationSystem;

/// The network's part in the frame (steps 2 and 8).
struct NetworkPump {
    std::function<void()> deliverDue;
    std::function<void()> sendQueued;
};

class Engine final : public platform::Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Runs one frame of `seconds` (see the frame order above), with this engine current.
    void Frame(float seconds);
    /// Runs one frame of the target frame rate's length.
    void Frame() { Frame(1.0f / static_cast<float>(clock_.TargetFrameRate())); }

    FrameClock& Clock() override { return clock_; }
    platform::PhysicsWorld& Physics() override;
    platform::NavigationMesh& Navigation() override;
    platform::NameGenerator& Names() override { return names_; }
    HeadlessInput& Input() override { return input_; }
    Scene& Scenes() override { return scene_; }
    RecordingLog& Log() override { return log_; }
    FileSettings& Settings() override { return settings_; }
    SeededRandom& Random() override { return random_; }
    HeadlessApp& App() override { return app_; }
    FileSaveStore& Saves() override { return services_->saves; }
    FileRemoteConfig& RemoteSettings() override { return services_->remoteConfig; }
    HeadlessShareSheet& Share() override { return services_->share; }
    HeadlessConsentDialog& Consent() override { return services_->consent; }
    HeadlessRatingPrompt& Rating() override { return services_->rating; }
    const platform::AppPages& Pages() const override { return config_.pages; }
    platform::NetworkService& Network() override;
    bool HasNetwork() const override { return network_ != nullptr; }

    platform::RoutineHandle StartRoutine(platform::Component& owner, platform::Routine routine) override;
    void StopRoutine(const platform::RoutineHandle& routine) override { routines_.Stop(routine); }
    void StopAllRoutines(platform::Component& owner) override { routines_.StopAll(owner); }
    void SetComponentEnabled(platform::Component& component, bool enabled) override {
        lifecycle_.SetEnabled(component, enabled);
    }
    std::shared_ptr<void>& PeerSlot(std::type_index key) override { return peerSlots_[key]; }

    // Engine side.
    /// Attaches this peer's networking service and its part in the frame.
    void SetNetwork(std::shared_ptr<platform::NetworkService> service, NetworkPump pump);
    /// Registers how to make the engine's implementation of an abstract platform component.
    void RegisterComponentType(std::type_index type, std::function<std::shared_ptr<platform::Component>()> make);
    std::shared_ptr<platform::Component> MakeComponent(std::type_index type) const;
    ComponentLifecycle& Lifecycle() { return lifecycle_; }
    RoutineScheduler& Routines() { return routines_; }
    PhysicsSystem& PhysicsImpl() { return *physics_; }
    NavigationSystem& NavigationImpl() { return *navigation_; }
    const EngineConfig& Config() const { return config_; }
    /// The device sent the app to the background or brought it back: every running component
    /// hears it at once (OnApplicationPause), with this engine current. A repeat changes nothing.
    void SetApplicationPaused(bool paused);
    /// The app lost or regained the focus (OnApplicationFocus); a repeat changes nothing.
    void SetApplicationFocused(bool focused);
    bool ApplicationPaused() const { return paused_; }
    bool ApplicationFocused() const { return focused_; }
    /// The scene load that content asks for before the first frame (scene 0 by convention).
    bool LoadSceneNow(int index) { return scene_.LoadSceneNow(index); }

private:
    void StepPhysics(float seconds);

    EngineConfig config_;
    FrameClock clock_;
    RecordingLog log_;
    HeadlessInput input_;
    FileSettings settings_;
    SeededRandom random_;
    HeadlessApp app_;
    std::unique_ptr<DeviceServices> services_;
    ComponentLifecycle lifecycle_;
    RoutineScheduler routines_;
    std::map<std::type_index, std::function<std::shared_ptr<platform::Component>()>> factories_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<NavigationSystem> navigation_;
    platform::NameGenerator names_;
    Scene scene_;
    std::shared_ptr<platform::NetworkService> network_;
    NetworkPump pump_;
    std::map<std::type_index, std::shared_ptr<void>> peerSlots_;
    float physicsAccumulator_ = 0;
    bool paused_ = false;
    bool focused_ = true;
};

}  // namespace engine
