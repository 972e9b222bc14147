#include <array>
#include <functional>
#include <optional>
#include <sstream>

#include "net/Codec.h"
#include "net/TraceWriter.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using namespace nettest;
using platform::NetworkView;
using platform::Vec3;

int ViewIdOf(const platform::Handle<platform::SceneObject>& object) {
    return object->GetComponent<NetworkView>()->ViewId();
}

using Objects = LoopbackTest;

TEST_F(Objects, AnInstantiatedObjectAppearsOnEveryPeerWithItsIdentity) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    auto box = b.Net().Instantiate("Box", {1, 2, 3}, platform::Quat::Euler(0, 90, 0));
    // A template without a view gets one from the service.
    auto plain = a.Net().Instantiate("Plain", {}, {});
    ASSERT_TRUE(box);
    ASSERT_TRUE(plain);
    const int id = ViewIdOf(box);
    EXPECT_EQ(id, 2001) << "numbered in the owner's range";
    EXPECT_EQ(ViewIdOf(plain), 1001);
    Advance(0.2);
    ASSERT_NE(a.Object(id), nullptr);
    const auto& copy = *a.Object(id)->GetComponent<NetworkView>();
    EXPECT_EQ(copy.OwnerActor(), 2);
    EXPECT_FALSE(copy.IsRoomOwned());
    EXPECT_FALSE(copy.IsMine());
    EXPECT_TRUE(box->GetComponent<NetworkView>()->IsMine());
    EXPECT_EQ(copy.Owner()->NickName(), "bob####1");
    EXPECT_EQ(a.Object(id)->Position(), Vec3(1, 2, 3));
    EXPECT_NE(b.Object(1001), nullptr);
    errors.Expect("no object template named \"NoSuchTemplate\"");
    EXPECT_FALSE(a.Net().Instantiate("NoSuchTemplate", {}, {}));
    EXPECT_EQ(a.Errors("NoSuchTemplate"), 1u);
}

TEST_F(Objects, ARoomOwnedObjectOutlivesItsCreatorAndAPlayersOwnObjectsGoWithIt) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    Peer& c = Joining("cat", "r");
    const int key = ViewIdOf(a.Net().InstantiateRoomObject("Box", {4, 0, 9}, {}));
    const int own = ViewIdOf(a.Net().Instantiate("Box", {}, {}));
    auto lamp = a.engine->Scenes().CreateObject("lamp");  // of ann's scene, not of the room
    const int sceneView = lamp->AddComponent<NetworkView>().ViewId();
    Advance(0.2);
    for (Peer* p : {&b, &c}) ASSERT_TRUE(p->Object(key) && p->Object(own)) << p->name;

    a.Net().LeaveRoom();
    Advance(0.3);
    for (Peer* p : {&b, &c}) {
        EXPECT_NE(p->Object(key), nullptr) << p->name << ": the room-owned key stays";
        EXPECT_EQ(p->Object(own), nullptr) << p->name << ": ann's own object went with her";
    }
    EXPECT_TRUE(b.Object(key)->GetComponent<NetworkView>()->IsMine()) << "the new master client drives it";
    EXPECT_FALSE(c.Object(key)->GetComponent<NetworkView>()->IsMine());
    const auto owner = c.Object(key)->GetComponent<NetworkView>()->Owner();
    ASSERT_TRUE(owner) << "a room-owned object's owner is the master client, not its maker";
    EXPECT_EQ(owner->ActorNumber(), b.Actor());
    EXPECT_EQ(c.Object(key)->GetComponent<NetworkView>()->OwnerActor(), 0) << "no player owns it";
    EXPECT_EQ(a.Object(key), nullptr) << "the leaver's copies are gone on its side";
    EXPECT_TRUE(lamp) << "but its scene's own networked objects stay";
    EXPECT_NE(a.Object(sceneView), nullptr);
    const auto rooms = network.Host().Rooms();
    ASSERT_EQ(rooms.at(0).objects.size(), 1u);
    EXPECT_EQ(rooms[0].objects[0].view, key);
    // And a newcomer still finds it.
    Peer& d = Joining("dan", "r");
    EXPECT_NE(d.Object(key), nullptr);
}

TEST_F(Objects, OnlyTheOwnerOrTheMasterClientMayDestroyForEveryone) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    const int key = ViewIdOf(a.Net().InstantiateRoomObject("Box", {}, {}));
    const int bobs = ViewIdOf(b.Net().Instantiate("Box", {}, {}));
    Advance(0.2);
    errors.Expect("only its owner or the master client may");
    errors.Expect("only the master client may");
    EXPECT_FALSE(b.Net().Destroy(*b.Object(key)));
    EXPECT_EQ(b.Errors("only its owner or the master client"), 1u);
    EXPECT_FALSE(b.Net().InstantiateRoomObject("Box", {}, {}));
    EXPECT_EQ(b.Errors("only the master client"), 1u);
    EXPECT_TRUE(a.Net().Destroy(*a.Object(bobs))) << "the master client may destroy anything";
    Advance(0.2);
    EXPECT_EQ(b.Object(bobs), nullptr);
    EXPECT_NE(b.Object(key), nullptr);
    // Every peer builds the scene's networked objects for itself; the room has no record of them.
    auto lamp = a.engine->Scenes().CreateObject("lamp");
    lamp->AddComponent<NetworkView>();
    errors.Expect("objects of the scene are not destroyed through the network");
    EXPECT_FALSE(a.Net().Destroy(*lamp)) << "not even by the master client";
    Advance(0.2);
    EXPECT_TRUE(lamp);
    EXPECT_EQ(network.HostLog().Lines().size(), 0u);
}

// What a peer sends anyway, past its own service's checks: the host alone decides, and counts
// each refusal by its kind.
TEST_F(Objects, TheHostLetsOnlyTheDriverMoveOnlyTheOwnerDestroyAndOnlyTheMasterClientSpawnForTheRoom) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    Peer& c = Joining("cat", "r");
    Peer& d = Joining("dan", "r");
    const int box = ViewIdOf(a.Net().Instantiate("Box", {}, {}));
    const int key = ViewIdOf(a.Net().InstantiateRoomObject("Box", {}, {}));
    // A networked object of the scene, which every peer builds for itself: the host has no
    // record of it, and lets only the master client move it.
    for (Peer* p : {&a, &b, &c, &d}) {
        auto lamp = p->engine->Scenes().CreateObject("lamp");
        lamp->AddComponent<NetworkView>();
        lamp->AddComponent<platform::TransformSync>();
    }
    const int lamp = 1;
    Advance(0.2);
    // The room-owned object's maker is no longer the one who drives it, nor the master client
    // just before this one, whose late poses the room drops as a race of the game.
    a.Net().SetMasterClient(*a.Net().Room().FindPlayer(d.Actor()));
    Advance(0.2);
    d.Net().SetMasterClient(*d.Net().Room().FindPlayer(c.Actor()));
    Advance(0.2);
    ASSERT_TRUE(c.Net().IsMasterClient());
    auto at = [&](int view, Vec3 where) { return [&d, view, where] { return d.Object(view)->Position() == where; }; };

    struct Case {
        const char* what;
        Peer* from;
        net::UpMessage message;
        std::optional<net::Refusal> refused;
        std::function<bool()> seen;  ///< whether it took effect at dan's
    };
    const std::vector<Case> cases = {
        {"bob moves ann's box", &b, net::up::Sync{box, {1, 0, 0}, {}, true}, net::Refusal::TransformNotDriver,
         at(box, {1, 0, 0})},
        {"ann, who made it, moves a room-owned object", &a, net::up::Sync{key, {2, 0, 0}, {}, true},
         net::Refusal::TransformNotDriver, at(key, {2, 0, 0})},
        {"dan, master client until just now, moves ann's box", &d, net::up::Sync{box, {8, 0, 0}, {}, true},
         net::Refusal::TransformNotDriver, [&] { return b.Object(box)->Position() == Vec3{8, 0, 0}; }},
        {"ann moves her box", &a, net::up::Sync{box, {3, 0, 0}, {}, true}, std::nullopt, at(box, {3, 0, 0})},
        {"the master client moves a room-owned object", &c, net::up::Sync{key, {4, 0, 0}, {}, true}, std::nullopt,
         at(key, {4, 0, 0})},
        {"bob moves an object of the scene", &b, net::up::Sync{lamp, {5, 0, 0}, {}, true},
         net::Refusal::TransformNotDriver, at(lamp, {5, 0, 0})},
        {"the master client moves an object of the scene", &c, net::up::Sync{lamp, {6, 0, 0}, {}, true}, std::nullopt,
         at(lamp, {6, 0, 0})},
        {"bob spawns for the room", &b, net::up::Spawn{2001, "Box", true, {}, {}}, net::Refusal::SpawnNotMaster,
         [&] { return d.Object(2001) != nullptr; }},
        {"bob spawns on the number his range leaves unused", &b, net::up::Spawn{2000, "Box", false, {}, {}},
         net::Refusal::BadSpawn, [&] { return d.Object(2000) != nullptr; }},
        {"bob spawns without a template", &b, net::up::Spawn{2002, "", false, {}, {}}, net::Refusal::BadSpawn,
         [&] { return network.Host().Rooms().at(0).objects.size() > 2; }},
        {"bob destroys ann's box", &b, net::up::Despawn{box}, net::Refusal::DestroyNotOwner,
         [&] { return d.Object(box) == nullptr; }},
        {"ann destroys a room-owned object she made", &a, net::up::Despawn{key}, net::Refusal::DestroyNotOwner,
         [&] { return d.Object(key) == nullptr; }},
        {"ann spawns again on her box's number", &a, net::up::Spawn{box, "Box", false, {}, {}}, net::Refusal::BadSpawn,
         [&] {
             const auto objects = network.Host().Rooms().at(0).objects;
             return std::count_if(objects.begin(), objects.end(), [&](const auto& o) { return o.view == box; }) > 1;
         }},
    };
    for (const auto& test : cases)
        if (test.refused) errors.Expect("refused (" + std::string(net::ToString(*test.refused)) + ")");
    // The host takes back a refused spawn and gives back what a refused destroy destroyed; here
    // the senders did neither.
    errors.Expect("despawn of unknown view 2001");
    errors.Expect("despawn of unknown view 2000");
    errors.Expect("despawn of unknown view 2002");
    errors.Expect("which exists here");

    auto counts = [&] {
        std::array<std::size_t, net::kRefusalKinds> out{};
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = network.Host().Refused(static_cast<net::Refusal>(k));
        return out;
    };
    for (const auto& test : cases) {
        auto expected = counts();
        if (test.refused) ++expected[static_cast<std::size_t>(*test.refused)];
        network.InjectToHost(*test.from->service, net::Encode(test.message));
        Advance(0.2);
        EXPECT_EQ(counts(), expected) << test.what;
        EXPECT_EQ(test.seen(), !test.refused) << test.what;
    }
}

// The master client hands its role on while it moves an object the master client drives: what
// it sends until it hears of the change reaches the room after it. Those poses are late, not a
// fault: the room passes none of them on, counts no refusal, logs no error, and takes the new
// master client's poses from then on.
TEST_F(Objects, TheFormerMastersLatePosesOfWhatTheMasterDrivesAreDroppedWithoutAnError) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    Peer& c = Joining("cat", "r");
    const int key = ViewIdOf(a.Net().InstantiateRoomObject("Box", {}, {}));
    Advance(0.2);
    a.Object(key)->GetComponent<platform::TransformSync>()->sendInterval = 0;  // a pose every frame it moves

    a.Net().SetMasterClient(*a.Net().Room().FindPlayer(b.Actor()));
    int latePoses = 0;
    for (float x = 100; a.Net().IsMasterClient(); x += 1, ++latePoses) {
        a.Object(key)->SetPosition({x, 0, 0});
        Advance(1.0 / 60);
    }
    ASSERT_GE(latePoses, 2) << "ann heard of the change before she sent anything";
    Advance(0.2);
    EXPECT_LT(c.Object(key)->Position().x, 100) << "a late pose of ann's reached cat";
    EXPECT_LT(network.Host().Rooms().at(0).objects.at(0).position.x, 100) << "the room kept a late pose";
    EXPECT_EQ(network.Host().Refused(net::Refusal::TransformNotDriver), 0u);

    b.Object(key)->SetPosition({7, 0, 0});
    Advance(1);  // the others glide to a pose that is no teleport
    EXPECT_EQ(c.Object(key)->Position(), (Vec3{7, 0, 0})) << "the new master client drives it";
}

// A peer acts on the master client's role for as long as it has not heard that the room gave
// the role to another. What the host then refuses, it also undoes on that peer: a destroyed copy
// comes back, a made one is taken away, so the peer does not go on with objects nobody else has.
TEST_F(Objects, WhatAPeerDidWithARoleItHadJustLostIsUndoneOnItsSide) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    const int box = ViewIdOf(a.Net().Instantiate("Box", {}, {}));
    a.Net().SetMasterClient(*a.Net().Room().FindPlayer(b.Actor()));
    Advance(0.2);
    ASSERT_TRUE(b.Net().IsMasterClient());

    a.Net().SetMasterClient(a.Net().LocalPlayer());
    Advance(0.02);  // ann's request is on its way; bob hears of the change only after his own messages are out
    ASSERT_TRUE(b.Net().IsMasterClient());
    ASSERT_TRUE(b.Net().Destroy(*b.Object(box)));
    const int stray = ViewIdOf(b.Net().InstantiateRoomObject("Plain", {}, {}));  // no poses to send
    errors.Expect("refused (destroy-not-owner)");
    errors.Expect("refused (spawn-not-master)");
    Advance(0.3);
    ASSERT_TRUE(a.Net().IsMasterClient());
    EXPECT_NE(a.Object(box), nullptr) << "the refused destroy destroyed nothing";
    EXPECT_NE(b.Object(box), nullptr) << "bob has ann's box back";
    EXPECT_EQ(b.Object(stray), nullptr) << "bob's room object is taken back";
    EXPECT_EQ(a.Object(stray), nullptr);
    EXPECT_EQ(network.Host().Refused(net::Refusal::DestroyNotOwner), 1u);
    EXPECT_EQ(network.Host().Refused(net::Refusal::SpawnNotMaster), 1u);
}

// A peer may well send for an object the room destroyed a moment ago (it had not heard yet);
// that is dropped without a refusal, while a view the room never had is still refused.
TEST_F(Objects, WhatArrivesForAnObjectTheRoomDestroyedIsDroppedQuietlyAndAnUnknownViewIsRefused) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    const int box = ViewIdOf(a.Net().InstantiateRoomObject("Box", {}, {}));
    Advance(0.2);
    a.Net().Destroy(*a.Object(box));
    Advance(0.2);
    ASSERT_EQ(b.Object(box), nullptr);
    const std::vector<net::UpMessage> late = {
        net::up::RemoteCall{box, "RPC_Note", net::CallTarget::All, 0, {NetworkValue::String("late")}},
        net::up::Despawn{box},
        net::up::Sync{box, {1, 0, 0}, {}, false},
    };
    for (const auto& message : late) network.InjectToHost(*b.service, net::Encode(message));
    Advance(0.2);
    EXPECT_EQ(network.Host().Refused(net::Refusal::UnknownTarget), 0u);
    EXPECT_EQ(network.HostLog().Total(engine::RecordingLog::Level::Error), 0u);
    EXPECT_EQ(network.HostLog().Count(engine::RecordingLog::Level::Info, "destroyed already"), 2u);

    errors.Expect("refused (unknown-target)");
    network.InjectToHost(*b.service, net::Encode(net::UpMessage(net::up::Despawn{box + 1})));
    Advance(0.2);
    EXPECT_EQ(network.Host().Refused(net::Refusal::UnknownTarget), 1u);
}

TEST_F(Objects, TransformsGoOutAtTheSendIntervalNotEveryFrame) {
    struct Case {
        float sendInterval;  // seconds
        bool moving;
        int expected;  ///< updates over two seconds
        float timeScale = 1;
    };
    // The interval is in real time: slowing the game down does not slow its updates.
    const std::vector<Case> cases = {{0.1f, true, 20}, {0.25f, true, 8}, {0.1f, false, 0}, {0.1f, true, 20, 0.5f}};
    Peer& a = Hosting("ann", Named("r"));
    Joining("bob", "r");
    for (const auto& test : cases) {
        auto box = a.Net().Instantiate("Box", {}, {});
        const int id = ViewIdOf(box);
        box->GetComponent<platform::TransformSync>()->sendInterval = test.sendInterval;
        Advance(0.5);  // its first pose is out
        std::ostringstream out;
        net::TraceWriter trace(out);
        trace.SetIncludeSync(true);
        network.SetTrace(&trace);
        a.engine->Clock().SetTimeScale(test.timeScale);
        for (int frame = 0; frame < 120; ++frame) {
            if (test.moving) box->SetPosition({0.1f * static_cast<float>(frame), 0, 0});
            Advance(1.0 / 60);
        }
        a.engine->Clock().SetTimeScale(1);
        network.SetTrace(nullptr);
        int updates = 0;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"kind\":\"sync\"") != std::string::npos &&
                line.find("\"view\":" + std::to_string(id)) != std::string::npos)
                ++updates;
        EXPECT_NEAR(updates, test.expected, 1) << "every " << test.sendInterval << " s, " << (test.moving ? "moving" : "still");
    }
}

TEST_F(Objects, OthersGlideTowardsANormalMoveButJumpToATeleport) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    auto box = a.Net().Instantiate("Box", {}, {});
    const int id = ViewIdOf(box);
    Advance(0.3);
    auto copyX = [&] { return b.Object(id)->Position().x; };

    auto copyTurn = [&] { return platform::Angle(b.Object(id)->Rotation(), platform::Quat{}); };

    // The copy covers the way in one send interval (0.1 s, six frames), and the turn with it.
    box->SetPosition({10, 0, 0});
    box->SetRotation(platform::Quat::Euler(0, 90, 0));
    ASSERT_TRUE(Until([&] { return copyX() > 0; }));
    EXPECT_NEAR(copyX(), 10.0f / 6, 0.01f) << "the first frame after the update covers a sixth of the way";
    Advance(2.5 / 60);
    EXPECT_NEAR(copyX(), 5.0f, 0.01f) << "halfway after three frames";
    EXPECT_NEAR(copyTurn(), 45.0f, 0.5f);
    Advance(3.0 / 60);
    EXPECT_NEAR(copyX(), 10.0f, 1e-4f) << "there after six";
    EXPECT_NEAR(copyTurn(), 90.0f, 0.01f);
    Advance(0.3);
    EXPECT_NEAR(copyX(), 10.0f, 1e-4f);

    box->SetRotation(platform::Quat::Euler(0, 180, 0));
    Advance(0.3);
    EXPECT_NEAR(copyTurn(), 180.0f, 0.01f) << "a turn on the spot is sent too";
    // Only the driver sends poses: a copy asked to teleport sends nothing.
    b.Object(id)->GetComponent<platform::TransformSync>()->Teleport();
    Advance(0.2);
    EXPECT_EQ(network.Host().Refused(net::Refusal::TransformNotDriver), 0u);

    box->SetPosition({50, 0, 0});
    box->GetComponent<platform::TransformSync>()->Teleport();
    ASSERT_TRUE(Until([&] { return copyX() > 10.5f; }));
    EXPECT_FLOAT_EQ(copyX(), 50.0f) << "a teleport lands in one frame";
    const auto rooms = network.Host().Rooms();
    EXPECT_EQ(rooms.at(0).objects.at(0).position, Vec3(50, 0, 0)) << "the host keeps the latest pose for late joiners";
    Peer& c = Joining("cat", "r");
    EXPECT_EQ(c.Object(id)->Position(), Vec3(50, 0, 0));
    EXPECT_EQ(c.Object(id)->Rotation(), box->Rotation()) << "and its rotation";

    // A copy's first pose lands at once: there is no earlier one to glide from.
    auto moved = a.Net().Instantiate("Box", {}, {});
    moved->SetPosition({-8, 0, 0});  // before its first pose goes out
    const int movedId = ViewIdOf(moved);
    ASSERT_TRUE(Until([&] { return b.Object(movedId) && b.Object(movedId)->Position().x < 0; }));
    EXPECT_FLOAT_EQ(b.Object(movedId)->Position().x, -8.0f);
}

// A copy that has arrived stays where the driver has it, whatever moves it locally, and glides
// on to the next pose; updates reach the synchroniser the object has now, also when the one
// they reached before was replaced.
TEST_F(Objects, ACopyAtRestHoldsItsPoseAndFollowsTheNextOne) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    auto box = a.Net().Instantiate("Box", {}, {});
    const int id = ViewIdOf(box);
    Advance(0.3);
    auto copy = [&] { return b.Object(id); };

    box->SetPosition({4, 0, 0});
    Advance(0.5);
    ASSERT_NEAR(copy()->Position().x, 4.0f, 1e-4f);
    const Vec3 arrived = copy()->Position();
    copy()->SetPosition({0, 9, 0});  // as a collision on this peer might
    Advance(1.0 / 60);
    EXPECT_EQ(copy()->Position(), arrived) << "held at the driver's pose";

    box->SetPosition({8, 0, 0});
    ASSERT_TRUE(Until([&] { return copy()->Position().x > 4.01f; }));
    EXPECT_LT(copy()->Position().x, 7.0f) << "it glides towards the next pose";
    Advance(0.5);
    EXPECT_NEAR(copy()->Position().x, 8.0f, 1e-4f);

    // The copy's synchroniser makes way for a new one, which takes the updates from then on.
    b.engine->Scenes().Destroy(*copy()->GetComponent<platform::TransformSync>());
    Advance(1.0 / 60);
    copy()->AddComponent<platform::TransformSync>();
    for (float x : {12.0f, 16.0f}) {
        box->SetPosition({x, 0, 0});
        Advance(0.5);
        EXPECT_NEAR(copy()->Position().x, x, 1e-4f) << "reached by the new synchroniser";
    }
}

TEST_F(Objects, WithSceneSyncEveryPeerFollowsTheMasterClientsSceneLateJoinersToo) {
    Peer& a = Connected("ann");
    Peer& b = Connected("bob");
    Peer& lone = Connected("lon");
    for (Peer* p : {&a, &b}) p->Net().SetAutomaticallySyncScene(true);
    a.Net().CreateRoom(Named("r"));
    Until([&] { return a.Net().InRoom(); });
    b.Net().JoinRoom("r");
    lone.Net().JoinRoom("r");
    Until([&] { return b.Net().InRoom() && lone.Net().InRoom(); });

    a.Net().LoadScene(2);
    Advance(0.3);
    EXPECT_EQ(a.engine->Scenes().ActiveSceneIndex(), 2);
    EXPECT_EQ(b.engine->Scenes().ActiveSceneIndex(), 2);
    EXPECT_EQ(lone.engine->Scenes().ActiveSceneIndex(), -1) << "a peer without scene sync stays where it is";

    const int id = ViewIdOf(a.Net().Instantiate("Box", {}, {}));
    Advance(0.2);
    Peer& c = AddPeer("cat");
    c.Net().SetAutomaticallySyncScene(true);
    c.Net().Connect();
    Until([&] { return c.Net().IsConnected(); });
    c.Net().JoinRoom("r");
    Until([&] { return c.Net().InRoom(); });
    Advance(0.3);
    EXPECT_EQ(c.engine->Scenes().ActiveSceneIndex(), 2);
    EXPECT_NE(c.Object(id), nullptr) << "objects that came with the join reach the loaded scene, not the old one";

    // One who is not the master client loads a scene for itself alone, and does not ask the room.
    b.Net().LoadScene(1);
    Advance(0.3);
    EXPECT_EQ(b.engine->Scenes().ActiveSceneIndex(), 1);
    for (Peer* p : {&a, &c}) EXPECT_EQ(p->engine->Scenes().ActiveSceneIndex(), 2) << p->name;
    EXPECT_EQ(network.Host().Refused(net::Refusal::SceneNotMaster), 0u);
}

// Loading another scene for the room ends the old scene's objects on every peer, so the room
// keeps neither them nor their kept calls for whoever joins later.
TEST_F(Objects, APlayerHas999ViewNumbersInEachStay) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    for (int i = 1; i <= 999; ++i) ASSERT_TRUE(b.Net().Instantiate("Plain", {}, {})) << i;
    errors.Expect("this player's view numbers are used up");
    EXPECT_FALSE(b.Net().Instantiate("Plain", {}, {})) << "the next would be the next player's first";
    Advance(0.2);
    EXPECT_EQ(network.Host().Rooms().at(0).objects.size(), 999u);
    // Back in the room, he is a new player with all his numbers again.
    b.Net().LeaveRoom();
    ASSERT_TRUE(Until([&] { return b.listener->Has("left"); }));
    b.Net().JoinRoom("r");
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); }));
    auto again = b.Net().Instantiate("Plain", {}, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(ViewIdOf(again), b.Actor() * 1000 + 1);
    Advance(0.2);
    EXPECT_NE(a.Object(ViewIdOf(again)), nullptr);
}

// The room destroys an object while a call to it, sent before its sender heard, is behind the
// destroy in the same delivery: the call runs nowhere, and that is a race of the game, not an error.
TEST_F(Objects, ACallThatArrivesRightBehindItsObjectsDestroyRunsNowhere) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    const int box = ViewIdOf(a.Net().InstantiateRoomObject("Box", {}, {}));
    Advance(0.2);
    ASSERT_NE(b.EchoOf(box), nullptr);
    // Held, so that what reached it can be read after its object went.
    const auto copy = std::static_pointer_cast<Echo>(b.EchoOf(box)->shared_from_this());
    network.InjectToPeer(*b.service, net::Encode(net::DownMessage(net::down::Despawn{box})));
    network.InjectToPeer(*b.service, net::Encode(net::DownMessage(
                                         net::down::RemoteCall{3, box, "RPC_Note", {NetworkValue::String("late")}})));
    Advance(1.0 / 30);
    EXPECT_EQ(b.Object(box), nullptr);
    EXPECT_TRUE(copy->calls.empty()) << "the call ran on the destroyed copy";
    EXPECT_EQ(b.engine->Log().Count(engine::RecordingLog::Level::Info, "destroyed here; dropped"), 1u);
}

TEST_F(Objects, ASceneLoadForTheRoomDropsTheOldScenesObjectsAndKeptCalls) {
    auto syncing = [&](const char* name) -> Peer& {
        Peer& p = AddPeer(name);
        p.Net().SetAutomaticallySyncScene(true);
        p.Net().Connect();
        EXPECT_TRUE(Until([&] { return p.Net().IsConnected(); }));
        return p;
    };
    Peer& a = syncing("ann");
    a.Net().CreateRoom(Named("r"));
    ASSERT_TRUE(Until([&] { return a.Net().InRoom(); }));
    a.Net().LoadScene(1);
    Advance(0.2);
    auto key = a.Net().InstantiateRoomObject("Box", {}, {});
    const int id = ViewIdOf(key);
    key->GetComponent<NetworkView>()->CallRemote("RPC_Note", platform::RemoteTarget::AllBuffered, "kept");
    Advance(0.2);
    ASSERT_EQ(network.Host().Rooms().at(0).objects.size(), 1u);
    ASSERT_EQ(network.Host().Rooms().at(0).bufferedCalls, 1u);

    a.Net().LoadScene(2);
    Advance(1.0 / 60);
    auto fresh = a.engine->Scenes().CreateObject("fresh");  // made in the new scene straight away
    Advance(0.3);
    EXPECT_TRUE(fresh) << "the master client's own load is not done again when the room passes it on";
    EXPECT_EQ(a.Object(id), nullptr) << "gone with the old scene";
    EXPECT_TRUE(network.Host().Rooms().at(0).objects.empty());
    EXPECT_EQ(network.Host().Rooms().at(0).bufferedCalls, 0u);
    Peer& c = syncing("cat");
    c.Net().JoinRoom("r");
    ASSERT_TRUE(Until([&] { return c.Net().InRoom(); }));
    Advance(0.3);
    EXPECT_EQ(c.engine->Scenes().ActiveSceneIndex(), 2);
    EXPECT_EQ(c.Object(id), nullptr);
    EXPECT_EQ(c.Errors(), 0u) << "no kept call for an object of the old scene";
}

TEST_F(Objects, SceneViewsAreNumberedTheSameOnEveryPeer) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    for (Peer* p : {&a, &b}) {
        auto first = p->engine->Scenes().CreateObject("monitor");
        first->AddComponent<NetworkView>();
        first->AddComponent<Echo>();
        auto second = p->engine->Scenes().CreateObject("fixed");
        second->AddComponent<NetworkView>().SetSceneViewId(7);
    }
    ASSERT_NE(b.EchoOf(1), nullptr);
    EXPECT_TRUE(a.Object(1)->GetComponent<NetworkView>()->IsRoomOwned());
    EXPECT_NE(b.Object(7), nullptr);
    auto box = a.Net().Instantiate("Box", {}, {});
    box->GetComponent<NetworkView>()->SetSceneViewId(9);
    EXPECT_EQ(ViewIdOf(box), 1001) << "an instantiated object keeps its number";
    auto key = a.Net().InstantiateRoomObject("Box", {}, {});
    key->GetComponent<NetworkView>()->SetSceneViewId(8);
    EXPECT_EQ(ViewIdOf(key), 1002) << "a room-owned one too";
    EXPECT_EQ(a.Object(9), nullptr);
    errors.Expect("scene view number 7 is taken");
    auto unnumbered = a.engine->Scenes().CreateObject("second fixed");
    unnumbered->AddComponent<NetworkView>().SetSceneViewId(7);
    EXPECT_EQ(a.Errors("scene view number 7 is taken"), 1u);
    // A view left without a number has no copies to call.
    unnumbered->AddComponent<Echo>();
    errors.Expect("remote call RPC_Note not sent: second fixed has no view id");
    unnumbered->GetComponent<NetworkView>()->CallRemote("RPC_Note", platform::RemoteTarget::All, "nowhere");
    EXPECT_EQ(a.Errors("has no view id"), 1u);
    EXPECT_EQ(a.Object(7)->Name(), "fixed") << "the first keeps its number";
    errors.Expect("scene view number 1000 is not 1 to 999");
    a.engine->Scenes().CreateObject("past the scene's")->AddComponent<NetworkView>().SetSceneViewId(1000);
    EXPECT_EQ(a.Errors("is not 1 to 999"), 1u);
    EXPECT_EQ(a.Object(1000), nullptr) << "1000 is the first player's first instance number";
    a.Object(1)->GetComponent<NetworkView>()->CallRemote("RPC_Note", platform::RemoteTarget::All, "scene");
    Advance(0.2);
    EXPECT_EQ(b.EchoOf(1)->What(), (std::vector<std::string>{"scene"}));
}

}  // namespace
