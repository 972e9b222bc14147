// The enemy's stun by stones on three peers of a running match on the default map: only the
// owner's stones count, one stun lasts two seconds from the first stone, and a stun during a
// swing meets the swing's own change of speed.

#include "tests/enemy/EnemyFixture.h"

namespace {

using namespace enemytest;
using enemy::EnemyHealth;
using platform::Animator;
using platform::LocomotionController;

int Hurts(EnemyWorld& w, Peer& p) { return w.On<Animator>(p).TriggerCount(EnemyHealth::Hurt); }
int Timeouts(EnemyWorld& w, Peer& p) { return w.On<Animator>(p).TriggerCount(EnemyHealth::Timeout); }
bool Stunned(EnemyWorld& w) { return w.On<EnemyHealth>(*w.owner).IsHurt(); }
float Speed(EnemyWorld& w) { return w.On<LocomotionController>(*w.owner).WalkSpeed(); }

TEST(EnemyStun, AStoneOnTheOwnersDeviceStunsEveryCopyForTwoSecondsFromTheFirstStone) {
    EnemyWorld w;
    const float enemySpeed = MatchWorld::M(*w.owner).EnemySpeed();
    ASSERT_EQ(Speed(w), enemySpeed);
    w.Throw(*w.owner);
    ASSERT_TRUE(w.Until([&] { return Stunned(w); }));
    const double stunned = w.Now();
    EXPECT_EQ(Speed(w), 0);
    EXPECT_EQ(w.On<LocomotionController>(*w.owner).RunSpeed(), 0);

    w.Advance(1);
    w.Throw(*w.owner);  // lands during the stun
    w.Advance(0.9);
    EXPECT_TRUE(Stunned(w));
    EXPECT_EQ(Speed(w), 0);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(Hurts(w, *p), 1);
        EXPECT_EQ(Timeouts(w, *p), 0);
    }
    for (Peer* p : w.others) EXPECT_FALSE(w.On<EnemyHealth>(*p).IsHurt()) << p->name;

    ASSERT_TRUE(w.Until([&] { return !Stunned(w); }));
    EXPECT_NEAR(w.Now() - stunned, 2.0, 0.02);
    EXPECT_EQ(Speed(w), enemySpeed);
    EXPECT_EQ(w.On<LocomotionController>(*w.owner).RunSpeed(), enemySpeed);
    w.Advance(3);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(Hurts(w, *p), 1) << "the second stone sent nothing";
        EXPECT_EQ(Timeouts(w, *p), 1);
    }
}

// The owner's copy itself refuses a stun call that comes during the stun, not only the stone
// contact before it: a duplicate call neither plays "Hurt" again nor starts a second end.
TEST(EnemyStun, AStunCallReachingTheOwnersCopyDuringTheStunIsNotPlayedAgain) {
    EnemyWorld w;
    w.Throw(*w.owner);
    ASSERT_TRUE(w.Until([&] { return Stunned(w); }));
    const double stunned = w.Now();
    w.Advance(0.5);
    {
        platform::CurrentEngineScope current(*w.owner->engine);
        w.Enemy(*w.owner).GetComponent<platform::NetworkView>()->CallRemote("RPC_StoneHit", platform::RemoteTarget::All);
    }
    EXPECT_EQ(Hurts(w, *w.owner), 1);
    ASSERT_TRUE(w.Until([&] { return !Stunned(w); }));
    EXPECT_NEAR(w.Now() - stunned, 2.0, 0.02) << "counted from the first call";
    w.Advance(1);
    EXPECT_EQ(Hurts(w, *w.owner), 1);
    EXPECT_EQ(Timeouts(w, *w.owner), 1) << "one end of the stun";
}

TEST(EnemyStun, AStoneOnAnotherDeviceChangesNothingAnywhere) {
    EnemyWorld w;
    for (Peer* p : w.others) w.Throw(*p);
    w.Advance(2);
    EXPECT_FALSE(Stunned(w));
    EXPECT_EQ(Speed(w), MatchWorld::M(*w.owner).EnemySpeed());
    for (auto& p : w.peers) EXPECT_EQ(Hurts(w, *p), 0) << p->name;
}

TEST(EnemyStun, AStunDuringASwingStopsTheEnemyTheSwingsEndFreesItEarlyAndTheStunsEndAgain) {
    EnemyWorld w;
    const float enemySpeed = MatchWorld::M(*w.owner).EnemySpeed();
    auto& clip = w.On<ClipEvents>(*w.owner);
    w.PressB();
    w.Advance(0.1);
    ASSERT_EQ(Speed(w), 0) << "the swing stops the enemy";
    w.Throw(*w.owner);
    ASSERT_TRUE(w.Until([&] { return Stunned(w); }));
    const double stunned = w.Now();
    ASSERT_TRUE(clip.ended.empty()) << "the stone lands before the swing ends";
    EXPECT_EQ(Speed(w), 0);

    ASSERT_TRUE(w.Until([&] { return !clip.ended.empty(); }));
    EXPECT_TRUE(Stunned(w));
    EXPECT_EQ(Speed(w), enemySpeed) << "the swing's end gives the speed back during the stun";
    w.PressB();
    w.Advance(0.2);
    EXPECT_EQ(w.On<Animator>(*w.owner).TriggerCount(enemy::BatAttack::Attack), 1) << "still no swing";

    ASSERT_TRUE(w.Until([&] { return !Stunned(w); }));
    EXPECT_NEAR(w.Now() - stunned, 2.0, 0.02);
    EXPECT_EQ(Speed(w), enemySpeed);
}

}  // namespace
