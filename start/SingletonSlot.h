#pragma once
// The per-peer slot behind the component singletons: one stored instance of T per peer, which
// counts as absent once its object is destroyed.

#include "platform/Engine.h"
#include "platform/SceneDirectory.h"
#include "platform/TypeName.h"

namespace start {

template <class T>
struct SingletonSlot {
    platform::Handle<T> instance;

    static SingletonSlot& OfCurrentPeer() { return platform::PeerStatic<SingletonSlot>(); }
    static SingletonSlot& Of(platform::Engine& engine) { return platform::PeerStatic<SingletonSlot>(engine); }

    /// The stored instance; else one active T in the loaded scenes; else a new object named after
    /// T with a fresh T, which registers itself as it is created.
    static T& FindOrCreate() {
        platform::Engine& engine = platform::CurrentEngine();
        SingletonSlot& slot = Of(engine);
        if (slot.instance) return *slot.instance;
        slot.instance = engine.Scenes().FindActiveComponent<T>();
        if (!slot.instance) {
            auto object = engine.Scenes().CreateObject(platform::SimpleTypeName<T>());
            T& made = object->template AddComponent<T>();
            if (!slot.instance) slot.instance = platform::Handle<T>(&made);
        }
        return *slot.instance;
    }

    /// The creation step: the first instance registers; a later one is removed with its whole
    /// object and, destroyed from this step on, gets no further hook and creates nothing.
    /// Returns false for a removed duplicate.
    static bool Register(T& candidate) {
        SingletonSlot& slot = Of(candidate.GetEngine());
        if (slot.instance && slot.instance.Get() != &candidate) {
            candidate.Scenes().Destroy(candidate.Object());
            return false;
        }
        slot.instance = platform::Handle<T>(&candidate);
        return true;
    }
};

}  // namespace start
