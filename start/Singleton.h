#pragma once
// One instance of T per peer, kept across scene loads. Runs on every peer, for itself.

#include "platform/Component.h"
#include "platform/SceneObject.h"
#include "start/SingletonSlot.h"

namespace start {

template <class T>
class Singleton : public platform::Component {
public:
    /// Never absent: finds or creates the instance (see SingletonSlot::FindOrCreate).
    static T& Instance() { return SingletonSlot<T>::FindOrCreate(); }

protected:
    /// The creation step. A subclass that overrides it calls this one.
    void OnCreate() override {
        if (SingletonSlot<T>::Register(static_cast<T&>(*this))) Scenes().DontDestroyOnLoad(Object());
    }
};

}  // namespace start
