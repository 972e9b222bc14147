// The minimal connect-and-play component on the loopback network: it connects on its own, its
// play button joins any open room or makes one of four seats, and the master client moves the
// room on to scene 2, where the others follow it.

#include <gtest/gtest.h>

#include <string>

#include "start/NetworkManager.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using nettest::Peer;

class NetworkManagerTest : public nettest::LoopbackTest {
protected:
    NetworkManagerTest() {
        // The component reports its progress at error level.
        for (const char* line : {"Connected to server", "No room to join randomly. Creating"}) errors.Expect(line);
    }
    /// A peer in scene 0 with the component, connected by it.
    Peer& Started(const std::string& name) {
        engine::EngineConfig config;
        config.catalog = catalog;
        Peer& peer = AddPeer(name, std::move(config), 0);
        {
            platform::CurrentEngineScope scope(*peer.engine);
            peer.engine->Scenes().CreateObject("Network")->AddComponent<start::NetworkManager>();
        }
        EXPECT_TRUE(Until([&] { return peer.Net().IsConnected(); }));
        return peer;
    }
    static void Play(Peer& peer) {
        platform::CurrentEngineScope scope(*peer.engine);
        peer.engine->Scenes().FindByName("Network")->GetComponent<start::NetworkManager>()->Play();
    }
    static int Scene(Peer& peer) { return peer.engine->Scenes().ActiveSceneIndex(); }
};

TEST_F(NetworkManagerTest, PlayMakesARoomOfFourWhenNoneIsOpenAndTheMasterMovesEveryoneToScene2) {
    Peer& a = Started("a");
    EXPECT_EQ(a.Errors("Connected to server"), 1u);
    Play(a);
    ASSERT_TRUE(Until([&] { return Scene(a) == 2; }));
    EXPECT_EQ(a.Errors("No room to join randomly. Creating"), 1u);
    EXPECT_EQ(a.listener->CountOf("created"), 1u);
    EXPECT_EQ(a.Net().Room().MaxPlayers(), 4);
    EXPECT_EQ(a.Net().Room().Properties().Size(), 0u) << "the room carries no match settings";

    Peer& b = Started("b");
    Play(b);
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); }));
    EXPECT_EQ(b.Net().Room().Name(), a.Net().Room().Name());
    EXPECT_EQ(b.listener->CountOf("created"), 0u);
    // b is no master client: the room's scene reaches it because the component switched the
    // scene synchronisation on.
    ASSERT_TRUE(Until([&] { return Scene(b) == 2; }));
    Advance(0.5);
    EXPECT_EQ(Scene(a), 2);
}

// Only the master client moves the room on: a player who joins a room whose master stays where
// it is stays with it.
TEST_F(NetworkManagerTest, AJoinerWhoIsNotMasterLoadsNothingOfItsOwn) {
    Peer& host = Hosting("host");
    Peer& b = Started("b");
    Play(b);
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); }));
    Advance(0.5);
    EXPECT_EQ(b.listener->CountOf("created"), 0u);
    EXPECT_EQ(Scene(b), 0);
    for (const auto& room : network.Host().Rooms()) EXPECT_NE(room.scene, 2);
    EXPECT_TRUE(host.Net().IsMasterClient());
}

}  // namespace
