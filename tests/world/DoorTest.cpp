// A coloured door as a networked object: the opening turn on each peer, and an opening call that
// reaches a door already open. Who may open it is the pick-up code's business (tests/survivor).

#include <algorithm>
#include <cmath>
#include <sstream>

#include "net/TraceWriter.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "tests/support/TraceLines.h"
#include "tests/survivor/SurvivorWorld.h"
#include "world/DoorManager.h"

namespace {

using namespace survivortest;

constexpr int kRed = 2;

world::DoorManager& Door(SurvivorWorld& w, int on, int colour) {
    for (const auto& d : w.P(on).engine->Scenes().FindComponentsOfType<world::DoorManager>())
        if (d->DoorType() == colour) return *d;
    throw std::runtime_error("no door of colour " + std::to_string(colour));
}
/// How far the door has turned from shut, in degrees (0 to 180).
float Turned(world::DoorManager& door, Vec3 shutRight) {
    return std::acos(std::clamp(Dot(door.Object().Right(), shutRight), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

// The turn takes half a second at an even rate; the door is passable from its start but counts
// as open only at its end, which is what lets a second call in that time turn it again.
TEST(Door, TurnsOverHalfASecondAndCountsAsOpenOnlyWhenTheTurnEnds) {
    SurvivorWorld w(2);
    const Vec3 shut = Door(w, 1, kRed).Object().Right();
    const platform::Quat shutTurn = Door(w, 1, kRed).Object().Rotation();
    w.On(0, [&] { Door(w, 0, kRed).OpenDoor(); });
    ASSERT_TRUE(w.Until([&] { return Turned(Door(w, 1, kRed), shut) > 0.01f; }, 1));
    w.Advance(0.25);
    auto& door = Door(w, 1, kRed);
    EXPECT_NEAR(Turned(door, shut), 45, 5) << "halfway through the turn";
    EXPECT_FALSE(door.isopen);
    EXPECT_TRUE(door.Object().GetComponent<platform::Collider>()->IsTrigger());
    w.Advance(0.35);
    EXPECT_TRUE(door.isopen);
    EXPECT_NEAR(Turned(door, shut), 90, 0.5f);
    // The turn goes by +targetRotation about the door's own up axis, not the other way round.
    const Vec3 opened = (shutTurn * platform::Quat::AngleAxis(90, Vec3::Up())) * Vec3::Right();
    EXPECT_GT(Dot(door.Object().Right(), opened), 0.9999f);
}

// OpenDoor on an open door sends nothing; a call that arrives all the same (sent before the
// sender saw the door open) changes nothing on any peer.
TEST(Door, AnOpenDoorIgnoresAFurtherOpeningCall) {
    SurvivorWorld w(2);
    const Vec3 shut = Door(w, 0, kRed).Object().Right();
    w.On(0, [&] { Door(w, 0, kRed).OpenDoor(); });
    w.Advance(1);
    ASSERT_TRUE(Door(w, 1, kRed).isopen);
    w.On(1, [&] {
        Door(w, 1, kRed).Object().GetComponent<platform::NetworkView>()->CallRemote("RPC_OpenDoor",
                                                                                  platform::RemoteTarget::All);
    });
    w.Advance(1);
    for (int on : {0, 1}) {
        SCOPED_TRACE(w.P(on).name);
        auto& door = Door(w, on, kRed);
        EXPECT_NEAR(Turned(door, shut), 90, 0.5f);
        EXPECT_EQ(door.Object().GetComponent<platform::AudioSource>()->OneShotCount(), 1);
    }
}

// Asking an open door to open puts nothing on the network, from any peer.
TEST(Door, OpeningAnOpenDoorSendsNothing) {
    SurvivorWorld w(2);
    w.On(0, [&] { Door(w, 0, kRed).OpenDoor(); });
    w.Advance(1);
    ASSERT_TRUE(Door(w, 1, kRed).isopen);
    std::ostringstream out;
    net::TraceWriter trace(out);
    w.network.SetTrace(&trace);
    for (int on : {0, 1}) w.On(on, [&] { Door(w, on, kRed).OpenDoor(); });
    w.Advance(0.5);
    w.network.SetTrace(nullptr);
    int calls = 0;
    for (const auto& line : testsupport::TraceLines(out.str()))
        if (line.value("kind", "") == "rpc" && line.value("name", "") == "RPC_OpenDoor") ++calls;
    EXPECT_EQ(calls, 0);
}

// The opening goes to the peers in the room once, as it happens; unlike a key's destruction the
// room keeps nothing of it for peers that come later.
TEST(Door, TheOpeningCallGoesOnceToThePeersInTheRoomAndIsNotKeptForLaterOnes) {
    SurvivorWorld w(2);
    std::ostringstream out;
    net::TraceWriter trace(out);
    w.network.SetTrace(&trace);
    w.On(1, [&] { Door(w, 1, kRed).OpenDoor(); });
    w.Advance(1);
    w.network.SetTrace(nullptr);
    ASSERT_TRUE(Door(w, 0, kRed).isopen);
    std::vector<std::string> targets;
    for (const auto& line : testsupport::TraceLines(out.str()))
        if (line.value("kind", "") == "rpc" && line.value("name", "") == "RPC_OpenDoor") targets.push_back(line.value("target", ""));
    EXPECT_EQ(targets, std::vector<std::string>{"all"});
}

}  // namespace
