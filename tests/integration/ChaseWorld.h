#pragma once
// The real characters together: a running match on the default map with one human enemy and two
// human survivors (the enemy fixture's world), where the survivors are the game's own characters
// from the match, not stand-ins. Helpers reach any peer's copy of a survivor, put a survivor or
// the enemy somewhere on every peer at once, and read what the match showed.

#include <string>
#include <vector>

#include "platform/NetworkView.h"
#include "platform/TransformSync.h"
#include "survivor/PickUpManager.h"
#include "survivor/PlayerHealth.h"
#include "survivor/PlayerManager.h"
#include "survivor/Throw.h"
#include "tests/enemy/EnemyFixture.h"
#include "tests/survivor/SurvivorWorld.h"

namespace chasetest {

using enemytest::EnemyWorld;
using matchtest::MatchWorld;
using matchtest::MyGameManager;
using nettest::Peer;
using platform::SceneObject;
using platform::Vec3;
using survivortest::Facing;
using survivortest::Inside;

class ChaseWorld : public EnemyWorld {
public:
    /// The view id of `owner`'s survivor character.
    static int SurvivorId(Peer& owner) {
        auto* character = M(owner).CurPlayer.Get();
        if (!character || character->Name() != content::templates::kSurvivor)
            throw std::runtime_error(owner.name + " plays no survivor");
        return character->GetComponent<platform::NetworkView>()->ViewId();
    }
    /// `on`'s copy of `owner`'s survivor.
    static SceneObject& Survivor(Peer& on, Peer& owner) {
        SceneObject* object = on.Object(SurvivorId(owner));
        if (!object) throw std::runtime_error(on.name + " has no copy of " + owner.name + "'s survivor");
        return *object;
    }
    template <class T>
    static T& Of(Peer& on, Peer& owner) {
        return *Survivor(on, owner).GetComponent<T>();
    }

    /// `owner` puts its survivor at `at` facing `yaw` degrees and teleports it to every peer.
    void Put(Peer& owner, Vec3 at, float yaw = 0) {
        {
            platform::CurrentEngineScope current(*owner.engine);
            SceneObject& s = Survivor(owner, owner);
            s.SetPosition(at);
            s.SetRotation(Facing(yaw));
            s.GetComponent<platform::TransformSync>()->Teleport();
        }
        Advance(0.3);
    }
    /// Places the enemy facing `yaw` degrees so that `owner`'s survivor, as its owner's device
    /// has it, stands `ahead` units in front of the enemy, inside the bat's reach.
    void EnemyBefore(Peer& owner, float yaw, float ahead = 1.4f) {
        const Vec3 target = Survivor(owner, owner).Position();
        Place(target - Facing(yaw) * Vec3{0, 0, 1} * ahead, yaw);
    }
    /// A whole swing on the enemy owner's device (B), long enough to reach every peer.
    void Swing() {
        PressB();
        Advance(1.2);
    }

    /// The feed lines (BottomMessage texts) that reached `on`.
    static std::vector<std::string> Lines(Peer& on) {
        std::vector<std::string> out;
        for (const auto& e : Events(on, MyGameManager::BottomMessageEventCode)) out.push_back(e.payload.at(0).AsString());
        return out;
    }
    static std::string CaptureLine(Peer& of) { return "<color=#FF0000>" + of.name + "</color> has been captured"; }
    /// How many captures `on` ran for `owner`'s survivor.
    static int Falls(Peer& on, Peer& owner) {
        return Of<platform::Animator>(on, owner).TriggerCount(survivor::PlayerHealth::kDeath);
    }

    static platform::Bounds CageArea(Peer& on) {
        return on.engine->Scenes().FindWithTag("CageSpawn").front()->GetComponent<platform::Collider>()->WorldBounds();
    }
    static bool InReleaseArea(Peer& on, Vec3 p) {
        for (const auto& a : on.engine->Scenes().FindWithTag("Respawn"))
            if (Inside(a->GetComponent<platform::Collider>()->WorldBounds(), p)) return true;
        return false;
    }
};

/// Where a survivor faces the cage key from outside the jail, in reach of it.
inline constexpr Vec3 kAtCageKey{7, 0, 2};
inline constexpr float kTowardsCageKey = -90;

}  // namespace chasetest
