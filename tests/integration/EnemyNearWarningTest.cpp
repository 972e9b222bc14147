// The survivor's enemy-near warning against the real enemy character, whose capsule is rounded at
// the feet: an enemy in plain sight within 10 units starts it on the survivor's own device, and it
// stops once the enemy is farther off.

#include "tests/integration/ChaseWorld.h"

namespace {

using namespace chasetest;

TEST(EnemyNearWarning, TheRealEnemyInSightStartsItAndOneFarOffStopsIt) {
    ChaseWorld w;
    Peer& ann = *w.others[0];
    Peer& bob = *w.others[1];
    w.Put(bob, {-25, 0, -25});  // far from everything
    auto warning = [&](Peer& on) { return ChaseWorld::Survivor(on, ann).GetComponent<platform::AudioSource>()->IsPlaying(); };
    w.Put(ann, enemytest::kOpenFloor + Vec3{-8, 0, -3});  // 8.5 units off, nothing between
    w.Advance(1.1);
    EXPECT_TRUE(warning(ann));
    for (Peer* p : {w.owner, &bob}) EXPECT_FALSE(warning(*p)) << p->name << " does not check for her";
    w.Put(ann, enemytest::kOpenFloor + Vec3{11, 0, 0});
    w.Advance(1.1);
    EXPECT_FALSE(warning(ann));
}

}  // namespace
