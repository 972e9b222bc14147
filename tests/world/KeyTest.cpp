// Keys and items as networked objects: taken by touch, destroyed for everybody by the master
// client, also for late joiners and when the master client changes; bad remote calls dropped.

#include <algorithm>

#include "match/MatchEvents.h"
#include "tests/engine/physics/PhysicsScene.h"
#include "tests/support/ErrorWatch.h"
#include "tests/survivor/SurvivorWorld.h"
#include "world/DoorManager.h"

namespace {

using namespace survivortest;

constexpr std::uint8_t kTop = MyGameManager::TopMessageEventCode;

TEST(Key, TouchingOneTakesItForTheSideAndItGoesForEverybody) {
    SurvivorWorld w(3);
    const Vec3 key = w.PickUp(2, "Key", 2)->Position();
    w.Put(2, key);  // a non-master peer's survivor steps onto the red key
    w.Advance(0.5);
    for (int on = 0; on < 3; ++on) {
        SCOPED_TRACE(w.P(on).name);
        EXPECT_EQ(w.Texts(on, kTop), std::vector<std::string>{"<color=#FF0000>p3</color> has picked up Red key"});
        EXPECT_TRUE(MatchWorld::M(w.P(on)).hasRedKey);
        EXPECT_EQ(w.PickUp(on, "Key", 2), nullptr);
        EXPECT_NE(w.PickUp(on, "Key", 1), nullptr);
    }
}

// Two survivors stepping onto one key at once each send its destroy before either hears of the
// other's: the second reaches the master client after the key went there, and is dropped there
// as the race it is, with no error line.
TEST(Key, TwoSurvivorsTouchingOneAtOnceTakeItWithoutAnError) {
    SurvivorWorld w(3);
    const Vec3 key = w.PickUp(1, "Key", 2)->Position();
    for (int owner : {1, 2})
        w.On(owner, [&] {
            SceneObject& s = w.Survivor(owner, owner);
            s.SetPosition(key);
            s.GetComponent<platform::TransformSync>()->Teleport();
        });
    w.Advance(0.5);
    for (int on = 0; on < 3; ++on) {
        SCOPED_TRACE(w.P(on).name);
        EXPECT_FALSE(w.Texts(on, kTop).empty());
        EXPECT_TRUE(MatchWorld::M(w.P(on)).hasRedKey);
        EXPECT_EQ(w.PickUp(on, "Key", 2), nullptr);
    }
}

// A key is taken by touch whatever the hands are doing: a survivor busy at the cage key still
// takes a key that comes to it, and the rescue goes on.
TEST(Key, TouchingOneDuringAnInteractionTakesItAndTheInteractionGoesOn) {
    SurvivorWorld w(2);
    w.Put(1, {7, 0, 2}, -90);  // facing the cage key
    auto& hands = w.Part<survivor::PickUpManager>(1, 1);
    w.On(1, [&] { hands.PickUpItem(); });
    w.Advance(0.5);
    ASSERT_TRUE(hands._picking);
    w.PickUp(1, "Key", 1)->SetPosition(w.Survivor(1, 1).Position());
    w.Advance(0.5);
    EXPECT_TRUE(hands._picking);
    for (int on : {0, 1}) {
        SCOPED_TRACE(w.P(on).name);
        const auto tops = w.Texts(on, kTop);
        EXPECT_EQ(std::count(tops.begin(), tops.end(), "<color=#FF0000>p2</color> has picked up Blue key"), 1);
        EXPECT_TRUE(MatchWorld::M(w.P(on)).hasBlueKey);
        EXPECT_EQ(w.PickUp(on, "Key", 1), nullptr);
    }
}

TEST(Key, FacingOneAndAskingDoesNothing) {
    SurvivorWorld w(2);
    const Vec3 key = w.PickUp(1, "Key", 1)->Position();
    w.Put(1, key + Vec3{0, 0, -1}, 0);
    w.On(1, [&] { w.Part<survivor::PickUpManager>(1, 1).PickUpItem(); });
    w.Advance(4);
    EXPECT_TRUE(w.Texts(0, kTop).empty());
    EXPECT_NE(w.PickUp(0, "Key", 1), nullptr);
}

TEST(Key, ALateJoinerAfterAKeyWasTakenHasNoneOfIt) {
    SurvivorWorld w(2);
    w.Put(1, w.PickUp(1, "Key", 3)->Position());
    w.Advance(0.5);
    ASSERT_EQ(w.PickUp(0, "Key", 3), nullptr);
    w.Join("late");
    w.Advance(0.5);
    EXPECT_EQ(w.PickUp(2, "Key", 3), nullptr);
    EXPECT_NE(w.PickUp(2, "Key", 1), nullptr);
}

TEST(Key, ADestroyThatReachedAPeerJustBeforeItBecameMasterIsCarriedOutByIt) {
    SurvivorWorld w(3);
    // The call reached p2 and p3, but the master client went before acting on it.
    for (int on : {1, 2}) w.On(on, [&] { w.PickUp(on, "Item", 2)->GetComponent<world::KeyType>()->RPC_Destroy(); });
    ASSERT_NE(w.PickUp(1, "Item", 2), nullptr);
    w.P(0).Net().LeaveRoom(false);
    w.Advance(1);
    for (int on : {1, 2}) {
        EXPECT_EQ(w.PickUp(on, "Item", 2), nullptr) << w.P(on).name;
        EXPECT_NE(w.PickUp(on, "Item", 1), nullptr);
    }
}

// The call waits in the room for those who come later: a peer that joins after the taker left
// and before the master client acted on it still carries out the destruction once it is master.
TEST(Key, ADestroyWaitingInTheRoomIsCarriedOutByALateJoinerThatBecomesMaster) {
    SurvivorWorld w(2);
    // The master client hears of nothing for a while, and then goes for good.
    w.network.SetLink(*w.P(0).service, {.latency = 0.03, .downLatency = 30});
    w.Advance(0.1);
    w.On(1, [&] { w.PickUp(1, "Key", 3)->GetComponent<world::KeyType>()->NetworkDestroy(); });
    w.Advance(0.3);
    w.P(1).Net().LeaveRoom(false);
    w.Advance(0.5);
    w.Join("late");
    w.Advance(0.5);
    ASSERT_NE(w.PickUp(2, "Key", 3), nullptr) << "nobody has destroyed it yet";
    w.network.Cut(*w.P(0).service);
    ASSERT_TRUE(w.Until([&] { return w.P(2).Net().IsMasterClient(); }));
    w.Advance(0.5);
    EXPECT_EQ(w.PickUp(2, "Key", 3), nullptr);
    EXPECT_NE(w.PickUp(2, "Key", 1), nullptr);
}

// A key with a body of its own falls until it meets something: untagged ground holds it still
// for good, anything tagged leaves it to physics.
TEST(Key, ComesToRestForGoodOnUntaggedGroundOnly) {
    struct Case {
        const char* ground;
        bool kinematic;
    };
    for (const Case& c : {Case{"Untagged", true}, Case{"Player", false}}) {
        SCOPED_TRACE(c.ground);
        physicstest::SceneKit kit;
        testsupport::ErrorWatch errors;
        errors.Watch(kit.eng->Log(), "peer");
        auto& ground = kit.Box("Ground", {0, -0.5f, 0}, {10, 1, 10});
        ground.Object().SetTag(c.ground);
        auto& key = kit.Box("Key", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
        auto& body = kit.Body(key.Object());
        key.Object().AddComponent<world::KeyType>();
        kit.RunSeconds(2);
        EXPECT_EQ(body.IsKinematic(), c.kinematic);
        EXPECT_LT(key.Object().Position().y, 0.5f) << "it fell onto the ground";
        errors.Check();
    }
}

struct BadCall {
    const char* name;
    std::function<platform::NetworkView&(SurvivorWorld&)> view;
    std::vector<platform::NetworkValue> args;
};

TEST(RemoteCalls, WithMissingOrWrongTypedArgumentsAreDroppedWithOneErrorLine) {
    const BadCall cases[] = {
        {"RPC_GotHit", [](SurvivorWorld& w) -> platform::NetworkView& { return *w.Survivor(0, 1).GetComponent<platform::NetworkView>(); },
         {platform::NetworkValue::Int32(1)}},
        {"RPC_Anim", [](SurvivorWorld& w) -> platform::NetworkView& { return *w.Survivor(0, 1).GetComponent<platform::NetworkView>(); },
         {}},
        {"RPC_Anim", [](SurvivorWorld& w) -> platform::NetworkView& { return *w.Survivor(0, 1).GetComponent<platform::NetworkView>(); },
         {platform::NetworkValue::Int32(1)}},
        {"RPC_OpenDoor",
         [](SurvivorWorld& w) -> platform::NetworkView& {
             return *w.P(0).engine->Scenes().FindWithTag("Door").front()->GetComponent<platform::NetworkView>();
         },
         {platform::NetworkValue::String("now")}},
        {"RPC_Destroy", [](SurvivorWorld& w) -> platform::NetworkView& { return *w.PickUp(0, "Key", 1)->GetComponent<platform::NetworkView>(); },
         {platform::NetworkValue::Bool(true)}},
    };
    for (const BadCall& c : cases) {
        SCOPED_TRACE(c.name);
        SurvivorWorld w(2);
        w.errors.Expect(c.name);
        w.On(0, [&] { c.view(w).CallRemoteValues(c.name, platform::RemoteTarget::All, c.args); });
        w.Advance(3);
        EXPECT_EQ(w.errors.Count(c.name), 1u);
        EXPECT_TRUE(w.Texts(0, MyGameManager::BottomMessageEventCode).empty());
        EXPECT_NE(w.PickUp(1, "Key", 1), nullptr);
        EXPECT_FALSE(w.P(1).engine->Scenes().FindWithTag("Door").front()->GetComponent<world::DoorManager>()->isopen);
    }
}

}  // namespace
