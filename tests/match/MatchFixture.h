#pragma once
// A small world for match tests: peers of the real game (its catalog, layers and match scene) on
// one loopback network in virtual time. Each peer connects as "<name>####1"; the first creates
// the room the start screen would make and loads the match scene, the others join it and follow
// through the automatic scene sync. Every peer carries the recording Listener of the network
// tests, kept across scene loads.
//
// Every peer's log and the loopback host's are watched from the start: an error line that the
// test did not announce with `errors.Expect(...)` fails the test when the world goes, even after
// the match has switched the log output off.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/MatchScene.h"
#include "content/TemplateNames.h"
#include "match/MyGameManager.h"
#include "platform/Engine.h"
#include "tests/net/LoopbackFixture.h"
#include "tests/support/ErrorWatch.h"

namespace matchtest {

using match::MyGameManager;
using nettest::Peer;
using platform::NetworkValue;

class MatchWorld : public nettest::LoopbackWorld {
public:
    explicit MatchWorld(content::MatchSceneValues values = {}, std::uint64_t seed = 1, net::LoopbackConfig net = {})
        : LoopbackWorld(net), catalog_(content::MakeGameCatalog(content::DefaultMap(), values)), seed_(seed) {}

    /// A connected peer in the start scene, not yet in a room.
    Peer& AddPeer(const std::string& name, bool syncScene = true) {
        Peer& added = LoopbackWorld::AddPeer(name, content::GameEngineConfig(catalog_, seed_ + peers.size()),
                                             content::kStartScene);
        added.service->SetAutomaticallySyncScene(syncScene);
        added.Net().Connect();
        EXPECT_TRUE(Until([&] { return added.Net().IsConnected(); }));
        return added;
    }

    /// The first peer: creates the match room and loads the match scene.
    Peer& Host(const std::string& name = "host") {
        Peer& host = AddPeer(name);
        host.Net().CreateRoom(content::QuickPlayRoomOptions(roomSettings));
        EXPECT_TRUE(Until([&] { return host.Net().InRoom(); }));
        host.Net().LoadScene(content::kMatchScene);
        EXPECT_TRUE(Until([&] { return Started(host); }));
        return host;
    }
    /// A peer that joins the host's room; with scene sync it ends up in the running match scene.
    Peer& Join(const std::string& name, bool syncScene = true) {
        Peer& peer = AddPeer(name, syncScene);
        peer.Net().JoinRoom(peers.front()->Net().Room().Name());
        EXPECT_TRUE(Until([&] { return peer.Net().InRoom() && (!syncScene || Started(peer)); }));
        return peer;
    }
    /// A host and `count` − 1 joiners, all in the match scene.
    void Room(int count) {
        Host("p1");
        for (int i = 2; i <= count; ++i) Join("p" + std::to_string(i));
        Advance(0.2);
    }

    /// The peer's registered match manager, or nullptr.
    static MyGameManager* Manager(Peer& peer) {
        platform::CurrentEngineScope current(*peer.engine);
        return MyGameManager::Existing();
    }
    static MyGameManager& M(Peer& peer) {
        MyGameManager* manager = Manager(peer);
        if (!manager) throw std::runtime_error(peer.name + " has no match manager");
        return *manager;
    }
    /// Runs `call` with the peer's engine current (statics such as the notifications resolve
    /// through it).
    template <class F>
    static decltype(auto) On(Peer& peer, F&& call) {
        platform::CurrentEngineScope current(*peer.engine);
        return call(M(peer));
    }
    /// The manager's scene has had its first frame.
    static bool Started(Peer& peer) {
        MyGameManager* manager = Manager(peer);
        return manager && manager->CurPlayer;
    }

    /// Live networked objects on this peer made from `templateName`, room-owned or the players'.
    static int CountObjects(Peer& peer, const std::string& templateName, bool roomOwned) {
        int count = 0;
        for (const auto& view : peer.engine->Scenes().FindComponentsOfType<platform::NetworkView>())
            if (auto* v = view.Get(); v && v->IsRoomOwned() == roomOwned && v->Object().Name() == templateName) ++count;
        return count;
    }
    /// Raised events with this code that reached the peer.
    static std::vector<platform::NetworkEvent> Events(Peer& peer, std::uint8_t code) {
        std::vector<platform::NetworkEvent> out;
        for (const auto& e : peer.listener->events)
            if (e.code == code) out.push_back(e);
        return out;
    }
    /// The winning sides of the GameOver events that reached the peer, in order.
    static std::vector<int> Winners(Peer& peer) {
        std::vector<int> out;
        for (const auto& e : Events(peer, MyGameManager::GameOverMessageEventCode)) out.push_back(e.payload.at(0).AsInt32());
        return out;
    }

    /// Runs until every peer in the match scene is past its countdown and the characters and
    /// bots made then have reached every peer.
    bool UntilRunning(double limit = 40) {
        const bool running = Until(
            [&] {
                for (auto& p : peers)
                    if (auto* m = Manager(*p); m && !m->isGameRunning) return false;
                return true;
            },
            limit);
        Advance(0.3);
        return running;
    }

    /// A match takes longer to reach a state than the bare network: a longer default limit.
    bool Until(const std::function<bool()>& done, double limit = 5.0) { return runner.RunUntil(done, limit); }

    /// What the host's room carries; set before Host().
    content::QuickPlaySettings roomSettings;

private:
    std::shared_ptr<engine::Catalog> catalog_;
    std::uint64_t seed_;
};

/// Scene values that start a match soon after the room opens.
inline content::MatchSceneValues QuickMatch(float gameSeconds = 60) {
    content::MatchSceneValues values;
    values.secondsBeforeStart = 4;
    values.gameSeconds = gameSeconds;
    return values;
}

}  // namespace matchtest
