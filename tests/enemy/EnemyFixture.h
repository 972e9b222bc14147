#pragma once
// A running match on the default map with one human enemy and two human survivors' peers, and no
// bots, so nothing but what a test places comes near the enemy. The test survivors and stones
// are local objects each peer makes for itself, the way every peer holds its own copy of a
// character and its own stones:
// - a test survivor: tagged "Player" on layer "Player", a kinematic body with a solid capsule
//   like a character's, and a HitLog that takes the bat's hits through the damage interface and
//   records when they came;
// - a test stone: tagged "Stone", a body without gravity and a trigger sphere, launched at a
//   velocity.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/EnemyTemplate.h"
#include "enemy/BatAttack.h"
#include "enemy/EnemyHealth.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Collider.h"
#include "platform/GameClock.h"
#include "platform/Image.h"
#include "platform/LocomotionController.h"
#include "platform/RigidBody.h"
#include "platform/TextLabel.h"
#include "platform/TransformSync.h"
#include "survivor/ITakeDamage.h"
#include "tests/match/MatchFixture.h"

namespace enemytest {

using matchtest::MatchWorld;
using nettest::Peer;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;

/// Takes the bat's hits on a test survivor: the game time of each, and the physics step of its
/// peer it came in, counted from the survivor's first.
class HitLog : public platform::Component, public survivor::ITakeDamage {
public:
    std::vector<double> hits;
    std::vector<int> hitSteps;
    void TakeDamage() override {
        hits.push_back(Clock().Time());
        hitSteps.push_back(steps_);
    }

protected:
    void OnPhysicsStep() override { ++steps_; }

private:
    int steps_ = 0;
};

/// Records the game time at which the swing clip's events reach the enemy's copy.
class ClipEvents : public platform::Component {
public:
    std::vector<double> armed, ended;

protected:
    void OnAnimationEvent(platform::AnimationEvent e) override {
        if (e == platform::AnimationEvent::EnableAttack) armed.push_back(Clock().Time());
        if (e == platform::AnimationEvent::AttackEvent) ended.push_back(Clock().Time());
    }
};

inline content::MatchSceneValues NoBots() {
    content::MatchSceneValues values = matchtest::QuickMatch();
    values.maxPlayers = 3;  // three humans fill every seat
    return values;
}

/// Open floor away from walls and the map's volumes.
inline constexpr Vec3 kOpenFloor{-9, 0, -6};

class EnemyWorld : public MatchWorld {
public:
    EnemyWorld() : MatchWorld(NoBots()) {
        Room(3);
        EXPECT_TRUE(UntilRunning(15));
        const auto& enemies = M(*peers.front())._enemyList;
        if (enemies.size() != 1) throw std::runtime_error("expected one enemy player");
        for (auto& p : peers) {
            if (p->Actor() == enemies.front())
                owner = p.get();
            else
                others.push_back(p.get());
        }
        for (auto& p : peers) Enemy(*p).AddComponent<ClipEvents>();
        Place(kOpenFloor);
    }

    /// The peer's copy of the enemy character.
    SceneObject& Enemy(Peer& peer) const {
        for (const auto& view : peer.engine->Scenes().FindComponentsOfType<platform::NetworkView>())
            if (auto* v = view.Get(); v && v->Object().Name() == content::templates::kEnemy) return v->Object();
        throw std::runtime_error(peer.name + " has no enemy character");
    }
    template <class T>
    T& On(Peer& peer) const {
        return *Enemy(peer).GetComponent<T>();
    }
    SceneObject& Part(Peer& peer, const char* name) const {
        auto part = Find(Enemy(peer), name);
        if (!part) throw std::runtime_error(std::string("the enemy has no part ") + name);
        return *part;
    }

    /// The owner puts its enemy at `position` facing `yaw` degrees and teleports it; every copy
    /// is there once the pose has travelled.
    void Place(Vec3 position, float yaw = 0) {
        platform::CurrentEngineScope current(*owner->engine);
        SceneObject& e = Enemy(*owner);
        e.SetPosition(position);
        e.SetRotation(Quat::Euler(0, yaw, 0));
        e.GetComponent<platform::TransformSync>()->Teleport();
        Advance(0.3);
    }

    /// A test survivor on every peer, `ahead` units in front of that peer's copy of the enemy
    /// and `aside` to its right, its capsule a trigger volume when `trigger`; one HitLog per
    /// peer, in the order of `peers`.
    std::vector<HitLog*> Survivors(float ahead, float aside = 0, bool trigger = false) {
        std::vector<HitLog*> logs;
        for (auto& p : peers) {
            platform::CurrentEngineScope current(*p->engine);
            SceneObject& e = Enemy(*p);
            auto s = p->engine->Scenes().CreateObject("TestSurvivor");
            s->SetTag("Player");
            s->SetLayer(p->engine->Physics().LayerIndex("Player"));
            s->SetPosition(e.Position() + e.Forward() * ahead + e.Right() * aside);
            auto& body = s->AddComponent<platform::RigidBody>();
            body.SetKinematic(true);
            auto& capsule = s->AddComponent<platform::CapsuleCollider>();
            capsule.SetHeight(2);
            capsule.SetRadius(0.5f);
            capsule.SetCenter({0, 1, 0});
            capsule.SetTrigger(trigger);
            logs.push_back(&s->AddComponent<HitLog>());
        }
        return logs;
    }

    /// A stone on `peer` that starts 3 units to the right of its copy of the enemy, at chest
    /// height, and flies at it at 15 units per second.
    void Throw(Peer& peer) {
        platform::CurrentEngineScope current(*peer.engine);
        SceneObject& e = Enemy(peer);
        auto stone = peer.engine->Scenes().CreateObject("TestStone");
        stone->SetTag("Stone");
        const Vec3 chest = e.Position() + Vec3{0, 1.2f, 0};
        stone->SetPosition(chest + e.Right() * 3);
        auto& body = stone->AddComponent<platform::RigidBody>();
        body.SetUseGravity(false);
        auto& sphere = stone->AddComponent<platform::SphereCollider>();
        sphere.SetRadius(0.1f);
        sphere.SetTrigger(true);
        body.SetVelocity(e.Right() * -15);
    }

    void PressB() { owner->engine->Input().Press(platform::KeyCode::B); }
    double Now() const { return owner->engine->Clock().Time(); }

    Peer* owner = nullptr;
    std::vector<Peer*> others;

private:
    static platform::Handle<SceneObject> Find(const SceneObject& from, std::string_view name) {
        for (const auto& child : from.Children()) {
            if (auto* c = child.Get()) {
                if (c->Name() == name) return child;
                if (auto deeper = Find(*c, name)) return deeper;
            }
        }
        return {};
    }
};

}  // namespace enemytest
