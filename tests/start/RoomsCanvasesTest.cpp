// The room lobby on the loopback network: each peer loads the lobby scene, whose connect
// component connects it and joins the default lobby.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/LobbyScene.h"
#include "platform/Button.h"
#include "platform/TextLabel.h"
#include "start/CreateRoomListingMenu.h"
#include "start/CreateRoomMenu.h"
#include "start/MasterClientMonitor.h"
#include "start/PlayerListing.h"
#include "start/PlayerListingsMenu.h"
#include "start/RoomListing.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using nettest::Peer;
using platform::RoomInfo;

// Every engine here lives in one process, so the helpers take the peer they act on and find its
// scene objects by name. A test checks a list twice: through the menu's own rows, and through the
// objects that stand for them in the scene.
class RoomsCanvasesTest : public nettest::LoopbackTest {
protected:
    RoomsCanvasesTest() {
        // Set in the constructor, so the lobby scenes are in place before a test adds its first
        // peer.
        catalog = std::make_shared<engine::Catalog>();
        content::AddLobbyScenes(*catalog);
        // The lobby logs its progress at error level.
        for (const char* line : {"Room Creation success", "joiningteam", "joined team", "left team"}) errors.Expect(line);
    }
    // Loads the scene and runs the network until the peer is in the lobby. No connect is called
    // here; the wait ends only if the scene brings the peer there by itself.
    Peer& InLobby(const std::string& name) {
        Peer& peer = AddPeer(name);
        peer.engine->LoadSceneNow(content::kLobbyScene);
        EXPECT_TRUE(Until([&] { return peer.Net().InLobby(); }));
        EXPECT_EQ(peer.Net().Region(), "in") << "the lobby connects to its one fixed region";
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix check.
        EXPECT_EQ(peer.Net().NickName().rfind("zorvi####", 0), 0u);
        // Every test engine draws the same suffix; the rows must tell the players apart.
        peer.Net().SetNickName("zorvi####" + std::to_string(peers.size()));
        return peer;
    }
    // Destroyed objects can still be among the nodes and are skipped, or an old row or panel could
    // be taken for a live one. Hidden objects are found as well, which CurrentRoomShown relies on.
    // A missing name throws, so callers get a reference without checking it.
    static platform::SceneObject& Find(Peer& peer, const std::string& name) {
        for (auto& object : peer.engine->Scenes().Nodes())
            if (!object->IsDestroyed() && object->Name() == name) return *object;
        throw std::runtime_error("no " + name);
    }
    template <class T>
    static T& Get(Peer& peer, const std::string& object) {
        // The component is dereferenced unchecked: the named object must carry a T.
        return *Find(peer, object).GetComponent<T>();
    }
    // Presses the button with the peer's own engine current, since the handlers run inside this
    // call. The assertion sits in a helper, so a failed press is reported and leaves only the
    // helper; the calling test goes on.
    static void Click(Peer& peer, const std::string& button) {
        platform::CurrentEngineScope scope(*peer.engine);
        ASSERT_TRUE(Get<platform::Button>(peer, button).Click()) << button;
    }
    // Reads the rows the menu keeps, in their order. This list changes at once, while the objects
    // of removed rows can last a little longer.
    static std::vector<std::string> RoomRows(Peer& peer) {
        std::vector<std::string> out;
        for (const auto& row : Get<start::CreateRoomListingMenu>(peer, "RoomList").Listings())
            out.push_back(row->_text->Text());
        return out;
    }
    static std::vector<std::string> PlayerRows(Peer& peer) {
        std::vector<std::string> out;
        for (const auto& row : Get<start::PlayerListingsMenu>(peer, "PlayerList").Listings())
            out.push_back(row->_text->Text());
        return out;
    }
    // Counts the row objects under the list's content node. Tests let a moment pass before calling
    // it, because the object of a removed row is not gone until then.
    static std::size_t ChildrenOf(Peer& peer, const std::string& list) {
        return Find(peer, list).FindChild("Content")->Children().size();
    }
    static bool CurrentRoomShown(Peer& peer) { return Find(peer, "CurrentRoomCanvas").ActiveSelf(); }
};

// An update carries changes, not the full list, so rows that it does not mention must stay.
TEST_F(RoomsCanvasesTest, RoomListUpdatesAddEachRoomOnceAndRemoveExactlyTheRemovedOne) {
    Peer& peer = InLobby("a");
    auto& menu = Get<start::CreateRoomListingMenu>(peer, "RoomList");
    auto room = [](std::string name, bool removed = false) {
        RoomInfo info;
        info.name = std::move(name);
        info.removedFromList = removed;
        return info;
    };
    // The steps run on one menu and build on each other. The second x of the first update adds no
    // row; then y goes and w is appended, giving x, z, w; last, removing the unknown "gone" does
    // nothing and z keeps its place.
    struct Step {
        std::vector<RoomInfo> update;
        std::vector<std::string> rows;
    };
    const Step steps[] = {
        {{room("x"), room("y"), room("x"), room("z")}, {"x", "y", "z"}},
        {{room("y", true), room("w")}, {"x", "z", "w"}},
        {{room("gone", true), room("z")}, {"x", "z", "w"}},
    };
    for (const auto& step : steps) {
        {
            platform::CurrentEngineScope scope(*peer.engine);
            // Hands the update straight to the menu, so none of these rooms has to exist on the
            // network.
            platform::NetworkCallbacks::RoomListUpdate(menu, step.update);
        }
        Advance(0.05);
        EXPECT_EQ(RoomRows(peer), step.rows);
        EXPECT_EQ(ChildrenOf(peer, "RoomList"), step.rows.size());
    }
}

TEST_F(RoomsCanvasesTest, CreateJoinListLeaveAndStartARoom) {
    Peer& a = InLobby("a");
    Peer& b = InLobby("b");
    Peer& c = InLobby("c");
    // The create button takes the room's name from this label; b's list shows the same text below.
    Get<platform::TextLabel>(a, "RoomName").SetText("fun");
    Click(a, "CreateButton");
    // The creator's entry and the list update to others arrive separately, so the wait covers
    // both.
    ASSERT_TRUE(Until([&] { return a.Net().InRoom() && RoomRows(b) == std::vector<std::string>{"fun"}; }));
    EXPECT_TRUE(CurrentRoomShown(a));
    EXPECT_EQ(a.Net().Room().MaxPlayers(), 4) << "a lobby room seats four";
    EXPECT_TRUE(a.Net().Room().Properties().Empty());

    // The two join one after the other, each waiting to be in the room. That fixes b as player 2
    // and the row order a, b, c that is compared below.
    for (Peer* p : {&b, &c}) {
        ASSERT_EQ(ChildrenOf(*p, "RoomList"), 1u);
        platform::CurrentEngineScope scope(*p->engine);
        // Despite its name, this handler of a room row joins the room that the row shows.
        Get<start::CreateRoomListingMenu>(*p, "RoomList").Listings().front()->Onclick_CreateBtn();
        ASSERT_TRUE(Until([&] { return p->Net().InRoom(); }));
        // The rows are dropped as soon as the room is joined; their objects are counted only after
        // a further moment.
        EXPECT_TRUE(RoomRows(*p).empty());
        Advance(0.05);
        EXPECT_EQ(ChildrenOf(*p, "RoomList"), 0u);
        EXPECT_TRUE(CurrentRoomShown(*p));
    }
    // The peers that were in the room first still have to hear of c.
    Advance(0.2);
    const std::vector<std::string> everyone{a.Net().NickName(), b.Net().NickName(), c.Net().NickName()};
    for (Peer* p : {&a, &b, &c}) EXPECT_EQ(PlayerRows(*p), everyone) << p->name;

    // Leaving takes b out of its team first, so the others hear of it, then out of the room.
    b.Net().Teams().JoinTeam(1);
    // The team has to be known to a and c before b leaves, or they would have no team change to
    // report.
    Advance(0.2);
    Click(b, "LeaveButton");
    // Checked with no time passed since the click: b's own screen changes at once, while leaving
    // on the network takes until the wait below.
    EXPECT_FALSE(CurrentRoomShown(b));
    EXPECT_TRUE(PlayerRows(b).empty());
    ASSERT_TRUE(Until([&] { return !b.Net().InRoom() && PlayerRows(a).size() == 2 && PlayerRows(c).size() == 2; }));
    // The departure being the last note shows that the team change counted below reached a before
    // it.
    EXPECT_EQ(a.listener->notes.back(), "gone 2");
    EXPECT_EQ(a.listener->CountOf("team- 2 Blue [1]"), 1u);
    EXPECT_EQ(errors.Count("Player #2 '" + everyone[1] + "' left team Blue [1]"), 2u);  // on a and c
    // Taking out the middle row leaves the other two in their order.
    EXPECT_EQ(PlayerRows(c), (std::vector<std::string>{everyone[0], everyone[2]}));
    Advance(0.05);
    for (Peer* p : {&a, &c}) EXPECT_EQ(ChildrenOf(*p, "PlayerList"), 2u) << "the row of the leaver is gone on " << p->name;
    EXPECT_EQ(ChildrenOf(b, "PlayerList"), 0u) << "the hidden list of the leaver keeps no rows for its next room";

    // Only the master client's start button moves the room on to scene 2.
    Click(c, "StartButton");
    // c did not create the room, so its press must change nothing; half a second gives a wrongly
    // sent scene change time to show.
    Advance(0.5);
    EXPECT_EQ(c.engine->Scenes().ActiveSceneIndex(), content::kLobbyScene);
    Click(a, "StartButton");
    // Only a loads by a press. c has to follow through the room, and b, which has left it, stays
    // in the lobby.
    ASSERT_TRUE(Until([&] { return c.engine->Scenes().ActiveSceneIndex() == content::kLobbyRoomScene; }));
    EXPECT_EQ(a.engine->Scenes().ActiveSceneIndex(), content::kLobbyRoomScene);
    EXPECT_EQ(b.engine->Scenes().ActiveSceneIndex(), content::kLobbyScene);
    EXPECT_TRUE(a.engine->Scenes().FindByName("MasterClientMonitor"));
}

// The entering player has a's actor number but another nickname, so the row has to be matched by
// player and not by its text. Its text changes to "renamed####7" and the count stays at one.
TEST_F(RoomsCanvasesTest, APlayerAlreadyListedIsRefilledNotAddedAgain) {
    Peer& a = InLobby("a");
    Click(a, "CreateButton");
    ASSERT_TRUE(Until([&] { return a.Net().InRoom(); }));
    Advance(0.1);
    auto& list = Get<start::PlayerListingsMenu>(a, "PlayerList");
    {
        platform::CurrentEngineScope scope(*a.engine);
        platform::NetworkCallbacks::PlayerEnteredRoom(list, platform::NetworkPlayer(a.Actor(), "renamed####7", true));
    }
    Advance(0.05);
    EXPECT_EQ(PlayerRows(a), std::vector<std::string>{"renamed####7"});
    EXPECT_EQ(ChildrenOf(a, "PlayerList"), 1u);
}

// Without a scene 2 the start button is a logged error on the master client, and nobody loads
// anything.
TEST_F(RoomsCanvasesTest, AStartToAMissingSceneLoadsNothingAnywhere) {
    // The old catalog stays held here, because the lobby's build function and row templates are
    // copied out of it. The new one differs by lacking scene 2.
    auto full = catalog;
    catalog = std::make_shared<engine::Catalog>();
    catalog->AddScene(content::kLobbyScene, "Lobby", full->FindScene(content::kLobbyScene)->build);
    for (const char* row : {content::templates::kRoomListingRow, content::templates::kPlayerListingRow})
        catalog->AddTemplate(row, *full->FindTemplate(row));
    Peer& a = InLobby("a");
    Peer& b = InLobby("b");
    Get<platform::TextLabel>(a, "RoomName").SetText("r");
    Click(a, "CreateButton");
    ASSERT_TRUE(Until([&] { return a.Net().InRoom(); }));
    // Joins by name through the network service, without using the room list.
    b.Net().JoinRoom("r");
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); }));
    errors.Expect("no scene number 2");
    Click(a, "StartButton");
    // Long enough for a scene change to reach b, had one been sent.
    Advance(1);
    EXPECT_EQ(a.Errors("no scene number 2"), 1u);
    EXPECT_EQ(b.Errors("scene"), 0u);
    for (Peer* p : {&a, &b}) EXPECT_EQ(p->engine->Scenes().ActiveSceneIndex(), content::kLobbyScene);
    // The host's record of the room must not name scene 2 either, even though no peer has loaded
    // it.
    for (const auto& room : network.Host().Rooms()) EXPECT_NE(room.scene, content::kLobbyRoomScene);
}

}  // namespace
