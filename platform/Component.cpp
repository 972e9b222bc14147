/*
 * Forwards a component's requests to its engine, which runs the routines and supplies the
 * services. Those calls dereference the engine pointer, so they need ComponentHooks::Bind first
 * and cannot be used in a constructor.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace platform {

Handle<SceneObject> Component::ObjectHandle() const { return Handle<SceneObject>(owner_); }

void Component::SetEnabled(bool enabled) {
    if (engine_) {
        engine_->SetComponentEnabled(*this, enabled);
    } else {
        // Not bound yet: only the flag changes, and no OnEnable or OnDisable runs from here.
        enabled_ = enabled;
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return engine_->StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& routine) { engine_->StopRoutine(routine); }

void Component::StopAllRoutines() { engine_->StopAllRoutines(*this); }

namespace {
// Both parameters are taken by value so that the coroutine frame owns them across the wait; a
// reference to Invoke's argument would dangle once Invoke returns.
Routine CallLater(std::function<void()> action, double seconds) {
    co_await Wait(seconds);
    action();
}
}  // namespace

RoutineHandle Component::Invoke(std::function<void()> action, double seconds) {
    return StartRoutine(CallLater(std::move(action), seconds));
}

GameClock& Component::Clock() const { return engine_->Clock(); }
PhysicsWorld& Component::Physics() const { return engine_->Physics(); }
InputDevice& Component::Input() const { return engine_->Input(); }
SceneDirectory& Component::Scenes() const { return engine_->Scenes(); }
Logger& Component::Log() const { return engine_->Log(); }
StoredSettings& Component::Settings() const { return engine_->Settings(); }
RandomSource& Component::Random() const { return engine_->Random(); }
AppShell& Component::App() const { return engine_->App(); }
NetworkService& Component::Network() const { return engine_->Network(); }

}  // namespace platform
