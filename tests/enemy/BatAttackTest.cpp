// The enemy's bat on three peers of a running match on the default map: the swing, what it hits,
// the cool-down of the attack button, and the stun that refuses a swing.

#include "enemy/BatManager.h"
#include "tests/enemy/EnemyFixture.h"

namespace {

using namespace enemytest;
using enemy::BatAttack;
using platform::Animator;
using platform::AudioSource;

int Swings(EnemyWorld& w, Peer& p) { return w.On<Animator>(p).TriggerCount(BatAttack::Attack); }
int HitSounds(EnemyWorld& w, Peer& p) { return w.Part(p, "Bat").GetComponent<AudioSource>()->PlayCount(); }
platform::Button& AttackButton(EnemyWorld& w) { return *w.Part(*w.owner, "AttackButton").GetComponent<platform::Button>(); }

TEST(BatAttack, ASwingArmsTheBatOnEveryPeerAndHitsTheFirstSurvivorItTouchesOnce) {
    EnemyWorld w;
    // Two survivors side by side in the bat's reach, on every peer.
    auto left = w.Survivors(1.4f, -0.3f);
    auto right = w.Survivors(1.4f, 0.3f);
    w.PressB();
    w.Advance(2);  // the swing and well past it, both survivors staying inside
    for (std::size_t i = 0; i < w.peers.size(); ++i) {
        Peer& p = *w.peers[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Swings(w, p), 1);
        EXPECT_EQ(w.On<AudioSource>(p).OneShotCount(), 1) << "the swing sound";
        EXPECT_EQ(w.On<ClipEvents>(p).armed.size(), 1u);
        EXPECT_EQ(left[i]->hits.size() + right[i]->hits.size(), 1u) << "one survivor, once";
        EXPECT_EQ(HitSounds(w, p), 1);
        EXPECT_FALSE(w.On<BatAttack>(p)._isAttacking);
    }
}

TEST(BatAttack, ASurvivorAlreadyInsideTheBatIsHitAtTheNextPhysicsStep) {
    EnemyWorld w;
    auto logs = w.Survivors(1.2f);
    w.Advance(0.5);
    w.PressB();
    w.Advance(1);
    for (std::size_t i = 0; i < w.peers.size(); ++i) {
        Peer& p = *w.peers[i];
        SCOPED_TRACE(p.name);
        const auto& armed = w.On<ClipEvents>(p).armed;
        ASSERT_EQ(armed.size(), 1u);
        ASSERT_EQ(logs[i]->hits.size(), 1u);
        // Physics steps every 0.02 s come before the frame's hooks, where the clip arms the bat.
        EXPECT_GT(logs[i]->hits[0], armed[0]);
        EXPECT_LE(logs[i]->hits[0], armed[0] + 0.02 + 1.0 / 60 + 1e-6);
    }
}

// A survivor stepping into the armed bat is hit at the first physics step it is there, the step
// whose contact is its entry, not at the next one.
TEST(BatAttack, ASurvivorSteppingIntoTheArmedBatIsHitAtTheFirstPhysicsStep) {
    EnemyWorld w;
    w.PressB();
    ASSERT_TRUE(w.Until([&] {
        for (auto& p : w.peers)
            if (w.On<ClipEvents>(*p).armed.empty()) return false;
        return true;
    }));
    auto logs = w.Survivors(1.3f);
    w.Advance(1);
    for (std::size_t i = 0; i < w.peers.size(); ++i) {
        SCOPED_TRACE(w.peers[i]->name);
        ASSERT_EQ(logs[i]->hitSteps.size(), 1u);
        EXPECT_EQ(logs[i]->hitSteps[0], 1);
    }
}

TEST(BatAttack, TheFirstSolidThingTheArmedBatTouchesUsesTheSwingUpAndTheMapsFloorVolumesDoNot) {
    struct Case {
        const char* where;
        Vec3 position;
        bool survivorComes;  // a survivor steps into the bat while it is armed
        bool hit;
        int hitSounds;
    } cases[] = {
        {"open floor, nothing there", kOpenFloor, false, false, 0},
        {"open floor", kOpenFloor, true, true, 1},
        {"the bat in a pillar", {-18.8f, 0, -4.2f}, true, false, 1},
        {"the enemy's spawn area", {0, 0, 25}, true, true, 1},
        {"the cage area", {0, 0, 0}, true, true, 1},
        {"a release area", {-25, 0, 1}, true, true, 1},
        {"the lobby area", {0, 0, -24.5f}, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EnemyWorld w;
        w.Place(c.position);
        w.PressB();
        ASSERT_TRUE(w.Until([&] {
            for (auto& p : w.peers)
                if (w.On<ClipEvents>(*p).armed.empty()) return false;
            return true;
        }));
        w.Advance(0.1);
        std::vector<HitLog*> logs;
        if (c.survivorComes) logs = w.Survivors(1.3f, 0.4f);
        w.Advance(1);
        for (std::size_t i = 0; i < w.peers.size(); ++i) {
            Peer& p = *w.peers[i];
            SCOPED_TRACE(p.name);
            EXPECT_EQ(w.On<ClipEvents>(p).ended.size(), 1u);
            if (c.survivorComes) {
                EXPECT_EQ(logs[i]->hits.size(), c.hit ? 1u : 0u);
            }
            EXPECT_EQ(HitSounds(w, p), c.hitSounds);
            EXPECT_FALSE(w.On<BatAttack>(p)._isAttacking);
        }
    }
}

// The bat passes the map's volumes, but not one that takes damage: a survivor whose collider is
// a trigger volume is hit like a solid one.
TEST(BatAttack, ASurvivorWhoseColliderIsATriggerVolumeIsHitToo) {
    EnemyWorld w;
    auto logs = w.Survivors(1.3f, 0, true);
    w.PressB();
    w.Advance(1.5);
    for (std::size_t i = 0; i < w.peers.size(); ++i) {
        SCOPED_TRACE(w.peers[i]->name);
        EXPECT_EQ(logs[i]->hits.size(), 1u);
        EXPECT_EQ(HitSounds(w, *w.peers[i]), 1);
    }
}

TEST(BatAttack, BDuringTheCoolDownSwingsAgainWhileTheButtonStaysBlocked) {
    EnemyWorld w;
    auto& bar = *w.Part(*w.owner, "AttackBar").GetComponent<platform::Image>();
    auto& controller = w.On<platform::LocomotionController>(*w.owner);
    EXPECT_TRUE(AttackButton(w).Interactable());
    EXPECT_FALSE(bar.Object().ActiveSelf());

    const double first = w.Now();
    w.PressB();
    w.Advance(0.5);
    EXPECT_FALSE(AttackButton(w).Interactable());
    EXPECT_TRUE(bar.Object().ActiveSelf());
    EXPECT_NEAR(bar.FillAmount(), 0.5f, 0.05f);
    EXPECT_EQ(controller.WalkSpeed(), 0);
    EXPECT_EQ(controller.RunSpeed(), 0) << "it cannot run out of the swing either";
    EXPECT_FALSE(AttackButton(w).Click()) << "the blocked button does nothing";
    for (Peer* p : w.others) {
        SCOPED_TRACE(p->name);
        // Every peer plays the swing, but the speed and the button are the owner's to change.
        EXPECT_EQ(w.On<platform::LocomotionController>(*p).WalkSpeed(), 6);
        EXPECT_TRUE(w.Part(*p, "AttackButton").GetComponent<platform::Button>()->Interactable());
    }
    w.PressB();
    w.Advance(0.3);
    for (auto& p : w.peers) EXPECT_EQ(Swings(w, *p), 2) << p->name;
    EXPECT_FALSE(AttackButton(w).Interactable());

    // The first swing's cool-down gives the button back one second after it.
    w.Advance(first + 0.95 - w.Now());
    EXPECT_FALSE(AttackButton(w).Interactable());
    w.Advance(0.1);
    EXPECT_TRUE(AttackButton(w).Interactable());
    EXPECT_TRUE(AttackButton(w).Click());
    w.Advance(0.3);
    for (auto& p : w.peers) EXPECT_EQ(Swings(w, *p), 3) << p->name;
    w.Advance(1.5);
    EXPECT_TRUE(AttackButton(w).Interactable());
    EXPECT_FALSE(bar.Object().ActiveSelf());
    EXPECT_EQ(controller.WalkSpeed(), 6) << "the last swing's end frees the enemy";
    EXPECT_EQ(controller.RunSpeed(), 6);
}

TEST(BatAttack, AskingOnACopyThatIsNotTheOwnersSwingsNothing) {
    EnemyWorld w;
    for (Peer* p : w.others) {
        platform::CurrentEngineScope current(*p->engine);
        w.On<BatAttack>(*p).initAttack();
    }
    w.Advance(1);
    for (auto& p : w.peers) EXPECT_EQ(Swings(w, *p), 0) << p->name;
}

TEST(BatAttack, AStunnedEnemyCannotSwingByKeyOrButton) {
    EnemyWorld w;
    w.Throw(*w.owner);
    ASSERT_TRUE(w.Until([&] { return w.On<enemy::EnemyHealth>(*w.owner).IsHurt(); }));
    w.PressB();
    w.Advance(0.5);
    EXPECT_TRUE(AttackButton(w).Click()) << "the button is not blocked by a stun";
    w.Advance(0.5);
    for (auto& p : w.peers) EXPECT_EQ(Swings(w, *p), 0) << p->name;
    EXPECT_TRUE(AttackButton(w).Interactable());

    w.Advance(1.2);  // the stun is over
    w.PressB();
    w.Advance(0.3);
    for (auto& p : w.peers) EXPECT_EQ(Swings(w, *p), 1) << p->name;
}

}  // namespace
