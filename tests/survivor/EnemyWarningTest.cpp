// The enemy-near warning on the owner's device: it starts for an enemy in sight within 10 units,
// keeps playing while one stays near out of sight, and stops once none is near. A stand-in on
// the layer "Enemy" tagged "Enemy" plays the enemy, on every peer at the same place.

#include "tests/survivor/SurvivorWorld.h"

namespace {

using namespace survivortest;

struct Warning {
    SurvivorWorld world{2};
    std::vector<platform::Handle<SceneObject>> standIns;

    Warning() {
        for (auto& peer : world.peers) {
            auto enemy = peer->engine->Scenes().CreateObject("StandInEnemy");
            enemy->SetTag("Enemy");
            enemy->SetLayer(peer->engine->Physics().LayerIndex("Enemy"));
            auto& box = enemy->AddComponent<platform::BoxCollider>();
            box.SetSize({1, 2, 1});
            box.SetCenter({0, 1, 0});
            enemy->SetPosition({0, 0, 100});
            standIns.push_back(enemy);
        }
    }
    void MoveEnemy(Vec3 to) {
        for (auto& e : standIns) e->SetPosition(to);
        world.Advance(1.05);  // one check
    }
    bool Playing(int on) { return world.Part<platform::AudioSource>(on, 0).IsPlaying(); }
};

/// What stands halfway between the survivor and the enemy.
enum class Between { Nothing, AnotherSurvivor, AnIgnoreRaycastVolume };

struct SightCase {
    const char* name;
    Vec3 survivor;
    Vec3 enemy;
    bool starts;
    Between between = Between::Nothing;
};

TEST(EnemyWarning, StartsOnlyForAnEnemyInSightWithinTenUnits) {
    const SightCase cases[] = {
        {"in the open, 9 units off", {-14, 0, -17}, {-6, 0, -13}, true},
        {"9 units off behind a wall", {-14, 0, -17}, {-14, 0, -8}, false},
        {"behind the jail's wall, which sight passes", {0, 0, -5}, {0, 0, 2}, true},
        {"in the open, its near side 9.3 units off", {-14, 0, -17}, {-4.2f, 0, -17}, true},
        {"in the open, 11 units off", {-14, 0, -17}, {-3, 0, -17}, false},
        // Sight passes survivors and the volumes on the layer "Ignore Raycast".
        {"another survivor in between", {-14, 0, -17}, {-6, 0, -13}, true, Between::AnotherSurvivor},
        {"a volume on the layer Ignore Raycast in between", {-14, 0, -17}, {-6, 0, -13}, true,
         Between::AnIgnoreRaycastVolume},
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.name);
        Warning w;
        w.world.Put(0, c.survivor);
        const Vec3 halfway = (c.survivor + c.enemy) * 0.5f;
        if (c.between == Between::AnotherSurvivor) w.world.Put(1, halfway);
        if (c.between == Between::AnIgnoreRaycastVolume) {
            platform::Engine& owner = *w.world.P(0).engine;
            auto volume = owner.Scenes().CreateObject("Volume");
            volume->SetLayer(owner.Physics().LayerIndex("Ignore Raycast"));
            volume->SetPosition(halfway + Vec3{0, 1.5f, 0});
            auto& box = volume->AddComponent<platform::BoxCollider>();
            box.SetSize({2, 3, 2});
            box.SetTrigger(true);
        }
        w.MoveEnemy(c.enemy);
        EXPECT_EQ(w.Playing(0), c.starts);
        EXPECT_FALSE(w.Playing(1)) << "only the owner's device checks";
    }
}

TEST(EnemyWarning, KeepsPlayingWhileAnEnemyStaysNearOutOfSightAndStopsWhenNoneIsNear) {
    Warning w;
    w.world.Put(0, {-14, 0, -17});
    w.MoveEnemy({-14, 0, -8});  // behind the wall
    EXPECT_FALSE(w.Playing(0));
    w.MoveEnemy({-6, 0, -13});  // steps into sight
    EXPECT_TRUE(w.Playing(0));
    w.MoveEnemy({-6, 0, -13});  // stays in sight for another check
    EXPECT_EQ(w.world.Part<platform::AudioSource>(0, 0).PlayCount(), 1) << "the looping warning is not restarted";
    w.MoveEnemy({-14, 0, -8});  // back behind the wall, still near
    EXPECT_TRUE(w.Playing(0));
    w.MoveEnemy({-14, 0, 0});  // 17 units off
    EXPECT_FALSE(w.Playing(0));
}

// The check runs once a second: the warning that one check started is stopped, for an enemy gone
// at once, by the next check a second later, not sooner.
TEST(EnemyWarning, IsCheckedOnceASecond) {
    Warning w;
    w.world.Put(0, {-14, 0, -17});
    for (auto& e : w.standIns) e->SetPosition({-6, 0, -13});
    ASSERT_TRUE(w.world.Until([&] { return w.Playing(0); }, 1.5));
    const double started = w.world.runner.Now();
    for (auto& e : w.standIns) e->SetPosition({-14, 0, 0});  // 17 units off
    ASSERT_TRUE(w.world.Until([&] { return !w.Playing(0); }, 1.5));
    EXPECT_NEAR(w.world.runner.Now() - started, 1.0, 1.5 / 60);
}

// Each enemy collider near the survivor gets its own sight line: one whose line meets nothing (a
// collider reaching in from above, its object overhead) does not end the look at the others.
TEST(EnemyWarning, AnEnemyColliderWhoseSightLineMeetsNothingDoesNotHideTheNextOne) {
    for (bool overheadFirst : {true, false}) {
        SCOPED_TRACE(overheadFirst ? "the overhead one made first" : "the one in sight made first");
        Warning w;
        w.world.Put(0, {-14, 0, -17});
        platform::Engine& owner = *w.world.P(0).engine;
        auto overhead = owner.Scenes().CreateObject("Overhead");
        overhead->SetTag("Enemy");
        overhead->SetLayer(owner.Physics().LayerIndex("Enemy"));
        overhead->SetPosition({-14, 9, -17});
        // The box stands 3 units to the side of its object: inside the 10 units, off the line.
        auto& box = overhead->AddComponent<platform::BoxCollider>();
        box.SetSize({1, 1, 1});
        box.SetCenter({3, 0, 0});
        if (overheadFirst) {
            // The fixture's stand-in was made before; a fresh one made after takes its place.
            w.standIns[0]->SetPosition({0, 0, 100});
            auto late = owner.Scenes().CreateObject("LateStandIn");
            late->SetTag("Enemy");
            late->SetLayer(owner.Physics().LayerIndex("Enemy"));
            auto& b = late->AddComponent<platform::BoxCollider>();
            b.SetSize({1, 2, 1});
            b.SetCenter({0, 1, 0});
            late->SetPosition({-6, 0, -13});
            w.world.Advance(1.05);
        } else {
            w.MoveEnemy({-6, 0, -13});  // in sight
        }
        EXPECT_TRUE(w.Playing(0));
    }
}

TEST(SurvivorLabel, OthersSeeTheOwnersNameWithoutItsNumberAndTheOwnerSeesNone) {
    SurvivorWorld world(2);
    auto& own = world.Part<survivor::PlayerManager>(0, 0);
    auto& other = world.Part<survivor::PlayerManager>(1, 0);
    EXPECT_FALSE(own.text->Object().ActiveSelf());
    EXPECT_TRUE(other.text->Object().ActiveSelf());
    EXPECT_EQ(other.text->Text(), "p1");
}

}  // namespace
