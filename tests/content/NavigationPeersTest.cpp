// Navigation agents on several peers of one room, on the loopback network in virtual time: only
// the peer that drives an object walks it, the others show it where the driver has it, and a new
// master client takes a room object's walking over.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/MapBuilder.h"
#include "content/MatchScene.h"
#include "engine/Engine.h"
#include "engine/VirtualRunner.h"
#include "net/LoopbackNetwork.h"
#include "platform/NavigationAgent.h"
#include "platform/NetworkService.h"
#include "platform/NetworkView.h"
#include "platform/TransformSync.h"
#include "tests/support/ErrorWatch.h"

namespace contenttest {
namespace {

using platform::NavigationAgent;
using platform::Vec3;

struct NavPeer {
    std::string name;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<net::PeerService> service;
    platform::NetworkService& Net() { return *service; }
    /// This peer's copy of the walker with this view id.
    NavigationAgent& Walker(int viewId) {
        auto* view = service->Views().Find(viewId);
        if (!view) throw std::runtime_error(name + " has no object " + std::to_string(viewId));
        return *view->Object().GetComponent<NavigationAgent>();
    }
};

class NavigationPeersTest : public ::testing::Test {
protected:
    NavigationPeersTest() : catalog_(std::make_shared<engine::Catalog>()) {
        // A networked walker as a bot would be made, and a scene of the default map and its mesh.
        catalog_->AddTemplate("Walker", [](platform::SceneObject& root) {
            root.AddComponent<platform::NetworkView>();
            root.AddComponent<platform::TransformSync>();
            root.AddComponent<NavigationAgent>().speed = 4;
        });
        catalog_->AddScene(0, "map", [](platform::Engine& engine) {
            content::BuildNavigationMesh(engine, content::BuildMap(engine, *content::DefaultMap()));
        });
        runner_.OnTime([this](double now) { network_.AdvanceTo(now); });
    }
    ~NavigationPeersTest() override {
        for (auto& peer : peers_) runner_.Remove(*peer->engine);
    }
    void TearDown() override { errors_.Check(); }

    NavPeer& Connected(const std::string& name) {
        auto peer = std::make_unique<NavPeer>();
        peer->name = name;
        engine::EngineConfig config = content::GameEngineConfig(catalog_, peers_.size() + 1);
        config.peerName = name;
        peer->engine = std::make_unique<engine::Engine>(config);
        errors_.Watch(peer->engine->Log(), name);
        peer->service = network_.Attach(*peer->engine);
        peer->service->SetNickName(name + "####1");
        peer->engine->LoadSceneNow(0);
        runner_.Add(*peer->engine);
        peers_.push_back(std::move(peer));
        NavPeer& added = *peers_.back();
        added.Net().Connect();
        EXPECT_TRUE(Until([&] { return added.Net().IsConnected(); }));
        return added;
    }
    bool Until(const std::function<bool()>& done, double limit = 30) { return runner_.RunUntil(done, limit); }
    void Advance(double seconds) { runner_.Advance(seconds); }
    static bool At(const NavigationAgent& agent, Vec3 point) {
        return platform::Distance(agent.Object().Position(), point) < 0.01f;
    }

private:
    std::shared_ptr<engine::Catalog> catalog_;
    net::LoopbackNetwork network_;
    engine::VirtualRunner runner_;
    testsupport::ErrorWatch errors_;
    std::vector<std::unique_ptr<NavPeer>> peers_;
};

TEST_F(NavigationPeersTest, OnlyTheDrivingPeerWalksTheObjectAndANewMasterTakesOver) {
    NavPeer& host = Connected("host");
    host.Net().CreateRoom({});
    ASSERT_TRUE(Until([&] { return host.Net().InRoom(); }));
    NavPeer& guest = Connected("guest");
    guest.Net().JoinRoom(host.Net().Room().Name());
    ASSERT_TRUE(Until([&] { return guest.Net().InRoom(); }));

    const Vec3 start{-23, 0, -23}, hostsGoal{-5, 0, -25}, guestsGoal{-25, 0, 12}, laterGoal{0, 0, 24};
    auto made = host.Net().InstantiateRoomObject("Walker", start, {});
    ASSERT_TRUE(made);
    const int id = made->GetComponent<platform::NetworkView>()->ViewId();
    Advance(0.3);
    NavigationAgent& onHost = host.Walker(id);
    NavigationAgent& onGuest = guest.Walker(id);

    // Both copies are asked to walk, to different places: only the master client's copy does.
    ASSERT_TRUE(onHost.SetDestination(hostsGoal));
    ASSERT_TRUE(onGuest.SetDestination(guestsGoal));
    ASSERT_TRUE(Until([&] { return At(onHost, hostsGoal); }));
    Advance(0.5);
    EXPECT_TRUE(At(onGuest, hostsGoal)) << "the guest shows the walker where the host has it";

    // The guest becomes master client and drives the room object from where it stands.
    host.Net().SetMasterClient(guest.Net().LocalPlayer());
    ASSERT_TRUE(Until([&] { return guest.Net().IsMasterClient() && !host.Net().IsMasterClient(); }));
    ASSERT_TRUE(onGuest.SetDestination(laterGoal));
    ASSERT_TRUE(Until([&] { return At(onGuest, laterGoal); }));
    Advance(0.5);
    EXPECT_TRUE(At(onHost, laterGoal)) << "the host now only shows it";
    EXPECT_EQ(onHost.Velocity(), Vec3{});
}

}  // namespace
}  // namespace contenttest
