// The enemy character as the match makes it, on three peers: what other parts of the game find
// on it, where its bat sits, and whose screen shows its attack controls.

#include "tests/enemy/EnemyFixture.h"

namespace {

using namespace enemytest;

bool Overlap(const platform::Bounds& a, const platform::Bounds& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y && a.min.z < b.max.z &&
           b.min.z < a.max.z;
}

TEST(EnemyTemplate, TheBatStaysClearOfItsCharacterAndOnlyTheOwnerSeesTheAttackControls) {
    EnemyWorld w;
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        const bool owner = p.get() == w.owner;
        SceneObject& enemy = w.Enemy(*p);
        EXPECT_EQ(enemy.Tag(), "Enemy");
        EXPECT_EQ(enemy.Layer(), p->engine->Physics().LayerIndex("Enemy"));
        auto character = enemy.GetComponent<platform::CapsuleCollider>();
        ASSERT_TRUE(character);
        EXPECT_FALSE(character->IsTrigger());

        auto bat = w.Part(*p, "Bat").GetComponent<platform::BoxCollider>();
        ASSERT_TRUE(bat);
        EXPECT_TRUE(bat->IsTrigger());
        for (const auto& own : enemy.GetComponentsInChildren<platform::Collider>(true))
            if (own.Get() != bat.Get()) {
                EXPECT_FALSE(Overlap(bat->WorldBounds(), own->WorldBounds()));
            }

        EXPECT_EQ(w.Part(*p, "AttackControls").ActiveSelf(), owner);
        EXPECT_FALSE(w.Part(*p, "AttackBar").ActiveSelf());
    }
}

}  // namespace
