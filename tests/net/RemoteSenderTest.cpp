// A remote-call handler that declares a RemoteSender learns who sent the call, as the room
// stamped it, whatever path the call took; the sender takes no place among the arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/LoopbackFixture.h"

namespace nettest {
namespace {

using platform::RemoteSender;
using platform::RemoteTarget;

/// Records each call as "<text> from <actor> <nickname>".
class Stamp : public platform::NetworkedComponent {
public:
    std::vector<std::string> seen;
    void RPC_Who(std::string text, RemoteSender sender) {
        seen.push_back(text + " from " + std::to_string(sender.player.ActorNumber()) + " " + sender.player.NickName());
    }

protected:
    platform::RemoteCallTable RemoteCalls() override { return {platform::RemoteCall("RPC_Who", this, &Stamp::RPC_Who)}; }
};

class RemoteSenderTest : public LoopbackTest {
protected:
    RemoteSenderTest() {
        catalog->AddTemplate("Stamped", [](platform::SceneObject& root) {
            root.AddComponent<platform::NetworkView>();
            root.AddComponent<Stamp>();
        });
    }
    static Stamp& StampOf(Peer& peer, int view) { return *peer.Object(view)->GetComponent<Stamp>(); }
};

TEST_F(RemoteSenderTest, EveryPathCarriesTheRoomsStampOfTheSender) {
    Peer& a = Hosting("a", {.name = "r"});
    Peer& b = Joining("b", "r");
    platform::CurrentEngineScope scope(*a.engine);
    const int view = a.Net().InstantiateRoomObject("Stamped", {}, {})->GetComponent<platform::NetworkView>()->ViewId();
    Advance(0.2);

    auto send = [&](Peer& from, auto&& call) {
        platform::CurrentEngineScope inner(*from.engine);
        call(*from.Object(view)->GetComponent<platform::NetworkView>());
    };
    send(b, [](platform::NetworkView& v) { v.CallRemote("RPC_Who", RemoteTarget::All, "all"); });
    send(b, [](platform::NetworkView& v) { v.CallRemote("RPC_Who", RemoteTarget::MasterClient, "to master"); });
    send(a, [&](platform::NetworkView& v) { v.CallRemoteTo("RPC_Who", b.Net().LocalPlayer(), "to b"); });
    send(b, [](platform::NetworkView& v) { v.CallRemote("RPC_Who", RemoteTarget::AllBuffered, "kept"); });
    Advance(0.2);
    // A late joiner gets the kept call with the sender who made it, not the room's master.
    Peer& c = Joining("c", "r");

    EXPECT_EQ(StampOf(a, view).seen,
              (std::vector<std::string>{"all from 2 b####1", "to master from 2 b####1", "kept from 2 b####1"}));
    EXPECT_EQ(StampOf(b, view).seen,
              (std::vector<std::string>{"all from 2 b####1", "kept from 2 b####1", "to b from 1 a####1"}));
    EXPECT_EQ(StampOf(c, view).seen, (std::vector<std::string>{"kept from 2 b####1"}));

    // The kept call outlives its sender; whoever joins after he left still learns his number.
    b.Net().LeaveRoom();
    Advance(0.3);
    Peer& d = Joining("d", "r");
    EXPECT_EQ(StampOf(d, view).seen, (std::vector<std::string>{"kept from 2 "}));
}

TEST_F(RemoteSenderTest, ASenderSentAsAnArgumentIsRefused) {
    Peer& a = Hosting("a", {.name = "r"});
    Peer& b = Joining("b", "r");
    platform::CurrentEngineScope scope(*a.engine);
    const int view = a.Net().InstantiateRoomObject("Stamped", {}, {})->GetComponent<platform::NetworkView>()->ViewId();
    Advance(0.2);
    errors.Expect("remote call RPC_Who(str, player)");
    {
        platform::CurrentEngineScope inner(*b.engine);
        b.Object(view)->GetComponent<platform::NetworkView>()->CallRemote("RPC_Who", RemoteTarget::All, "forged",
                                                                            a.Net().LocalPlayer());
    }
    Advance(0.2);
    EXPECT_TRUE(StampOf(a, view).seen.empty());
    EXPECT_TRUE(StampOf(b, view).seen.empty());
    EXPECT_EQ(b.Errors("expects (str); dropped"), 1u);
}

}  // namespace
}  // namespace nettest
