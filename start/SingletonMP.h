#pragma once
// One instance of T per peer and scene, receiving the networking callbacks. Unlike Singleton it
// dies with its scene: after a scene change the stored instance counts as absent and the next
// scene's component registers itself. Runs on every peer, for itself.

#include "platform/NetworkedComponent.h"
#include "platform/SceneObject.h"
#include "start/SingletonSlot.h"

namespace start {

template <class T>
class SingletonMP : public platform::NetworkedComponent {
public:
    /// Never absent: finds or creates the instance (see SingletonSlot::FindOrCreate).
    static T& Instance() { return SingletonSlot<T>::FindOrCreate(); }
    /// The registered instance, or nullptr; never creates one.
    static T* Existing() {
        if (!platform::HasCurrentEngine()) return nullptr;
        return SingletonSlot<T>::OfCurrentPeer().instance.Get();
    }

protected:
    /// The creation step. A subclass that overrides it calls this one last.
    void OnCreate() override { SingletonSlot<T>::Register(static_cast<T&>(*this)); }
};

}  // namespace start
