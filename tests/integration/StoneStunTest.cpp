// The real survivor's stones against the real enemy on three peers of a running match: every
// peer launches its own stone from the throw, the enemy owner's stone alone decides the stun,
// and every peer plays the two seconds of it.

#include <algorithm>
#include <map>

#include "tests/integration/ChaseWorld.h"

namespace {

using namespace chasetest;
using enemy::EnemyHealth;
using platform::Animator;

int Hurts(ChaseWorld& w, Peer& p) { return w.On<Animator>(p).TriggerCount(EnemyHealth::Hurt); }
int Timeouts(ChaseWorld& w, Peer& p) { return w.On<Animator>(p).TriggerCount(EnemyHealth::Timeout); }
std::size_t Stones(Peer& p) { return p.engine->Scenes().FindWithTag("Stone").size(); }
void PressE(Peer& p) { p.engine->Input().Press(platform::KeyCode::E); }

/// The survivor stands `behind` units behind the enemy's spot and `aside` to its left, facing
/// the way the enemy faces (+z).
void StandBehindEnemy(ChaseWorld& w, Peer& who, float behind, float aside = 0) {
    w.Put(who, enemytest::kOpenFloor + Vec3{-aside, 0, -behind});
}

TEST(StoneAndEnemy, AThrowAtTheEnemyStunsItForTwoSecondsOnEveryPeerJudgedByItsOwner) {
    ChaseWorld w;
    Peer& ann = *w.others[0];
    StandBehindEnemy(w, ann, 5);
    const float enemySpeed = MatchWorld::M(*w.owner).EnemySpeed();
    auto& controller = w.On<platform::LocomotionController>(*w.owner);
    ASSERT_EQ(controller.WalkSpeed(), enemySpeed);

    PressE(ann);
    // Each peer's first sight of the stun and of its end.
    std::map<Peer*, double> hurtAt, timeoutAt;
    bool stoppedWhileHurt = true;
    const double thrown = w.Now();
    while (w.Now() < thrown + 4) {
        w.Advance(1.0 / 60);
        for (auto& p : w.peers) {
            if (Hurts(w, *p) > 0 && !hurtAt.count(p.get())) hurtAt[p.get()] = w.Now();
            if (Timeouts(w, *p) > 0 && !timeoutAt.count(p.get())) timeoutAt[p.get()] = w.Now();
        }
        if (w.On<EnemyHealth>(*w.owner).IsHurt())
            stoppedWhileHurt &= controller.WalkSpeed() == 0 && controller.RunSpeed() == 0;
    }
    ASSERT_TRUE(hurtAt.count(w.owner)) << "the owner's stone reached the enemy";
    EXPECT_TRUE(stoppedWhileHurt);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        ASSERT_TRUE(hurtAt.count(p.get()) && timeoutAt.count(p.get()));
        EXPECT_NEAR(timeoutAt[p.get()] - hurtAt[p.get()], 2.0, 0.02) << "a stun lasts two seconds";
        // One stun: another peer judging its own stone would have sent a second one.
        EXPECT_EQ(Hurts(w, *p), 1);
        EXPECT_EQ(Timeouts(w, *p), 1);
        EXPECT_FALSE(w.On<EnemyHealth>(*p).IsHurt());
    }
    EXPECT_EQ(controller.WalkSpeed(), enemySpeed);
    EXPECT_EQ(controller.RunSpeed(), enemySpeed);
    EXPECT_EQ(ChaseWorld::Of<survivor::Throw>(ann, ann).maxStones, 99);
}

TEST(StoneAndEnemy, AStoneWhosePathMissesTheEnemyStunsNothing) {
    struct Case {
        const char* what;
        float aside;  ///< units to the left of the line to the enemy
        float yaw;    ///< the thrower's facing
    } cases[] = {
        {"thrown past its side", 2, 0},
        {"thrown across the enemy's line", 0, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChaseWorld w;
        Peer& ann = *w.others[0];
        StandBehindEnemy(w, ann, 5, c.aside);
        if (c.yaw != 0) w.Put(ann, ChaseWorld::Survivor(ann, ann).Position(), c.yaw);
        PressE(ann);
        std::map<Peer*, std::size_t> most;
        const double thrown = w.Now();
        while (w.Now() < thrown + 4.5) {
            w.Advance(1.0 / 60);
            for (auto& p : w.peers) most[p.get()] = std::max(most[p.get()], Stones(*p));
        }
        for (auto& p : w.peers) EXPECT_EQ(most[p.get()], 1u) << p->name << " launched its stone";
        for (auto& p : w.peers) {
            SCOPED_TRACE(p->name);
            EXPECT_EQ(Hurts(w, *p), 0);
            EXPECT_EQ(Stones(*p), 0u);
        }
        EXPECT_EQ(w.On<platform::LocomotionController>(*w.owner).WalkSpeed(), MatchWorld::M(*w.owner).EnemySpeed());
    }
}

}  // namespace
