#include <string>
#include <vector>

#include "tests/net/LoopbackFixture.h"

namespace {

using namespace nettest;
using platform::NetworkView;

// Notes what its object's view says of IsMine when the master client changes and when its peer
// joins or leaves a room: gameplay asks right in those callbacks.
class MineProbe : public platform::NetworkedComponent {
public:
    std::vector<std::string> seen;

protected:
    void OnMasterClientSwitched(const NetworkPlayer& p) override {
        seen.push_back("master " + std::to_string(p.ActorNumber()) + (View().IsMine() ? " mine" : " not mine"));
    }
    void OnJoinedRoom() override { seen.push_back(View().IsMine() ? "joined mine" : "joined not mine"); }
    void OnLeftRoom() override { seen.push_back(View().IsMine() ? "left mine" : "left not mine"); }
};

using Ownership = LoopbackTest;

// Views answer IsMine from what their service last told them: every change of room, actor
// number or master client must reach them at once, callbacks included.
TEST_F(Ownership, IsMineFollowsTheRoomTheActorAndTheMasterClient) {
    Peer& a = Hosting("ann", Named("r"));
    Peer& b = Joining("bob", "r");
    // A scene view on each peer: room-owned, so driven by the master client, and kept out of rooms.
    auto sceneView = [](Peer& p) -> NetworkView& {
        auto object = p.engine->Scenes().CreateObject("scene thing");
        object->AddComponent<MineProbe>();
        return object->AddComponent<NetworkView>();
    };
    NetworkView& sceneA = sceneView(a);
    NetworkView& sceneB = sceneView(b);
    auto probe = [](NetworkView& v) -> std::vector<std::string>& { return v.Object().GetComponent<MineProbe>()->seen; };
    int annBox = a.Net().Instantiate("Box", {}, {})->GetComponent<NetworkView>()->ViewId();
    int roomBox = a.Net().InstantiateRoomObject("Box", {}, {})->GetComponent<NetworkView>()->ViewId();
    Advance(0.2);

    struct Expect {
        Peer* peer;
        int view;  ///< 0: the peer's scene view
        bool mine;
    };
    auto check = [&](const char* when, std::vector<Expect> expects) {
        for (const auto& e : expects) {
            NetworkView* v = e.view ? e.peer->service->Views().Find(e.view) : e.peer == &a ? &sceneA : &sceneB;
            ASSERT_NE(v, nullptr) << when << ", " << e.peer->name << " view " << e.view;
            EXPECT_EQ(v->IsMine(), e.mine) << when << ", " << e.peer->name << " view " << e.view;
        }
    };
    check("all in the room", {{&a, annBox, true}, {&a, roomBox, true}, {&a, 0, true},
                              {&b, annBox, false}, {&b, roomBox, false}, {&b, 0, false}});

    a.Net().SetMasterClient(*a.Net().Room().FindPlayer(b.Actor()));
    Advance(0.2);
    check("bob made master", {{&a, annBox, true}, {&a, roomBox, false}, {&a, 0, false},
                              {&b, annBox, false}, {&b, roomBox, true}, {&b, 0, true}});
    EXPECT_EQ(probe(sceneA), (std::vector<std::string>{"master 2 not mine"}));
    EXPECT_EQ(probe(sceneB), (std::vector<std::string>{"master 2 mine"}));

    b.Net().LeaveRoom();
    check("bob leaving", {{&b, 0, false}});
    Advance(0.3);
    check("bob gone", {{&a, annBox, true}, {&a, roomBox, true}, {&a, 0, true}, {&b, 0, false}});
    EXPECT_EQ(b.service->Views().Find(roomBox), nullptr);

    b.Net().JoinRoom("r");
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); }));
    Advance(0.2);
    ASSERT_EQ(b.Actor(), 3);
    check("bob back as 3", {{&b, annBox, false}, {&b, roomBox, false}, {&b, 0, false}});
    a.Net().SetMasterClient(*a.Net().Room().FindPlayer(3));
    Advance(0.2);
    check("bob master again", {{&a, roomBox, false}, {&b, roomBox, true}, {&b, 0, true}});

    a.Net().Disconnect();
    check("ann disconnected", {{&a, 0, false}});
    Advance(0.3);
    check("ann gone", {{&b, roomBox, true}, {&b, 0, true}});
    EXPECT_EQ(probe(sceneB), (std::vector<std::string>{"master 2 mine", "left not mine",
                                                        "joined not mine", "master 3 mine"}));
    EXPECT_EQ(probe(sceneA), (std::vector<std::string>{"master 2 not mine", "master 1 mine", "master 3 not mine",
                                                        "left not mine"}));
}

}  // namespace
