// A match scene that carries a second match manager: the copy is removed in its creation step
// and does nothing before it goes, so every peer sees one lobby character per player and one of
// each key and item, on the loopback network in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/DefaultMap.h"
#include "content/MatchScene.h"
#include "content/TemplateNames.h"
#include "match/MyGameManager.h"
#include "tests/match/MatchFixture.h"
#include "tests/support/ErrorWatch.h"

namespace {

using matchtest::MatchWorld;
using match::MyGameManager;
using nettest::Peer;
namespace templates = content::templates;

// The game's catalog, its match scene followed by a second object whose manager has the scene
// values of the first, so that a copy that ran would place its own characters, keys and items.
std::shared_ptr<engine::Catalog> CatalogWithTwoManagers() {
    auto catalog = content::MakeGameCatalog(content::DefaultMap(), matchtest::QuickMatch());
    engine::SceneBuilder buildMatch = catalog->FindScene(content::kMatchScene)->build;
    catalog->AddScene(content::kMatchScene, "Match", [buildMatch](platform::Engine& engine) {
        buildMatch(engine);
        auto first = engine.Scenes().FindComponentsOfType<MyGameManager>().at(0);
        auto& copy = engine.Scenes().CreateObject("Second MyGameManager")->AddComponent<MyGameManager>();
        copy.PlayerTemplate = first->PlayerTemplate;
        copy.EnemyTemplate = first->EnemyTemplate;
        copy.BlueKey = first->BlueKey;
        copy.RedKey = first->RedKey;
        copy.GreenKey = first->GreenKey;
        copy.BlueItem = first->BlueItem;
        copy.RedItem = first->RedItem;
        copy.GreenItem = first->GreenItem;
        copy.WayPoints = first->WayPoints;
        copy.BlueItemSpawnPoints = first->BlueItemSpawnPoints;
        copy.RedItemSpawnPoints = first->RedItemSpawnPoints;
        copy.GreenItemSpawnPoints = first->GreenItemSpawnPoints;
        copy.LobbySpawnPoint = first->LobbySpawnPoint;
        copy.PlayerSpawnPoints = first->PlayerSpawnPoints;
        copy.EnemySpawnPoints = first->EnemySpawnPoints;
    });
    return catalog;
}

// Peers of the game on one loopback network, the first hosting the match room.
struct TwoManagerWorld {
    net::LoopbackNetwork network;
    engine::VirtualRunner runner;
    std::shared_ptr<engine::Catalog> catalog = CatalogWithTwoManagers();
    std::vector<std::unique_ptr<Peer>> peers;
    testsupport::ErrorWatch errors;

    TwoManagerWorld() {
        runner.OnTime([this](double now) { network.AdvanceTo(now); });
    }
    ~TwoManagerWorld() {
        for (auto& peer : peers) runner.Remove(*peer->engine);
    }

    Peer& AddPeer(const std::string& name) {
        auto peer = std::make_unique<Peer>();
        peer->name = name;
        engine::EngineConfig config = content::GameEngineConfig(catalog, peers.size() + 1);
        config.peerName = name;
        peer->engine = std::make_unique<engine::Engine>(config);
        errors.Watch(peer->engine->Log(), name);
        peer->service = network.Attach(*peer->engine);
        peer->service->SetNickName(name + "####1");
        peer->service->SetAutomaticallySyncScene(true);
        peer->engine->LoadSceneNow(content::kStartScene);
        runner.Add(*peer->engine);
        peers.push_back(std::move(peer));
        Peer& added = *peers.back();
        added.Net().Connect();
        EXPECT_TRUE(runner.RunUntil([&] { return added.Net().IsConnected(); }, 5));
        return added;
    }
    void Host() {
        Peer& host = AddPeer("host");
        host.Net().CreateRoom(content::QuickPlayRoomOptions());
        EXPECT_TRUE(runner.RunUntil([&] { return host.Net().InRoom(); }, 5));
        host.Net().LoadScene(content::kMatchScene);
        EXPECT_TRUE(runner.RunUntil([&] { return MatchWorld::Started(host); }, 5));
    }
    void Join(const std::string& name) {
        Peer& peer = AddPeer(name);
        peer.Net().JoinRoom(peers.front()->Net().Room().Name());
        EXPECT_TRUE(runner.RunUntil([&] { return peer.Net().InRoom() && MatchWorld::Started(peer); }, 5));
    }
};

TEST(DuplicateMatchManager, TheCopyActsNotAtAllAndTheRoomHoldsOneOfEverything) {
    TwoManagerWorld world;
    world.Host();
    world.Join("guest");
    world.runner.Advance(1);

    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        Peer& peer = *p;
        EXPECT_EQ(p->engine->Scenes().FindComponentsOfType<MyGameManager>().size(), 1u);
        EXPECT_FALSE(p->engine->Scenes().FindByName("Second MyGameManager"));
        EXPECT_EQ(MatchWorld::Manager(peer)->Object().Name(), "MyGameManager") << "the scene's own registers";
        EXPECT_EQ(MatchWorld::CountObjects(peer, templates::kSurvivor, false), 2) << "one lobby character each";
        for (const char* pickUp : {templates::kBlueKey, templates::kRedKey, templates::kGreenKey, templates::kBlueItem,
                                   templates::kRedItem, templates::kGreenItem})
            EXPECT_EQ(MatchWorld::CountObjects(peer, pickUp, true), 1) << pickUp;
    }
    world.errors.Check();
}

}  // namespace
