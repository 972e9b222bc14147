// Which copy of a character moves it: the one its network view says this peer drives.

#include <algorithm>

#include "engine/navigation/NavigationSystem.h"
#include "platform/NavigationAgent.h"
#include "platform/NetworkView.h"
#include "platform/TransformSync.h"
#include "tests/engine/locomotion/WalkScene.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using nettest::Peer;
using platform::Vec3;

struct DrivingPeer : nettest::LoopbackTest {
    DrivingPeer() {
        catalog->AddTemplate("Walker", [](platform::SceneObject& o) {
            o.AddComponent<platform::NetworkView>();
            o.AddComponent<platform::TransformSync>();
            o.AddComponent<platform::RigidBody>().SetKinematic(true);
            auto& capsule = o.AddComponent<platform::CapsuleCollider>();
            capsule.SetCenter({0, 1, 0});
            o.AddComponent<platform::LocomotionController>().SetSpeed(3, 7);
        });
    }
    /// A floor and a main camera on the peer; the camera's object.
    platform::SceneObject& Ground(Peer& peer) {
        Floor(peer);
        auto camera = peer.engine->Scenes().CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->SetPosition({20, 10, 20});
        camera->AddComponent<platform::Camera>();
        return *camera;
    }
    void Floor(Peer& peer) {
        auto floor = peer.engine->Scenes().CreateObject("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<platform::BoxCollider>().SetSize({100, 1, 100});
    }
};

TEST_F(DrivingPeer, OnlyTheOwnersPeerMovesItAndTheOthersSeeItWalk) {
    Peer& a = Hosting("ann");
    Peer& b = Joining("bob", a.Net().Room().Name());
    Ground(a);
    platform::SceneObject& bobsCamera = Ground(b);
    auto walker = a.Net().Instantiate("Walker", {0, 0, 0}, {});
    const int id = walker->GetComponent<platform::NetworkView>()->ViewId();
    Advance(0.3);
    ASSERT_NE(b.Object(id), nullptr);

    a.engine->Input().SetAxis("Vertical", 1);
    b.engine->Input().SetAxis("Horizontal", 1);  // bob's input reaches only what bob drives
    Advance(1.5);

    const Vec3 driven = walker->Position();
    EXPECT_NEAR(driven.z, 4.5f, 0.2f) << "ann walks her own character";
    EXPECT_NEAR(driven.x, 0, 1e-3f);
    platform::SceneObject& copy = *b.Object(id);
    EXPECT_NEAR(copy.Position().x, 0, 1e-3f) << "bob's input does not move ann's character";
    EXPECT_NEAR(copy.Position().z, driven.z, 0.5f) << "bob sees it where ann has it, a moment late";
    const Vec3 seen = copy.GetComponent<platform::LocomotionController>()->Velocity();
    EXPECT_NEAR(seen.z, 3, 0.3f) << "its velocity on bob's peer, from the synchroniser's moves";
    EXPECT_NEAR(seen.x, 0, 0.05f);
    EXPECT_EQ(bobsCamera.Position(), (Vec3{20, 10, 20})) << "a copy bob does not drive leaves his camera alone";
}

// A character that stands on its owner's peer stands on every other: its copy appears where it
// stands, not moving, and the other peer's look input does not turn it (there is no camera there
// to turn instead).
TEST_F(DrivingPeer, ACopyOfAStandingCharacterIsSeenStandingAndUnturned) {
    Peer& a = Hosting("ann");
    Peer& b = Joining("bob", a.Net().Room().Name());
    Ground(a);
    Floor(b);
    b.engine->Input().SetAxis("Mouse X", 1);
    auto walker = a.Net().Instantiate("Walker", {5, 0, 5}, {});
    const int id = walker->GetComponent<platform::NetworkView>()->ViewId();
    float fastest = 0, turned = 0;
    auto watch = [&] {
        if (platform::SceneObject* copy = b.Object(id)) {
            fastest = std::max(fastest, copy->GetComponent<platform::LocomotionController>()->Velocity().Length());
            turned = std::max(turned, platform::Angle(copy->Rotation(), walker->Rotation()));
        }
        return false;
    };
    Until(watch, 1.0);
    ASSERT_NE(b.Object(id), nullptr);
    // It settles a hundredth of a unit onto the floor; a first frame measured from nowhere would
    // be hundreds of units a second.
    EXPECT_LT(fastest, 1.0f) << "seen standing from its first frame on bob's peer";
    EXPECT_LT(turned, 0.5f) << "bob's look input turns only what bob drives";
}

// Bob's move keys do not push ann's character about on bob's peer, not even between two poses the
// synchroniser gives it: a pickup zone a hair beside it there never sees it come.
TEST_F(DrivingPeer, AnotherPeersMoveKeysDoNotPushACopyIntoItsZones) {
    Peer& a = Hosting("ann");
    Peer& b = Joining("bob", a.Net().Room().Name());
    Ground(a);
    Ground(b);
    auto zone = b.engine->Scenes().CreateObject("Zone");
    zone->SetPosition({1.54f, 1, 0});  // its near face 0.04 beyond the capsule's side
    auto& box = zone->AddComponent<platform::BoxCollider>();
    box.SetSize({2, 2, 2});
    box.SetTrigger(true);
    testsupport::Recorder rec;
    auto& probe = zone->AddComponent<physicstest::ContactProbe>();
    probe.log = &rec;
    probe.label = "zone";
    a.Net().Instantiate("Walker", {0, 0, 0}, {});
    Advance(0.5);
    b.engine->Input().SetAxis("Horizontal", 1);
    b.engine->Input().Hold(platform::KeyCode::LeftShift);
    Advance(1);
    EXPECT_EQ(rec.Count("zone:enter:Walker"), 0u);
}

// A bot walks on its driver's peer alone; on the others its agent holds still and leaves the copy
// to the synchroniser, whatever destination it is given there.
TEST_F(DrivingPeer, OnlyTheDrivingPeersAgentWalksTheCopy) {
    catalog->AddTemplate("Runner", [](platform::SceneObject& o) {
        o.AddComponent<platform::NetworkView>();
        o.AddComponent<platform::TransformSync>();
        o.AddComponent<platform::NavigationAgent>().speed = 4;
    });
    Peer& a = Hosting("ann");
    Peer& b = Joining("bob", a.Net().Room().Name());
    for (Peer* peer : {&a, &b}) {
        auto map = peer->engine->Scenes().CreateObject("Map");
        auto floor = peer->engine->Scenes().CreateObject("Floor");
        floor->SetParent(map, true);
        floor->SetPosition({0, -0.5f, 0});
        auto& box = floor->AddComponent<platform::BoxCollider>();
        box.SetSize({20, 1, 20});
        engine::NavMeshSources sources;
        sources.root = map;
        sources.walkable = {platform::Handle<platform::Collider>(&box)};
        ASSERT_TRUE(peer->engine->NavigationImpl().Build(sources));
    }
    auto runner = a.Net().Instantiate("Runner", {-8, 0, -5}, {});
    const int id = runner->GetComponent<platform::NetworkView>()->ViewId();
    Advance(0.3);
    platform::SceneObject* copy = b.Object(id);
    ASSERT_NE(copy, nullptr);

    ASSERT_TRUE(copy->GetComponent<platform::NavigationAgent>()->SetDestination({8, 0, -5}));
    Advance(2);
    EXPECT_NEAR(copy->Position().x, -8, 0.01f) << "bob's copy stays where ann has it";
    EXPECT_NEAR(runner->Position().x, -8, 1e-3f);

    ASSERT_TRUE(runner->GetComponent<platform::NavigationAgent>()->SetDestination({8, 0, -5}));
    Advance(2);
    EXPECT_GT(runner->Position().x, -2) << "ann's agent walks it (at 4 units a second, speeding up first)";
    EXPECT_NEAR(copy->Position().x, runner->Position().x, 1) << "and bob sees it walk, a moment late";
}

}  // namespace
