/*
 * Checks stone throwing across networked peers in virtual time, from the request to the end of the
 * stone's flight. A key press, a button click or iniThrow on the owner's copy spends a stone and
 * sends one call; each peer that gets it plays the clip and sound and launches a stone of its own
 * at the clip's release moment. The tests step whole frames and then read each peer's Throw,
 * Animator and stones. The fixture's TearDown checks the watched logs, so a test that provokes an
 * error must announce it beforehand.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/StoneTemplate.h"
#include "net/Codec.h"
#include "net/Message.h"
#include "platform/Collider.h"
#include "platform/InputDevice.h"
#include "survivor/ThrowHitManager.h"
#include "tests/survivor/ThrowWorld.h"

namespace {

using platform::KeyCode;
using platform::SceneObject;
using platform::Vec3;
using throwtest::Peer;
using throwtest::ThrowTest;
using throwtest::ThrowWorld;

// The step that ThrowWorld::Frame takes. Times are read between frames, so tolerances are given in
// multiples of it.
constexpr double kFrame = 1.0 / 60.0;

TEST_F(ThrowTest, EveryPeerLaunchesItsOwnStoneAtTheReleaseMomentOfItsThrowClip) {
    Peer& owner = AddPeer("ann");
    Peer& bob = AddPeer("bob");
    AddPeer("cat");
    const int id = Thrower(owner);

    // When each peer's throw began (the sound played) and when its stone appeared.
    struct Seen {
        // -1 stands for "not seen yet": watch fills a field while it is negative, and the later
        // checks against 0 fail if the event never came.
        double thrown = -1, stone = -1;
        Vec3 launch;  ///< the stone's velocity when first seen
    };
    // Sized once all three peers have joined; slot i belongs to peers[i], with the owner at 0.
    std::vector<Seen> seen(peers.size());
    auto watch = [&] {
        for (std::size_t i = 0; i < peers.size(); ++i) {
            Peer& p = *peers[i];
            const auto& t = ThrowOf(p, id);
            if (seen[i].thrown < 0 && t.Source->PlayCount() > 0) seen[i].thrown = runner.Now();
            if (seen[i].stone < 0 && !Stones(p).empty()) {
                seen[i].stone = runner.Now();
                // Taken in the frame the stone is first seen, as gravity goes on changing the
                // velocity afterwards.
                seen[i].launch = Stones(p).front()->GetComponent<platform::RigidBody>()->Velocity();
            }
        }
    };
    owner.engine->Input().Press(KeyCode::E);
    // 60 frames make one second: time for the release and some flight, yet well short of the 4 s
    // after which a stone goes.
    for (int frame = 0; frame < 60; ++frame) {
        Frame();
        watch();
    }

    for (std::size_t i = 0; i < peers.size(); ++i) {
        Peer& p = *peers[i];
        SCOPED_TRACE(p.name);
        ASSERT_GE(seen[i].thrown, 0) << "the throw reached the peer";
        ASSERT_GE(seen[i].stone, 0) << "the peer launched a stone";
        // Both moments are rounded to a frame, so their difference can be a frame out; 1.5 frames
        // is 0.025 s.
        EXPECT_NEAR(seen[i].stone - seen[i].thrown, content::kThrowReleaseSeconds, 1.5 * kFrame)
            << "at the clip's release moment, not when the call arrived";
        EXPECT_EQ(Stones(p).size(), 1u) << "one stone per throw on each peer";
        EXPECT_EQ(AnimatorOf(p, id).TriggerCount(survivor::Throw::ThrowId) > 0, true);
    }
    EXPECT_GT(seen[1].thrown, seen[0].thrown) << "the others play the throw once the call reaches them";
    EXPECT_GT(seen[2].thrown, seen[0].thrown);

    // Each stone flies from the hand towards the aim point.
    for (std::size_t i = 0; i < peers.size(); ++i) {
        Peer* p = peers[i].get();
        SCOPED_TRACE(p->name);
        auto stones = Stones(*p);
        ASSERT_EQ(stones.size(), 1u);
        const SceneObject& thrower = *p->Object(id);
        const Vec3 hand = thrower.FindChild("LaunchPoint")->Position();
        const Vec3 aim = thrower.FindChild("Crosshair")->Position();
        // Seen from above, since gravity bends the flight down.
        const Vec3 flight = stones[0]->Position() - hand;
        const Vec3 wanted = Vec3{aim.x - hand.x, 0, aim.z - hand.z}.Normalized();
        // A cosine of 0.999 allows about 2.6 degrees between the flight and the aim.
        EXPECT_GT(Dot(Vec3{flight.x, 0, flight.z}.Normalized(), wanted), 0.999f) << "towards the crosshair";
        EXPECT_GT(flight.Length(), 3.0f) << "launched, not dropped";
        // An impulse of ThrowForce along the aim: seen from above, the stone leaves the hand at
        // ThrowForce / mass times the aim's level part, which gravity does not change.
        const Vec3 aimed = (aim - hand).Normalized() * (static_cast<float>(ThrowOf(*p, id).ThrowForce) / content::kStoneMass);
        // The tolerance is 2% of the whole launch speed rather than of the component, so a
        // component near zero still has room.
        EXPECT_NEAR(seen[i].launch.x, aimed.x, 0.02f * aimed.Length());
        EXPECT_NEAR(seen[i].launch.z, aimed.z, 0.02f * aimed.Length());
    }
    EXPECT_EQ(ThrowOf(owner, id).maxStones, 99);
    EXPECT_EQ(ThrowOf(bob, id).maxStones, 100) << "only the owner counts";
    EXPECT_FALSE(ThrowOf(bob, id).controlsCanvas->ActiveSelf()) << "the controls are the owner's alone";
    EXPECT_FALSE(ThrowOf(bob, id).crossImage->ActiveSelf());
}

TEST_F(ThrowTest, OnlyTheOwnersDeviceAddsTheStandingThrowForAStandingThrower) {
    struct Case {
        const char* name;
        float pace;  ///< walk speed, 0 for standing
        float x;     ///< where along x it stands: 0 is on the range's small floor, 40 off it
        int ownerThrow, ownerStanding;  ///< trigger counts on the owner's animator
        const char* ownerClip;
    };
    // On the owner the two counts add up to 2 in each row, against 1 on the others: the Throw that
    // everybody gets, plus one more trigger that is StandingThrow when standing and Throw when
    // moving.
    const Case cases[] = {
        {"standing", 0, 0, 1, 1, "StandingThrow"},
        {"walking", throwtest::kWalkSpeed, 40, 2, 0, "Throw"},
        {"creeping, well under a walk yet over 0.1 units per second", 0.4f, 0, 2, 0, "Throw"},
        {"creeping at 0.2 units per second, twice the standing limit", 0.2f, 0, 2, 0, "Throw"},
    };
    Peer& owner = AddPeer("ann");
    Peer& bob = AddPeer("bob");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new thrower for each row, so its trigger counts start from zero. The walking row
        // stands at x = 40 because the floor ends 2 units from its centre, while 0.7 s at 4 units
        // per second covers 2.8.
        const int id = Thrower(owner, {c.x, 0, 0});
        if (c.pace > 0) {
            owner.Object(id)->GetComponent<platform::LocomotionController>()->SetSpeed(c.pace, c.pace);
            owner.engine->Input().SetAxis("Vertical", 1);
            Advance(0.5);
            if (c.pace < 1) {
                // Proves the pace was really reached: at 0.2 the lowest speed accepted is 0.15,
                // still above the standing limit of 0.1.
                EXPECT_NEAR(ThrowOf(owner, id)._rb->Velocity().Length(), c.pace, 0.05f) << "a slow pace";
            }
        }
        ThrowOf(owner, id).iniThrow();
        Advance(0.2);
        // The input belongs to the owner's engine and outlives the thrower, so the axis must be
        // back at 0 before the next row.
        owner.engine->Input().SetAxis("Vertical", 0);

        const auto& mine = AnimatorOf(owner, id);
        EXPECT_EQ(mine.TriggerCount(survivor::Throw::ThrowId), c.ownerThrow);
        EXPECT_EQ(mine.TriggerCount(survivor::Throw::StandingThrowId), c.ownerStanding);
        const auto& theirs = AnimatorOf(bob, id);
        EXPECT_EQ(theirs.TriggerCount(survivor::Throw::ThrowId), 1) << "the others get Throw alone";
        EXPECT_EQ(theirs.TriggerCount(survivor::Throw::StandingThrowId), 0);
        EXPECT_EQ(mine.PlayingClip(), c.ownerClip);
        EXPECT_EQ(theirs.PlayingClip(), "Throw");
        owner.Net().Destroy(*owner.Object(id));
        Advance(4.5);  // the stones go too
    }
}

TEST_F(ThrowTest, AHundredStonesThenTheRequestsAreIgnoredAndOnlyTheOwnerAsks) {
    Peer& owner = AddPeer("ann");
    Peer& bob = AddPeer("bob");
    const int id = Thrower(owner);

    // Asked on bob's copy of ann's thrower; the owner's animator must see nothing of it.
    ThrowOf(bob, id).iniThrow();
    Advance(0.2);
    EXPECT_EQ(AnimatorOf(owner, id).TriggerCount(survivor::Throw::ThrowId), 0) << "a copy that is not the owner's";

    // One request a frame, 101 in about 1.7 s. That is within the 3 s cool-down of the first
    // throw, so the cool-down does not hold back iniThrow.
    for (int i = 0; i < 101; ++i) {
        ThrowOf(owner, id).iniThrow();
        Frame();
    }
    Advance(0.5);
    // 100 throws use up the supply, and the 101st request neither sends a call nor takes the count
    // below 0.
    EXPECT_EQ(ThrowOf(owner, id).maxStones, 0);
    EXPECT_EQ(AnimatorOf(bob, id).TriggerCount(survivor::Throw::ThrowId), 100) << "the 101st was not sent";
    EXPECT_EQ(ThrowOf(bob, id).Source->PlayCount(), 100);
}

TEST_F(ThrowTest, TheKeyThrowsDuringTheCoolDownWhileTheButtonWaitsForTheFirstTimer) {
    Peer& owner = AddPeer("ann");
    const int id = Thrower(owner);
    auto& t = ThrowOf(owner, id);
    auto& bar = *t.progressbar;
    auto& button = *t.throwButton;
    EXPECT_TRUE(t.controlsCanvas->ActiveSelf()) << "the owner sees the controls";
    EXPECT_TRUE(t.crossImage->ActiveSelf()) << "and the crosshair";
    EXPECT_FALSE(bar.Object().ActiveSelf());

    const double start = runner.Now();
    ASSERT_TRUE(button.Click());
    EXPECT_EQ(t.maxStones, 99);
    EXPECT_FALSE(button.Interactable());
    Advance(1.0);
    EXPECT_TRUE(bar.Object().ActiveSelf());
    // One second of a three-second cool-down. The tolerance of 0.02 is 0.06 s of filling, a little
    // under four frames.
    EXPECT_NEAR(bar.FillAmount(), 1.0f / 3.0f, 0.02f);
    EXPECT_FALSE(button.Click()) << "the button is blocked during the cool-down";
    EXPECT_EQ(t.maxStones, 99);

    // Starts a second timer about 1 s after the first, so the two overlap: the first ends at 3 s,
    // the second at about 4 s.
    owner.engine->Input().Press(KeyCode::E);
    Advance(0.5);
    EXPECT_EQ(t.maxStones, 98) << "the key is not blocked";
    ASSERT_TRUE(Until([&] { return button.Interactable(); }, 3.0));
    EXPECT_NEAR(runner.Now() - start, 3.0, 2 * kFrame)
        << "the first timer ends 3 s after the first throw";
    EXPECT_FALSE(bar.Object().ActiveSelf());
    Advance(0.5);
    // Now about 3.5 s from the start: the second timer is 2.5 s in, a fill of 0.83, though the
    // first has already hidden the bar and freed the button.
    EXPECT_GT(bar.FillAmount(), 0.8f) << "the second timer still writes the bar";
    // Brings the time to about 4.7 s, past the end of the second timer.
    Advance(1.2);
    EXPECT_TRUE(button.Interactable());
    EXPECT_GE(bar.FillAmount(), 1.0f);
}

struct FlightCase {
    const char* name;
    std::function<void(platform::SceneDirectory&)> place;  ///< puts something at z = 3
    bool stops;
};

// Puts a box across the stone's path, spanning x -2 to 2, y 0 to 3 and z 2.8 to 3.2. The layer is
// looked up in the current engine, so the caller must have made the right one current.
platform::SceneObject& Block(platform::SceneDirectory& scenes, const char* tag, const char* layer, bool trigger) {
    auto o = scenes.CreateObject(tag);
    o->SetTag(tag);
    o->SetLayer(platform::CurrentEngine().Physics().LayerIndex(layer));
    o->SetPosition({0, 1.5f, 3});
    auto& box = o->AddComponent<platform::BoxCollider>();
    box.SetSize({4, 3, 0.4f});
    box.SetTrigger(trigger);
    return *o;
}

TEST_F(ThrowTest, AStonePassesSurvivorsTheEnemyAndTriggerVolumesAndStopsAtWallsAndDoorsOrAfterFourSeconds) {
    const FlightCase cases[] = {
        {"nothing in the way", [](auto&) {}, false},
        {"a wall", [](auto& s) { Block(s, "Untagged", "Default", false); }, true},
        {"a door", [](auto& s) { Block(s, "Door", "Interactable", false); }, true},
        {"a survivor",
         [](auto& s) {
             auto o = s.CreateObject("Survivor");
             // The capsule's radius is 0.5, so at x = 0.3 it covers -0.2 to 0.8 and still stands
             // across x = 0.
             o->SetPosition({0.3f, 0, 3});
             throwtest::CharacterBody(*o, "Player", "Player");
         },
         false},
        {"the enemy",
         [](auto& s) {
             auto o = s.CreateObject("Enemy");
             o->SetPosition({0.3f, 0, 3});
             throwtest::CharacterBody(*o, "Enemy", "Enemy");
         },
         false},
        {"a release area", [](auto& s) { Block(s, "Respawn", "Ignore Raycast", true); }, false},
        {"a key on the floor", [](auto& s) { Block(s, "Key", "Interactable", true); }, false},
    };
    for (const FlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A world for each row, so no obstacle or stone is left over for the next.
        ThrowWorld world;
        Peer& owner = world.AddPeer("ann");
        {
            // Block and CharacterBody take their layer from the current engine, which has to be
            // the owner's while the obstacle is made.
            platform::CurrentEngineScope current(*owner.engine);
            c.place(owner.engine->Scenes());
        }
        world.Thrower(owner);
        owner.engine->Input().Press(KeyCode::E);
        ASSERT_TRUE(world.Until([&] { return !ThrowWorld::Stones(owner).empty(); }, 1.0));
        const double launched = world.runner.Now();
        platform::Handle<SceneObject> stone = ThrowWorld::Stones(owner).front();
        float farthest = 0;
        double gone = -1;
        // Runs up to 5 s, beyond the 4 s life of a stone; one that never goes leaves gone at -1.
        while (world.runner.Now() - launched < 5 && gone < 0) {
            // Read before the frame, because the handle may be empty after it.
            farthest = std::max(farthest, stone->Position().z);
            world.Frame();
            if (!stone) gone = world.runner.Now() - launched;
        }
        ASSERT_GE(gone, 0) << "the stone went";
        if (c.stops) {
            // The box's near face is at z = 2.8, so a stopped stone stays short of 3; one that
            // flies on must pass 6, well beyond the far face at 3.2.
            EXPECT_LT(farthest, 3.0f) << "stopped at what it touched";
            EXPECT_LT(gone, 0.5);
        } else {
            EXPECT_GT(farthest, 6.0f) << "flew on through";
            EXPECT_NEAR(gone, 4.0, 2 * kFrame) << "gone after 4 s";
        }
    }
}

TEST_F(ThrowTest, ABadOrStrayThrowCallIsDroppedWithOneErrorLine) {
    Peer& owner = AddPeer("ann");
    Peer& bob = AddPeer("bob");
    const int id = Thrower(owner);
    // Announced before they are provoked, since TearDown checks the log.
    errors.Expect("RPC_Shoot(i32)");
    errors.Expect("unknown view");

    // A call with an argument RPC_Shoot does not take, as a faulty peer might send it.
    network.InjectToPeer(*bob.service,
                         net::Encode(net::DownMessage(net::down::RemoteCall{owner.Actor(), id, "RPC_Shoot",
                                                                            {platform::NetworkValue::Int32(3)}})));
    Advance(1.0);
    EXPECT_EQ(bob.Errors("RPC_Shoot(i32)"), 1u);
    EXPECT_EQ(AnimatorOf(bob, id).TriggerCount(survivor::Throw::ThrowId), 0);
    EXPECT_TRUE(Stones(bob).empty());

    // A throw that reaches bob after bob's copy of the thrower has gone.
    bob.engine->Scenes().Destroy(*bob.Object(id));
    Advance(0.1);
    ThrowOf(owner, id).iniThrow();
    Advance(1.0);
    EXPECT_EQ(bob.Errors("unknown view"), 1u);
    EXPECT_TRUE(Stones(bob).empty()) << "nothing changed on bob's side";
    // One second on, the owner's stone is still within its 4 s life.
    EXPECT_EQ(Stones(owner).size(), 1u) << "the owner's throw went on";
}

}  // namespace
