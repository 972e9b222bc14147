// The survivor's interactions, on its owner's device: the timed ones (item, cage key, exit), a
// hit or turning away that cancels one, and doors with and without their key.

#include <algorithm>
#include <cmath>

#include "match/MatchEvents.h"
#include "tests/survivor/SurvivorWorld.h"
#include "world/DoorManager.h"

namespace {

using namespace survivortest;
using survivor::PickUpManager;
using survivor::PlayerHealth;

constexpr std::uint8_t kTop = MyGameManager::TopMessageEventCode;
constexpr std::uint8_t kBottom = MyGameManager::BottomMessageEventCode;
constexpr std::uint8_t kRelease = MyGameManager::ReleaseMessageEventCode;

/// A step in from the exit, which stands in the map's west wall, facing it.
const Vec3 kBeforeTheExit{-119.2f, 0, 10};
constexpr float kTowardsTheExit = 270;

void Interact(SurvivorWorld& w, int who) {
    w.On(who, [&] { w.Part<PickUpManager>(who, who).PickUpItem(); });
}
/// The survivor side holds every item: three notices, as pick-ups would send them.
void HoldAllItems(SurvivorWorld& w) {
    MatchWorld::On(w.P(0), [](MyGameManager& m) {
        for (const char* colour : {"Blue", "Red", "Green"}) m.SendMsg(match::texts::PickedUp("Ann", colour, false), 1);
    });
    w.Advance(0.3);
}

struct TimedCase {
    const char* name;
    float seconds;
    std::function<void(SurvivorWorld&)> face;      ///< puts peer 1's survivor before the object
    std::function<bool(SurvivorWorld&)> happened;  ///< the effect, as peer 0 sees it
};

const TimedCase kTimed[] = {
    {"the blue item", 3,
     [](SurvivorWorld& w) {
         Vec3 at = w.PickUp(1, "Item", 1)->Position();
         w.Put(1, at + Vec3{0, 0, -1}, 0);
     },
     [](SurvivorWorld& w) {
         auto tops = w.Texts(0, kTop);
         return w.PickUp(0, "Item", 1) == nullptr && !tops.empty() &&
                tops.back() == "<color=#FF0000>p2</color> has picked up Blue item";
     }},
    {"the cage key", 3, [](SurvivorWorld& w) { w.Put(1, {7, 0, 2}, -90); },
     [](SurvivorWorld& w) {
         return MatchWorld::Events(w.P(0), kRelease).size() == 1 &&
                w.Texts(0, kBottom) == std::vector<std::string>{match::texts::kReleasedAll};
     }},
    {"the exit with all items", 6,
     [](SurvivorWorld& w) {
         HoldAllItems(w);
         w.Put(1, kBeforeTheExit, kTowardsTheExit);
     },
     [](SurvivorWorld& w) { return MatchWorld::Winners(w.P(0)) == std::vector<int>{match::kSurvivorSide}; }},
};

TEST(Interaction, ATimedOneTakesItsTimeFacingTheObjectThenTakesEffectForAll) {
    for (const TimedCase& c : kTimed) {
        SCOPED_TRACE(c.name);
        SurvivorWorld w(2);
        c.face(w);
        Interact(w, 1);
        w.Advance(0.2);
        for (int on : {0, 1}) EXPECT_TRUE(w.Part<platform::Animator>(on, 1).GetBool(PickUpManager::kInteract)) << "every peer sees it interact";
        EXPECT_TRUE(w.Part<PickUpManager>(1, 1).progressbar->Object().ActiveSelf());
        w.Advance(c.seconds - 0.4);
        EXPECT_FALSE(c.happened(w)) << "too early";
        w.Advance(0.4);
        EXPECT_TRUE(c.happened(w));
        EXPECT_FALSE(w.Part<platform::Animator>(0, 1).GetBool(PickUpManager::kInteract));
        EXPECT_FALSE(w.Part<PickUpManager>(1, 1).progressbar->Object().ActiveSelf());
    }
}

TEST(Interaction, TheCageKeyAnnouncesTheRescueOnEveryScreenAtItsStart) {
    SurvivorWorld w(2);
    w.Put(1, {7, 0, 2}, -90);
    Interact(w, 1);
    w.Advance(0.2);
    EXPECT_EQ(MatchWorld::M(w.P(0)).topText->Text(), match::texts::kRescueStarted);
}

TEST(Interaction, TurningAwayInTheLastFrameBeforeTheBarFillsCancelsIt) {
    SurvivorWorld w(2);
    w.Put(1, {7, 0, 2}, -90);
    auto& hands = w.Part<PickUpManager>(1, 1);
    Interact(w, 1);
    // One frame (1/60 s) of a 3 s bar is 1/180 of it: stop with one frame left, and turn away.
    w.Until([&] { return hands.progressbar->FillAmount() >= 1 - 1.5f / 180; }, 4);
    ASSERT_LT(hands.progressbar->FillAmount(), 1);
    w.On(1, [&] { w.Survivor(1, 1).SetRotation(Facing(90)); });
    w.Advance(1);
    EXPECT_TRUE(MatchWorld::Events(w.P(0), kRelease).empty());
    EXPECT_FALSE(hands._picking);
    EXPECT_FALSE(hands.progressbar->Object().ActiveSelf());
    EXPECT_FALSE(w.Part<platform::Animator>(0, 1).GetBool(PickUpManager::kInteract));
}

TEST(Interaction, TurningAwayMidwayEndsItAtTheNextFrame) {
    SurvivorWorld w(2);
    w.Put(1, {7, 0, 2}, -90);
    auto& hands = w.Part<PickUpManager>(1, 1);
    Interact(w, 1);
    w.Advance(1);
    w.On(1, [&] { w.Survivor(1, 1).SetRotation(Facing(90)); });
    w.Advance(0.1);
    EXPECT_FALSE(hands._picking);
    EXPECT_FALSE(hands.progressbar->Object().ActiveSelf());
}

TEST(Interaction, AHitDuringOneCancelsIt) {
    SurvivorWorld w(2);
    w.Put(1, {7, 0, 2}, -90);
    Interact(w, 1);
    w.Advance(1);
    w.On(0, [&] { w.Part<PlayerHealth>(0, 1).TakeDamage(); });
    w.Advance(0.2);
    auto& hands = w.Part<PickUpManager>(1, 1);
    EXPECT_FALSE(hands._picking);
    EXPECT_FALSE(hands.progressbar->Object().ActiveSelf());
    w.Advance(3);
    EXPECT_TRUE(MatchWorld::Events(w.P(0), kRelease).empty()) << "the prisoners stay";
    EXPECT_FALSE(w.Part<platform::Animator>(0, 1).GetBool(PickUpManager::kInteract));
}

TEST(Interaction, TheExitWithoutAllItemsOnlySaysSo) {
    SurvivorWorld w(2);
    w.Put(1, kBeforeTheExit, kTowardsTheExit);
    Interact(w, 1);
    w.Advance(0.1);
    EXPECT_EQ(MatchWorld::M(w.P(1)).topText->Text(), "You need All Items to escape");
    EXPECT_FALSE(w.Part<PickUpManager>(1, 1)._picking);
    w.Advance(7);
    EXPECT_TRUE(MatchWorld::Winners(w.P(0)).empty());
}

TEST(Interaction, AnExitThatCompletesAfterTheMatchIsOverSendsNothing) {
    SurvivorWorld w(2);
    HoldAllItems(w);
    w.Put(1, kBeforeTheExit, kTowardsTheExit);
    Interact(w, 1);
    w.Advance(2);
    MatchWorld::On(w.P(0), [](MyGameManager& m) { m.EndGame(match::kEnemySide); });  // the clock ran out meanwhile
    w.Advance(5);
    EXPECT_EQ(MatchWorld::Winners(w.P(0)), std::vector<int>{match::kEnemySide});
}

TEST(Interaction, AskingAgainWhileOneRunsStartsNoSecondOne) {
    for (const TimedCase& c : kTimed) {
        SCOPED_TRACE(c.name);
        SurvivorWorld w(2);
        c.face(w);
        auto& hands = w.Part<PickUpManager>(1, 1);
        Interact(w, 1);
        w.Advance(c.seconds / 2);
        Interact(w, 1);  // the on-screen control, pressed again halfway
        w.Advance(0.1);
        EXPECT_GT(hands.progressbar->FillAmount(), 0.5f) << "the bar runs on from where it was";
        w.Advance(c.seconds / 2);
        EXPECT_TRUE(c.happened(w));
        EXPECT_FALSE(hands.progressbar->Object().ActiveSelf());
        const auto tops = w.Texts(0, kTop);
        EXPECT_LE(std::count(tops.begin(), tops.end(), match::texts::kRescueStarted), 1) << "one rescue, one notice";
    }
}

TEST(Interaction, ReachesOneUnitAhead) {
    // The cage key's near face stands 0.7 units before a survivor at x = 7, 0.95 before one at
    // 7.25, 1.1 before one at 7.4 and 1.2 before one at 7.5.
    for (float x : {7.0f, 7.25f, 7.4f, 7.5f}) {
        SCOPED_TRACE(x);
        SurvivorWorld w(2);
        w.Put(1, {x, 0, 2}, -90);
        Interact(w, 1);
        w.Advance(0.2);
        EXPECT_EQ(w.Part<PickUpManager>(1, 1)._picking, x < 7.3f);
    }
}

// The look ray passes volumes on the layer "Ignore Raycast" (the map's spawn and release areas
// are such volumes), so one of them in front does not stand between the survivor and the key.
TEST(Interaction, AVolumeOnTheLayerIgnoreRaycastInFrontDoesNotBlockTheLook) {
    SurvivorWorld w(2);
    w.Put(1, {7, 0, 2}, -90);
    w.On(1, [&] {
        SceneObject& s = w.Survivor(1, 1);
        auto volume = w.P(1).engine->Scenes().CreateObject("Volume");
        volume->SetLayer(w.P(1).engine->Physics().LayerIndex("Ignore Raycast"));
        auto& box = volume->AddComponent<platform::BoxCollider>();
        box.SetSize({2, 2, 0.2f});
        box.SetTrigger(true);
        volume->SetPosition(s.Position() + s.Forward() * 0.3f);
        volume->SetRotation(s.Rotation());
    });
    Interact(w, 1);
    w.Advance(0.2);
    EXPECT_TRUE(w.Part<PickUpManager>(1, 1)._picking);
}

TEST(Interaction, OnlyTheOwnersDeviceActsForASurvivor) {
    SurvivorWorld w(2);
    w.Put(1, {7, 0, 2}, -90);  // p2's survivor faces the cage key
    // p1 presses P: every copy on its device reads the key, but p2's survivor is not p1's to move.
    w.P(0).engine->Input().Press(platform::KeyCode::P);
    w.Advance(4);
    EXPECT_FALSE(w.Part<PickUpManager>(0, 1)._picking);
    for (int on : {0, 1}) {
        EXPECT_TRUE(w.Texts(on, kTop).empty()) << w.P(on).name;
        EXPECT_TRUE(MatchWorld::Events(w.P(on), kRelease).empty()) << w.P(on).name;
    }
}

// While it runs, the look sees only interactable objects: another of them coming in front (a
// door panel swinging in between) ends the interaction, a plain prop does not stand in its way.
TEST(Interaction, AnotherInteractableComingInFrontEndsItAPlainPropDoesNot) {
    struct Case {
        const char* name;
        const char* tag;
        const char* layer;
        bool ends;
    };
    const Case cases[] = {
        {"a door panel on the interactable layer", "Door", "Interactable", true},
        {"a prop on the default layer", "Untagged", "Default", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurvivorWorld w(2);
        w.Put(1, {7, 0, 2}, -90);
        auto& hands = w.Part<PickUpManager>(1, 1);
        Interact(w, 1);
        w.Advance(1);
        w.On(1, [&] {
            SceneObject& s = w.Survivor(1, 1);
            auto panel = w.P(1).engine->Scenes().CreateObject("Panel");
            panel->SetTag(c.tag);
            panel->SetLayer(w.P(1).engine->Physics().LayerIndex(c.layer));
            panel->AddComponent<platform::BoxCollider>().SetSize({2, 2, 0.1f});
            panel->SetPosition(s.Position() + s.Forward() * 0.3f);
            panel->SetRotation(s.Rotation());
        });
        w.Advance(0.1);
        EXPECT_EQ(hands._picking, !c.ends);
        EXPECT_EQ(hands.progressbar->Object().ActiveSelf(), !c.ends);
        w.Advance(3);
        EXPECT_EQ(MatchWorld::Events(w.P(0), kRelease).size(), c.ends ? 0u : 1u);
    }
}

world::DoorManager& BlueDoor(SurvivorWorld& w, int on) {
    for (const auto& d : w.P(on).engine->Scenes().FindComponentsOfType<world::DoorManager>())
        if (d->DoorType() == 1) return *d;
    throw std::runtime_error("no blue door");
}
/// How far the door has turned from shut, in degrees (0 to 180).
float Turned(world::DoorManager& door, Vec3 shutRight) {
    return std::acos(std::clamp(Dot(door.Object().Right(), shutRight), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

TEST(Door, WithoutItsKeyStaysShutAndSaysWhichKeyIsNeeded) {
    SurvivorWorld w(2);
    w.Put(1, {-25, 0, 18.5f}, 0);
    Interact(w, 1);
    w.Advance(1);
    EXPECT_EQ(MatchWorld::M(w.P(1)).topText->Text(), "You need Blue Key to open this door");
    for (int on : {0, 1}) {
        EXPECT_FALSE(BlueDoor(w, on).isopen);
        EXPECT_FALSE(BlueDoor(w, on).Object().GetComponent<platform::Collider>()->IsTrigger());
        EXPECT_FALSE(w.P(on).engine->Navigation().IsDoorOpen(BlueDoor(w, on).Object()));
    }
}

TEST(Door, WithItsKeyOpensOnEveryPeer) {
    SurvivorWorld w(3);
    const Vec3 shut = BlueDoor(w, 0).Object().Right();
    MatchWorld::On(w.P(0), [](MyGameManager& m) { m.SendMsg(match::texts::PickedUp("Ann", "Blue", true), 1); });
    w.Advance(0.3);
    w.Put(1, {-25, 0, 18.5f}, 0);
    Interact(w, 1);
    w.Advance(1);
    for (int on = 0; on < 3; ++on) {
        SCOPED_TRACE(w.P(on).name);
        auto& door = BlueDoor(w, on);
        EXPECT_TRUE(door.isopen);
        EXPECT_TRUE(door.Object().GetComponent<platform::Collider>()->IsTrigger());
        // Bots' paths go through it from now on, on whichever peer drives them.
        EXPECT_TRUE(w.P(on).engine->Navigation().IsDoorOpen(door.Object()));
        EXPECT_NEAR(Turned(door, shut), 90, 0.5f);
        EXPECT_EQ(door.Object().GetComponent<platform::AudioSource>()->OneShotCount(), 1);
    }
    // Open: asking again sends nothing.
    w.On(0, [&] { BlueDoor(w, 0).OpenDoor(); });
    w.Advance(1);
    EXPECT_NEAR(Turned(BlueDoor(w, 2), shut), 90, 0.5f);
}

// A door opens at once, whatever the hands are doing: asked with the on-screen control while a
// timed interaction still runs, it opens for everybody.
TEST(Door, OpensWhenAskedWhileATimedInteractionRuns) {
    SurvivorWorld w(2);
    MatchWorld::On(w.P(0), [](MyGameManager& m) { m.SendMsg(match::texts::PickedUp("Ann", "Blue", true), 1); });
    w.Advance(0.3);
    w.Put(1, {7, 0, 2}, -90);
    auto& hands = w.Part<PickUpManager>(1, 1);
    Interact(w, 1);
    w.Advance(0.5);
    ASSERT_TRUE(hands._picking);
    w.On(1, [&] {
        SceneObject& s = w.Survivor(1, 1);
        s.SetPosition({-25, 0, 18.5f});
        s.SetRotation(Facing(0));
        hands.PickUpItem();
    });
    w.Advance(1);
    for (int on : {0, 1}) EXPECT_TRUE(BlueDoor(w, on).isopen) << w.P(on).name;
}

TEST(Door, TwoPeersOpeningItAtOnceTurnItTwice) {
    SurvivorWorld w(2);
    const Vec3 shut = BlueDoor(w, 0).Object().Right();
    for (int on : {0, 1}) w.On(on, [&] { BlueDoor(w, on).OpenDoor(); });
    w.Advance(1.5);
    for (int on : {0, 1}) {
        EXPECT_TRUE(BlueDoor(w, on).isopen);
        EXPECT_NEAR(Turned(BlueDoor(w, on), shut), 180, 0.5f);
    }
}

}  // namespace
