#pragma once
// The engine of one peer, as gameplay sees it: its services, and the calls components make on
// their own behalf. Several peers may live in one process; each has its own engine, and the one
// whose frame or messages are being processed is the current engine.

#include <memory>
#include <typeindex>

#include "platform/AppPages.h"
#include "platform/AppShell.h"
#include "platform/Component.h"
#include "platform/ConsentDialog.h"
#include "platform/GameClock.h"
#include "platform/InputDevice.h"
#include "platform/Logger.h"
#include "platform/NameGenerator.h"
#include "platform/NavigationMesh.h"
#include "platform/PhysicsWorld.h"
#include "platform/RandomSource.h"
#include "platform/RatingPrompt.h"
#include "platform/RemoteConfig.h"
#include "platform/Routine.h"
#include "platform/SaveFiles.h"
#include "platform/SceneDirectory.h"
#include "platform/ShareSheet.h"
#include "platform/StoredSettings.h"

namespace platform {

class NetworkService;

class Engine {
public:
    virtual ~Engine() = default;

    virtual GameClock& Clock() = 0;
    virtual PhysicsWorld& Physics() = 0;
    virtual NavigationMesh& Navigation() = 0;
    /// Names for bots.
    virtual NameGenerator& Names() = 0;
    virtual InputDevice& Input() = 0;
    virtual SceneDirectory& Scenes() = 0;
    virtual Logger& Log() = 0;
    virtual StoredSettings& Settings() = 0;
    virtual RandomSource& Random() = 0;
    virtual AppShell& App() = 0;
    virtual SaveFiles& Saves() = 0;
    virtual RemoteConfig& RemoteSettings() = 0;
    virtual ShareSheet& Share() = 0;
    virtual ConsentDialog& Consent() = 0;
    virtual RatingPrompt& Rating() = 0;
    virtual const AppPages& Pages() const = 0;
    /// The networking service of this peer; throws MissingObjectError when none is attached.
    virtual NetworkService& Network() = 0;
    virtual bool HasNetwork() const = 0;

    // Calls made by Component; gameplay uses the Component members instead.
    virtual RoutineHandle StartRoutine(Component& owner, Routine routine) = 0;
    virtual void StopRoutine(const RoutineHandle& routine) = 0;
    virtual void StopAllRoutines(Component& owner) = 0;
    virtual void SetComponentEnabled(Component& component, bool enabled) = 0;
    /// Storage behind PeerStatic: one slot per key, living as long as the engine.
    virtual std::shared_ptr<void>& PeerSlot(std::type_index key) = 0;
};

/// The engine of the peer being processed. Static gameplay state (singleton slots,
/// notifications) resolves through it. Throws MissingObjectError outside any peer's work.
Engine& CurrentEngine();
bool HasCurrentEngine();

/// Makes `engine` current for the scope's lifetime and restores the previous one after.
class CurrentEngineScope {
public:
    explicit CurrentEngineScope(Engine& engine);
    ~CurrentEngineScope();
    CurrentEngineScope(const CurrentEngineScope&) = delete;
    CurrentEngineScope& operator=(const CurrentEngineScope&) = delete;

private:
    Engine* previous_;
};

/// Per-peer storage for what gameplay declares static: one value of type T per engine, made
/// on first use; T names the slot, so each static gets its own small struct type.
template <class T>
T& PeerStatic(Engine& engine) {
    std::shared_ptr<void>& slot = engine.PeerSlot(std::type_index(typeid(T)));
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}
/// The current engine's value of T.
template <class T>
T& PeerStatic() {
    return PeerStatic<T>(CurrentEngine());
}

}  // namespace platform
