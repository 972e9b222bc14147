#pragma once
// Survivors on the default map, on the loopback network: every peer of a MatchWorld room stands
// as its lobby character, a survivor from the game's template, and the match is kept from
// starting so the characters stay. Helpers reach any peer's copy of any peer's survivor and put
// a survivor somewhere on every peer at once.

#include <cmath>
#include <string>

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/NetworkView.h"
#include "platform/Renderer.h"
#include "platform/TransformSync.h"
#include "survivor/PickUpManager.h"
#include "survivor/PlayerHealth.h"
#include "survivor/PlayerManager.h"
#include "tests/match/MatchFixture.h"
#include "world/KeyType.h"

namespace survivortest {

using matchtest::MatchWorld;
using matchtest::MyGameManager;
using nettest::Peer;
using platform::SceneObject;
using platform::Vec3;

/// Scene values under which no match starts within a test's time.
inline content::MatchSceneValues Lobby() {
    content::MatchSceneValues values;
    values.secondsBeforeStart = 900;
    return values;
}

/// Facing `yawDegrees`, clockwise from +z seen from above.
inline platform::Quat Facing(float yawDegrees) { return platform::Quat::AngleAxis(yawDegrees, Vec3::Up()); }

struct SurvivorWorld : MatchWorld {
    explicit SurvivorWorld(int peers, net::LoopbackConfig net = {}) : MatchWorld(Lobby(), 1, net) {
        Room(peers);
        Advance(0.5);
    }

    Peer& P(int i) { return *peers.at(static_cast<std::size_t>(i)); }
    /// The view id of peer `owner`'s survivor.
    int SurvivorId(int owner) { return MatchWorld::M(P(owner)).CurPlayer->GetComponent<platform::NetworkView>()->ViewId(); }
    /// Peer `on`'s copy of peer `owner`'s survivor.
    SceneObject& Survivor(int on, int owner) {
        SceneObject* object = P(on).Object(SurvivorId(owner));
        if (!object) throw std::runtime_error(P(on).name + " has no copy of " + P(owner).name + "'s survivor");
        return *object;
    }
    template <class T>
    T& Part(int on, int owner) {
        return *Survivor(on, owner).GetComponent<T>();
    }
    /// Runs `call` with peer `on`'s engine current.
    template <class F>
    void On(int on, F&& call) {
        platform::CurrentEngineScope current(*P(on).engine);
        call();
    }
    /// Puts peer `owner`'s survivor at `at`, facing `yaw`, on every peer.
    void Put(int owner, Vec3 at, float yaw = 0) {
        On(owner, [&] {
            SceneObject& s = Survivor(owner, owner);
            s.SetPosition(at);
            s.SetRotation(Facing(yaw));
            s.GetComponent<platform::TransformSync>()->Teleport();
        });
        Advance(0.2);
    }
    bool Visible(int on, int owner) {
        for (const auto& r : Survivor(on, owner).GetComponentsInChildren<platform::Renderer>(true))
            if (!r->IsVisible()) return false;
        return true;
    }
    /// Peer `on`'s first live object with this tag whose KeyType has `colour`, or nullptr.
    SceneObject* PickUp(int on, const char* tag, int colour) {
        for (const auto& o : P(on).engine->Scenes().FindWithTag(tag))
            if (auto type = o->GetComponent<world::KeyType>(); type && type->Type() == colour && !o->IsDestroyed()) return o.Get();
        return nullptr;
    }
    std::vector<std::string> Texts(int on, std::uint8_t code) {
        std::vector<std::string> out;
        for (const auto& e : Events(P(on), code)) out.push_back(e.payload.at(0).AsString());
        return out;
    }
};

inline bool Inside(const platform::Bounds& b, Vec3 p, float slack = 0.02f) {
    return p.x >= b.min.x - slack && p.x <= b.max.x + slack && p.z >= b.min.z - slack && p.z <= b.max.z + slack;
}

}  // namespace survivortest
