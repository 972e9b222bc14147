/*
 * Runs a room host and several peers in one process and checks what each of them sees and is told
 * as rooms are made, found, joined, changed and left. A test gets its peers from Connected,
 * Hosting, Joining or AddPeer, acts through Net(), moves time on with Advance or Until, and then
 * reads the peer's listener, its view of the room, or the host's own list of rooms. Requests
 * travel as messages, so an expectation placed before the next Advance still sees the old state.
 * Errors a test means to provoke are announced with errors.Expect before the call that causes
 * them. The table-driven tests build a fresh LoopbackWorld for each case, so actor numbers start
 * again at 1.
 */
#include <set>
#include <stdexcept>

#include "net/Codec.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using namespace nettest;
using Level = engine::RecordingLog::Level;

// Covers the three options most tests vary; a caller that needs a lobby, properties, expected
// users or a closed room sets them on the returned value. A name of nullopt leaves the choice to
// the service. With maxPlayers left at 0 no small limit applies: MasterSuccession puts four
// players into such a room.
platform::RoomOptions Options(std::optional<std::string> name, int maxPlayers = 0, bool visible = true) {
    platform::RoomOptions options;
    options.name = std::move(name);
    options.maxPlayers = maxPlayers;
    options.visible = visible;
    return options;
}

// Keeps the order in which the table iterates, so comparing the result with a vector checks the
// order of the keys as well as which keys there are.
std::vector<std::string> Keys(const NetworkTable& table) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : table) keys.push_back(key);
    return keys;
}

using Rooms = LoopbackTest;

// Three peers take turns and each needs the state the one before left: ann finds nothing and makes
// a room of two seats, bob's quick play fills it, and cat then meets a full room.
TEST_F(Rooms, QuickPlayCreatesARoomWhenNoneIsOpenAndJoinsItOtherwise) {
    Peer& a = Connected("ann");
    a.Net().JoinRandomRoom();
    Advance(0.2);
    EXPECT_TRUE(a.listener->Has("random failed " + std::to_string(platform::RoomError::NoMatchFound)));

    auto options = Options(std::nullopt, 2);
    options.properties = {{"TimeToStart", NetworkValue::Float32(30)}, {"enemySpeed", NetworkValue::Float32(6)}};
    a.Net().CreateRoom(options);
    ASSERT_TRUE(Until([&] { return a.Net().InRoom(); }));
    // The notes are kept in the order the callbacks came, so the entry right after "created" shows
    // which callback followed it. The ASSERT comes first because created must not be dereferenced
    // when it is end().
    auto created = std::find(a.listener->notes.begin(), a.listener->notes.end(), "created");
    ASSERT_NE(created, a.listener->notes.end());
    EXPECT_EQ(*(created + 1), "joined") << "OnCreatedRoom, then OnJoinedRoom";
    EXPECT_TRUE(a.Net().IsMasterClient());
    EXPECT_FALSE(a.Net().Room().Name().empty()) << "the service names a room created without a name";

    Peer& b = Connected("bob");
    b.Net().JoinRandomRoom();
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); }));
    // Bob being in the room does not mean that ann has heard of it yet; the extra time lets the
    // news of his entry reach her before her notes and player list are checked.
    Advance(0.1);
    EXPECT_EQ(b.Net().Room().Name(), a.Net().Room().Name());
    EXPECT_EQ(b.Net().Room().Properties().At("TimeToStart").AsFloat32(), 30.0f);
    EXPECT_EQ(b.Actor(), 2);
    EXPECT_EQ(b.Net().LocalActorNumber(), 2);
    EXPECT_TRUE(a.listener->Has("entered 2"));
    EXPECT_FALSE(b.listener->Has("entered 2")) << "a newcomer is not told of its own entry";
    EXPECT_FALSE(b.listener->Has("created")) << "only the room's creator hears it was created";
    ASSERT_EQ(a.Net().Room().Players().size(), 2u);
    EXPECT_EQ(a.Net().Room().Players()[1].ActorNumber(), 2) << "a newcomer takes its place in actor order";
    ASSERT_EQ(b.Net().Room().Players().size(), 2u);
    EXPECT_EQ(b.Net().Room().Players()[0].NickName(), "ann####1");
    EXPECT_FALSE(b.Net().Room().Players()[0].IsLocal());
    EXPECT_TRUE(b.Net().Room().Players()[1].IsLocal()) << "each peer knows which player is its own";

    // The room is full now: every road in fails with its own code.
    Peer& c = Connected("cat");
    // The service chose this name, so it can be learned only from a peer already inside the room.
    const std::string name = a.Net().Room().Name();
    // Each attempt gets time to be answered before the next, since a request made while another is
    // pending is refused by the peer itself. Quick play reports that it found no match, not that a
    // room was full, because a full room is no candidate for it; joining the same room by name
    // does report RoomFull.
    c.Net().JoinRandomRoom();
    Advance(0.2);
    c.Net().JoinRoom(name);
    Advance(0.2);
    c.Net().CreateRoom(Options(name));
    Advance(0.2);
    c.Net().JoinRoom("no such room");
    Advance(0.2);
    // The whole list is compared, so an extra or missing callback fails the test as much as a
    // wrong code would.
    EXPECT_EQ(c.listener->notes,
              (std::vector<std::string>{"connected", "random failed " + std::to_string(platform::RoomError::NoMatchFound),
                                        "join failed " + std::to_string(platform::RoomError::RoomFull),
                                        "create failed " + std::to_string(platform::RoomError::NameTaken),
                                        "join failed " + std::to_string(platform::RoomError::NoSuchRoom)}));
    EXPECT_EQ(c.Net().LocalActorNumber(), 0) << "no actor number outside a room";
}

// Five calls are refused with a logged error: quick play, raising an event and instantiating
// before connecting, a second connect, and quick play while a room is being created. Room() throws
// and ServerTime() gives 0 instead, and neither adds to the five errors counted at the end.
TEST_F(Rooms, OperationsInTheWrongStateFailWithAnErrorAndSendNothing) {
    for (const char* line : {"join random room: not connected", "raise event 1: not in a room",
                             "instantiate Box: not in a room", "connect: already connected or connecting",
                             "join random room: already in or joining a room"})
        errors.Expect(line);
    Peer& a = AddPeer("ann");
    EXPECT_FALSE(a.Net().JoinRandomRoom());
    EXPECT_FALSE(a.Net().RaiseEvent(1, {}));
    EXPECT_FALSE(a.Net().Instantiate("Box", {}, {}));
    EXPECT_THROW(a.Net().Room(), platform::MissingObjectError);
    EXPECT_EQ(a.Net().ServerTime(), 0.0) << "unknown before connecting";
    a.Net().Connect();
    EXPECT_FALSE(a.Net().Connect()) << "a second connect while connecting";
    Until([&] { return a.Net().IsConnected(); });
    // No time passes between these two calls: CreateRoom moves the peer to its joining state at
    // once, and that is what makes the quick play after it fail.
    a.Net().CreateRoom({});
    EXPECT_FALSE(a.Net().JoinRandomRoom()) << "already joining";
    EXPECT_EQ(a.Errors(), 5u);
    // The host has logged nothing, so the refusals were made on the peer and did not come back as
    // complaints from the service.
    EXPECT_EQ(network.HostLog().Lines().size(), 0u);
}

TEST_F(Rooms, AFixedRegionIsUsedAndAnUnknownOneRefused) {
    Peer& a = AddPeer("ann");
    // The region goes out with the hello, so it has to be set before Connect. That is why this
    // test starts from AddPeer and not from Connected, which hands back a peer that is connected
    // already.
    a.Net().Settings().fixedRegion = "in";
    a.Net().Connect();
    ASSERT_TRUE(Until([&] { return a.Net().IsConnected(); }));
    EXPECT_EQ(a.Net().Region(), "in");
    Peer& b = AddPeer("bob");
    b.Net().Settings().fixedRegion = "mars";
    errors.Expect("a hello for region \"mars\", which is not served");
    b.Net().Connect();
    Advance(0.2);
    EXPECT_FALSE(b.Net().IsConnected());
    // A single note: bob was never welcomed, so no "connected" comes before it, and he was in no
    // room, so there is no "left" either.
    EXPECT_EQ(b.listener->notes, (std::vector<std::string>{"disconnected InvalidRegion"}));
    // Rooms of one region or game version are not found from another.
    a.Net().CreateRoom(Options("r"));
    Until([&] { return a.Net().InRoom(); });
    // Cat connects without a fixed region and so does not land in ann's "in"; the name "r" exists,
    // yet for her it is no such room.
    Peer& c = Connected("cat");
    c.Net().JoinRoom("r");
    Advance(0.2);
    EXPECT_TRUE(c.listener->Has("join failed " + std::to_string(platform::RoomError::NoSuchRoom)));
}

// The watcher's updates pile up in one list, and the test follows it by index: 0 "open" appears, 1
// and 2 its count goes to 2 and back to 1, 3 it is closed, 4 "hidden" is shown, 5 "open" is opened
// again, 6 it is gone. A step that should be no news is checked by the size staying as it was.
TEST_F(Rooms, TheLobbyListsOpenVisibleRoomsAndMarksTheOnesThatGo) {
    Peer& watcher = Connected("wat");
    watcher.Net().JoinLobby();
    ASSERT_TRUE(Until([&] { return watcher.Net().InLobby(); }));
    Peer& a = Hosting("ann", Options("open", 4));
    Hosting("bob", Options("hidden", 4, false));
    Advance(0.2);
    // A reference and not a copy, so later expectations see what has arrived since. Each index is
    // read after an ASSERT on the size, which stops the test before it reads past the end.
    const auto& updates = watcher.listener->roomUpdates;
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].name, "open");
    EXPECT_EQ(updates[0].playerCount, 1);
    EXPECT_EQ(updates[0].maxPlayers, 4);
    EXPECT_FALSE(updates[0].removedFromList);

    Peer& c = Joining("cat", "hidden");
    EXPECT_TRUE(c.Net().InRoom()) << "a hidden room is joined by its name";
    Peer& e = Joining("eve", "open");
    ASSERT_EQ(updates.size(), 2u) << "a listed room's new player count is news";
    EXPECT_EQ(updates[1].name, "open");
    EXPECT_EQ(updates[1].playerCount, 2);
    e.Net().LeaveRoom();
    Advance(0.3);
    ASSERT_EQ(updates.size(), 3u) << "so is the count after a player left";
    EXPECT_EQ(updates[2].playerCount, 1);
    // Closing the room takes it off the list although ann is still in it; to a watcher this looks
    // the same as a room that is gone, an update with removedFromList set.
    a.Net().Room().SetOpen(false);
    Advance(0.2);
    EXPECT_FALSE(a.Net().Room().IsOpen());
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates[3].name, "open");
    EXPECT_TRUE(updates[3].removedFromList);

    // A newcomer to the lobby sees only what is listed now, and in that lobby.
    auto elsewhere = Options("elsewhere", 4);
    elsewhere.lobby = "other";
    Hosting("fay", elsewhere);
    Peer& d = Connected("dan");
    d.Net().JoinLobby();
    Advance(0.2);
    // Nothing is listed for dan at this moment: "open" is closed, "hidden" is not visible and
    // "elsewhere" belongs to another lobby. The InLobby check that follows shows the list is empty
    // because there is no news, not because he never got in.
    EXPECT_TRUE(d.listener->roomUpdates.empty());
    ASSERT_TRUE(d.Net().InLobby());
    d.Net().JoinRoom("hidden");
    ASSERT_TRUE(Until([&] { return d.Net().InRoom(); }));
    EXPECT_FALSE(d.Net().InLobby()) << "joining a room leaves the lobby";

    // Rooms of another lobby or region are no news here; a room that comes into the list is.
    ASSERT_EQ(updates.size(), 4u) << "fay's room is in another lobby";
    // The region must be set before connecting, so this peer is taken through each step by hand
    // instead of through Hosting.
    Peer& far = AddPeer("gus");
    far.Net().Settings().fixedRegion = "us";
    far.Net().Connect();
    ASSERT_TRUE(Until([&] { return far.Net().IsConnected(); }));
    far.Net().CreateRoom(Options("far", 4));
    ASSERT_TRUE(Until([&] { return far.Net().InRoom(); }));
    Advance(0.2);
    EXPECT_EQ(updates.size(), 4u) << "gus's room is in another region";
    c.Net().Room().SetVisible(true);
    Advance(0.2);
    ASSERT_EQ(updates.size(), 5u) << "a hidden room shown";
    EXPECT_EQ(updates[4].name, "hidden");
    // Bob made the room, and cat and dan joined it by name while it was hidden. Their entries
    // caused no updates, but the count is right from the first update that shows the room.
    EXPECT_EQ(updates[4].playerCount, 3);
    EXPECT_FALSE(updates[4].removedFromList);
    a.Net().Room().SetOpen(true);
    Advance(0.2);
    ASSERT_EQ(updates.size(), 6u) << "a closed room opened again";
    EXPECT_EQ(updates[5].name, "open");
    EXPECT_FALSE(updates[5].removedFromList);
    // Eve left earlier, so ann is the last player in "open" and the room ends with her.
    a.Net().LeaveRoom();
    Advance(0.3);
    ASSERT_EQ(updates.size(), 7u) << "a room whose last player left";
    EXPECT_EQ(updates[6].name, "open");
    EXPECT_TRUE(updates[6].removedFromList);
}

// Both rooms have free seats, so seats cannot be the reason for the refusals. Quick play passes
// over them and reports no match, while a join by name finds the closed room and says that it is
// closed. Once dan's open room exists, the same quick play succeeds.
TEST_F(Rooms, QuickPlaySkipsHiddenAndClosedRoomsAndAClosedRoomTakesNobody) {
    Hosting("ann", Options("hidden", 4, false));
    Peer& b = Hosting("bob", Options("closed", 4));
    b.Net().Room().SetOpen(false);
    Advance(0.2);
    Peer& c = Connected("cat");
    c.Net().JoinRandomRoom();
    Advance(0.2);
    c.Net().JoinRoom("closed");
    Advance(0.2);
    EXPECT_EQ(c.listener->notes,
              (std::vector<std::string>{"connected", "random failed " + std::to_string(platform::RoomError::NoMatchFound),
                                        "join failed " + std::to_string(platform::RoomError::RoomClosed)}));
    Hosting("dan", Options("open", 4));
    c.Net().JoinRandomRoom();
    ASSERT_TRUE(Until([&] { return c.Net().InRoom(); }));
    EXPECT_EQ(c.Net().Room().Name(), "open");

    // Hiding a room leaves it open: it is still joined by its name, only no longer listed.
    c.Net().Room().SetVisible(false);
    Advance(0.2);
    EXPECT_FALSE(c.Net().Room().IsVisible());
    EXPECT_TRUE(c.Net().Room().IsOpen());
}

// Quick play looks only at the rooms of its own lobby and region, and of those it takes the
// oldest that has a seat, so that rooms fill one after the other instead of all at once.
TEST_F(Rooms, QuickPlayTakesTheOldestRoomOfItsOwnLobbyAndRegion) {
    // The rooms in the other lobby and the other region are made first on purpose: they are older
    // than "older" and have free seats, so a search that took the oldest room without regard to
    // lobby or region would pick one of them.
    auto elsewhere = Options("other lobby", 4);
    elsewhere.lobby = "other";
    Hosting("ann", elsewhere);
    Peer& far = AddPeer("bob");
    far.Net().Settings().fixedRegion = "us";
    far.Net().Connect();
    ASSERT_TRUE(Until([&] { return far.Net().IsConnected(); }));
    far.Net().CreateRoom(Options("other region", 4));
    ASSERT_TRUE(Until([&] { return far.Net().InRoom(); }));
    Hosting("cat", Options("older", 4));
    Hosting("dan", Options("newer", 4));
    Peer& e = Connected("eve");
    e.Net().JoinRandomRoom();
    ASSERT_TRUE(Until([&] { return e.Net().InRoom(); }));
    EXPECT_EQ(e.Net().Room().Name(), "older");
}

// A room made closed and hidden says so to its creator, and to whoever joins it by its name.
TEST_F(Rooms, ARoomsFlagsAreKnownFromTheJoin) {
    // The flags are part of the creation request. Ann's checks below run straight after Hosting,
    // with no change sent in between, so what she reads can only have come with the join.
    auto shut = Options("shut", 4, false);
    shut.open = false;
    Peer& a = Hosting("ann", shut);
    EXPECT_FALSE(a.Net().Room().IsOpen());
    EXPECT_FALSE(a.Net().Room().IsVisible());
    a.Net().Room().SetOpen(true);
    Advance(0.2);
    Peer& b = Joining("bob", "shut");
    EXPECT_TRUE(b.Net().Room().IsOpen());
    EXPECT_FALSE(b.Net().Room().IsVisible()) << "hidden rooms are joined by name";
}

// The room has two seats and ann sits in one, so two expected users compete for the one that is
// left. The friend takes it, and pal finds the room full. When ann goes, her seat is kept for pal
// and the stranger is refused again. When the friend goes, nobody is awaited any more and the
// stranger gets in.
TEST_F(Rooms, ASeatHeldForAnExpectedUserIsHisAloneUntilHeComes) {
    auto options = Options("r", 2);
    options.expectedUsers = {"friend", "pal"};
    Peer& a = Hosting("ann", options);
    // Gives a connected peer with a chosen user id, which is what the host compares with
    // expectedUsers; the id is set before Connect. It uses EXPECT_TRUE because a gtest ASSERT
    // returns without a value and so cannot stand in a lambda that returns one.
    auto expected = [&](const char* name, const char* userId) -> Peer& {
        Peer& p = AddPeer(name);
        p.Net().Settings().userId = userId;
        p.Net().Connect();
        EXPECT_TRUE(Until([&] { return p.Net().IsConnected(); }));
        return p;
    };
    Peer& stranger = Connected("bob");
    // Reports whether the join worked. On a refusal the condition never becomes true, so Until
    // runs out its 0.3 and the failure note has had time to arrive before the caller looks for it.
    auto tries = [&](Peer& p) {
        p.Net().JoinRoom("r");
        Until([&] { return p.Net().InRoom(); }, 0.3);
        return p.Net().InRoom();
    };
    const std::string full = "join failed " + std::to_string(platform::RoomError::RoomFull);
    EXPECT_FALSE(tries(stranger)) << "both free seats are held";
    Peer& friendly = expected("cat", "friend");
    EXPECT_TRUE(tries(friendly));
    Peer& pal = expected("dan", "pal");
    EXPECT_FALSE(tries(pal)) << "a held seat is no seat beyond the room's size";
    EXPECT_TRUE(pal.listener->Has(full));

    a.Net().LeaveRoom();
    Advance(0.3);
    EXPECT_FALSE(tries(stranger)) << "the seat ann left is held for pal";
    EXPECT_TRUE(tries(pal));
    // Both came: nothing is held any more, so the seat the friend leaves is anybody's.
    friendly.Net().LeaveRoom();
    Advance(0.3);
    EXPECT_TRUE(tries(stranger));
    // The stranger was turned away twice, once while the friend and pal were both awaited and once
    // while the seat ann left was held for pal; the third attempt got in.
    EXPECT_EQ(stranger.listener->CountOf(full), 2u);
}

// Tries both sides of the upper limit, 256 refused and 255 taken, and a count below zero. The
// refused requests leave no room on the host and leave the peer free to ask again, which the last
// creation relies on.
TEST_F(Rooms, ARoomHasAtMost255Seats) {
    Peer& a = Connected("ann");
    a.Net().CreateRoom(Options("big", 256));
    Advance(0.2);
    a.Net().CreateRoom(Options("negative", -1));
    Advance(0.2);
    EXPECT_EQ(a.listener->CountOf("create failed " + std::to_string(platform::RoomError::InvalidOptions)), 2u)
        << "256 seats, and fewer than none";
    EXPECT_TRUE(network.Host().Rooms().empty());
    a.Net().CreateRoom(Options("big", 255));
    ASSERT_TRUE(Until([&] { return a.Net().InRoom(); }));
    EXPECT_EQ(a.Net().Room().MaxPlayers(), 255);
}

// A room asked for without a name, or with an empty one, gets a name no room of its region has,
// also where a player gave his room the name the service would have chosen.
TEST_F(Rooms, ARoomWithoutANameIsGivenOneNoOtherRoomHas) {
    Hosting("ann", Options("room-1"));
    Peer& b = Hosting("bob", Options(std::nullopt));
    Peer& c = Hosting("cat", Options(""));
    // A set drops duplicates, so three rooms give three names only if no two are alike. Both ways
    // of giving no name are covered, bob's nullopt and cat's empty string.
    std::set<std::string> names;
    for (const auto& room : network.Host().Rooms()) {
        EXPECT_FALSE(room.name.empty());
        names.insert(room.name);
    }
    EXPECT_EQ(names.size(), 3u) << "every room has a name of its own";
    EXPECT_EQ(names.count(b.Net().Room().Name()), 1u);
    EXPECT_EQ(names.count(c.Net().Room().Name()), 1u);
    Peer& d = Joining("dan", b.Net().Room().Name());
    EXPECT_EQ(d.Net().Room().PlayerCount(), 2) << "its name leads to bob's room";
}

// Actor numbers belong to a room and not to its name: the second room "r" gives its creator number
// 1 again, which would not happen if the old room had lived on.
TEST_F(Rooms, ARoomGoesWithItsLastPlayerAndItsNameIsFreeAgain) {
    Peer& a = Hosting("ann", Options("r"));
    a.Net().LeaveRoom();
    Advance(0.3);
    EXPECT_TRUE(network.Host().Rooms().empty());
    Peer& b = Connected("bob");
    b.Net().JoinRandomRoom();
    Advance(0.2);
    EXPECT_TRUE(b.listener->Has("random failed " + std::to_string(platform::RoomError::NoMatchFound)))
        << "an empty room is handed to nobody";
    b.Net().CreateRoom(Options("r"));
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); })) << "the name is free";
    EXPECT_TRUE(b.Net().IsMasterClient());
    EXPECT_EQ(b.Actor(), 1) << "a new room, numbered from the start";
}

TEST_F(Rooms, PropertiesMergeInOrderAndEveryPeerIsToldOfTheChange) {
    auto options = Options("r");
    options.properties = {{"a", NetworkValue::Float32(1.5f)}, {"b", NetworkValue::Int32(2)}};
    Peer& a = Hosting("ann", options);
    Peer& b = Joining("bob", "r");
    // One key is replaced by a value of another type, one is new, and "a" is not mentioned. The
    // merge must give "a" 1.5, "b" "two" and "c" 3.0, with "a" untouched.
    const NetworkTable changes{{"b", NetworkValue::String("two")}, {"c", NetworkValue::Float64(3.0)}};
    b.Net().Room().SetProperties(changes);
    // Read before any time has passed: even the peer that asked still has the old value, since its
    // own copy changes when the room's answer arrives. Code that sets a property and reads it back
    // at once gets the old one.
    EXPECT_EQ(b.Net().Room().Properties().At("b").AsInt32(), 2) << "a change takes effect when it comes back";
    Advance(0.2);
    for (Peer* p : {&a, &b}) {
        const auto& props = p->Net().Room().Properties();
        EXPECT_EQ(Keys(props), (std::vector<std::string>{"a", "b", "c"})) << p->name;
        EXPECT_EQ(props.At("a"), NetworkValue::Float32(1.5f));
        EXPECT_EQ(props.At("b"), NetworkValue::String("two"));
        EXPECT_EQ(props.At("c"), NetworkValue::Float64(3.0));
        ASSERT_EQ(p->listener->propertyChanges.size(), 1u) << p->name << ", the sender included";
        // Listeners are handed the changed pairs, here "b" and "c", and not the whole merged
        // table.
        EXPECT_EQ(p->listener->propertyChanges[0], changes);
    }
    Peer& c = Joining("cat", "r");
    EXPECT_EQ(Keys(c.Net().Room().Properties()), (std::vector<std::string>{"a", "b", "c"})) << "the room keeps the merge";
    EXPECT_EQ(c.Net().Room().Properties().At("b"), NetworkValue::String("two"));

    b.Net().Room().SetProperties({});
    Advance(0.2);
    // Cat came after the first change and got the merged table with her join, so she has had no
    // change callback. Ann and bob stay at the one they had, which shows that the empty change
    // reached no listener.
    for (Peer* p : {&a, &b, &c}) EXPECT_EQ(p->listener->propertyChanges.size(), p == &c ? 0u : 1u) << p->name << ": no change, no news";
}

TEST_F(Rooms, TheMasterClientMovesOnRequestAndWhenTheMasterLeaves) {
    Peer& a = Hosting("ann", Options("r"));
    Peer& b = Joining("bob", "r");
    Peer& c = Joining("cat", "r");
    // Actor 1 is the master already, so this asks for what is already so; the request must not
    // produce a "master" note at any peer.
    b.Net().SetMasterClient(*b.Net().Room().FindPlayer(1));
    Advance(0.2);
    for (Peer* p : {&a, &b, &c}) EXPECT_FALSE(p->listener->Has("master 1")) << p->name << ": no change, no news";
    errors.Expect("set master client: #9 'ghost' is not in the room");
    // A player object built by hand, with a number nobody in the room has. The peer checks it
    // against its own view of the room and returns false, so the mistake shows at the call.
    EXPECT_FALSE(b.Net().SetMasterClient(NetworkPlayer(9, "ghost", false)));
    EXPECT_EQ(b.Errors("is not in the room"), 1u);
    b.Net().SetMasterClient(*b.Net().Room().FindPlayer(3));
    Advance(0.2);
    for (Peer* p : {&a, &b, &c}) {
        EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), 3) << p->name;
        EXPECT_TRUE(p->listener->Has("master 3")) << p->name;
    }
    EXPECT_TRUE(c.Net().IsMasterClient());

    // Two asks at once: the first to reach the room wins, the other expected a master that is gone.
    errors.Expect("expected actor 3");
    // Both requests leave while actor 3 is the master, and each names 3 as the master it expects
    // to replace. Ann's is handled first and makes her master, so bob's arrives when the master is
    // 1 and the host rejects it with an error. Without that check the later request would quietly
    // undo the earlier one.
    a.Net().SetMasterClient(a.Net().LocalPlayer());
    b.Net().SetMasterClient(b.Net().LocalPlayer());
    Advance(0.2);
    for (Peer* p : {&a, &b, &c}) EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), 1) << p->name;
    EXPECT_EQ(network.HostLog().Count(Level::Error, "expected actor 3"), 1u);

    // Ann is the master at this point, so her leaving also moves the role, here to actor 2, the
    // next in order. The peers that stay get both the "gone" and the "master" note.
    a.Net().LeaveRoom();
    Advance(0.3);
    for (Peer* p : {&b, &c}) {
        EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), 2) << p->name << ": the next player takes the role";
        EXPECT_TRUE(p->listener->Has("gone 1"));
        EXPECT_TRUE(p->listener->Has("master 2"));
        EXPECT_EQ(p->Net().Room().PlayerCount(), 2);
    }
    EXPECT_EQ(a.listener->notes.back(), "connected") << "back on the master server after leaving";
    EXPECT_TRUE(a.listener->Has("left"));
    EXPECT_FALSE(a.Net().InRoom());
    EXPECT_TRUE(a.Net().IsConnected());
}

// The plain cases pass the role upwards or from the last player back to the first. The others
// first open a gap: with four players and 3 gone, the master 2 is followed by 4, and the master 4
// by 1. Simply adding one to the number would give the role to an actor who is not there.
TEST(MasterSuccession, TheRoleGoesToThePlayerAfterTheOneWhoLeftInActorOrderWrappingRound) {
    struct Case {
        int players;
        int goneBefore;  ///< an actor who left earlier, leaving a gap; 0 for none
        int master;      ///< who holds the role, then leaves
        int next;
    };
    const std::vector<Case> cases = {
        {3, 0, 1, 2},
        {3, 0, 2, 3},
        {3, 0, 3, 1},
        {4, 3, 2, 4},
        {4, 3, 4, 1},
    };
    for (const auto& test : cases) {
        const std::string name = std::to_string(test.players) + " players, " + std::to_string(test.goneBefore) +
                                 " gone, master " + std::to_string(test.master);
        LoopbackWorld world;
        std::vector<Peer*> peers = {&world.Hosting("p1", Options("r"))};
        // The peers join one by one, so the peer at index i has actor number i + 1. The list is
        // not shortened when someone leaves, and the lookups by number minus one below depend on
        // that.
        for (int i = 2; i <= test.players; ++i) peers.push_back(&world.Joining("p" + std::to_string(i), "r"));
        Peer& first = *peers[0];
        first.Net().SetMasterClient(*first.Net().Room().FindPlayer(test.master));
        world.Advance(0.2);
        if (test.goneBefore) peers[test.goneBefore - 1]->Net().LeaveRoom();
        world.Advance(0.2);
        peers[test.master - 1]->Net().LeaveRoom();
        world.Advance(0.2);
        // The host's record is checked first and then the view of each peer still in the room, so
        // a failure tells whether the host chose wrongly or a peer was not told.
        EXPECT_EQ(world.network.Host().Rooms().at(0).master, test.next) << name;
        for (Peer* p : peers) {
            if (!p->Net().InRoom()) continue;
            EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), test.next) << name << " at " << p->name;
        }
    }
}

// What the room passed on before it heard that a peer leaves still reaches that peer; the peer
// has left for the game already, so none of it runs there.
TEST_F(Rooms, WhatTheRoomSaysAfterAPeerAskedToLeaveRunsNothingThere) {
    Peer& a = Hosting("ann", Options("r"));
    Peer& b = Joining("bob", "r");
    // A networked object of the scene stays when its peer leaves the room, so a call to it
    // would still find it there.
    for (Peer* p : {&a, &b}) {
        // Both engines get a lamp, and the test reaches it under view id 1 on either side. The
        // object outlasts the room at ann's, so a remote call that was wrongly let through would
        // leave its mark in her Echo.
        auto lamp = p->engine->Scenes().CreateObject("lamp");
        lamp->AddComponent<platform::NetworkView>();
        lamp->AddComponent<Echo>();
    }
    b.Net().RaiseEvent(3, {});
    b.Net().Room().SetProperties({{"k", NetworkValue::Int32(1)}});
    b.Object(1)->GetComponent<platform::NetworkView>()->CallRemote("RPC_Note", platform::RemoteTarget::All, "late");
    Advance(0.04);  // passed on by the host, not yet at ann's
    // Bob gets his own event back as well, so an empty list here confirms that the delivery is
    // still under way when ann asks to leave.
    ASSERT_TRUE(b.listener->events.empty());
    a.Net().LeaveRoom();
    Advance(0.3);
    EXPECT_TRUE(a.listener->Has("left"));
    EXPECT_TRUE(a.listener->events.empty());
    EXPECT_TRUE(a.listener->propertyChanges.empty());
    EXPECT_TRUE(a.EchoOf(1)->What().empty());
    // Bob's copy did arrive. Without this the empty lists at ann's would prove little, since the
    // event might never have been passed on at all.
    EXPECT_EQ(b.listener->events.size(), 1u);
}

// A player is in one team at most. Joining the team he is in counts as success but sends no news,
// moving gives a "team-" note and then a "team+" note, and leaving while in no team returns false.
TEST_F(Rooms, TeamChangesReachEveryPeer) {
    Peer& a = Hosting("ann", Options("r"));
    Peer& b = Joining("bob", "r");
    EXPECT_TRUE(b.Net().Teams().JoinTeam(2));
    Advance(0.2);
    for (Peer* p : {&a, &b}) EXPECT_TRUE(p->listener->Has("team+ 2 Red [2]")) << p->name;
    EXPECT_TRUE(b.Net().Teams().JoinTeam(2)) << "the team he is in";
    Advance(0.2);
    EXPECT_EQ(a.listener->CountOf("team+ 2 Red [2]"), 1u) << "no change, no news";
    EXPECT_FALSE(a.listener->Has("team- 2 Red [2]"));
    auto team = a.Net().Teams().TeamOf(*a.Net().Room().FindPlayer(2));
    ASSERT_TRUE(team);
    EXPECT_EQ(team->code, 2);
    // Moving straight to another team leaves the old one on every peer.
    EXPECT_TRUE(b.Net().Teams().JoinTeam(1));
    Advance(0.2);
    for (Peer* p : {&a, &b}) {
        const auto& notes = p->listener->notes;
        ASSERT_GE(notes.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(notes.end() - 2, notes.end()),
                  (std::vector<std::string>{"team- 2 Red [2]", "team+ 2 Blue [1]"}))
            << p->name;
    }
    EXPECT_TRUE(b.Net().Teams().LeaveCurrentTeam());
    Advance(0.2);
    EXPECT_TRUE(a.listener->Has("team- 2 Blue [1]"));
    EXPECT_FALSE(a.Net().Teams().TeamOf(*a.Net().Room().FindPlayer(2)));
    EXPECT_FALSE(b.Net().Teams().LeaveCurrentTeam()) << "in no team";
    // The room takes any code a byte holds, whatever teams a peer was set up with.
    network.InjectToHost(*b.service, net::Encode(net::UpMessage(net::up::SetTeam{255})));
    Advance(0.2);
    EXPECT_TRUE(a.listener->Has("team+ 2 255 [255]"));
    errors.Expect("no team has the code 9");
    EXPECT_FALSE(b.Net().Teams().JoinTeam(9));
    EXPECT_EQ(b.Errors("no team has the code 9"), 1u);
}

TEST_F(Rooms, EachChangeOfTheConnectionsStateIsLoggedWithTheOldAndTheNewState) {
    Peer& a = Hosting("ann", Options("r"));
    a.Net().LeaveRoom();
    // Waits for the second "connected" note, which marks the return to the master server. Cutting
    // the connection sooner would end it from another state, and the last lines expected below
    // would differ.
    ASSERT_TRUE(Until([&] { return !a.Net().InRoom() && a.listener->CountOf("connected") == 2; }));
    network.Cut(*a.service);
    Advance(0.1);
    std::vector<std::string> changes;
    const std::string mark = "network: connection ";
    // The log holds other lines as well, so those with the mark are picked out and the mark is cut
    // off, leaving the old state, the new state and the reason.
    for (const auto& line : a.engine->Log().Lines())
        if (line.text.starts_with(mark)) changes.push_back(line.text.substr(mark.size()));
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "Disconnected -> Connecting (connect)",
                           "Connecting -> Ready (welcomed)",
                           "Ready -> Joining (create room)",
                           "Joining -> InRoom (created and joined)",
                           "InRoom -> Leaving (leave room)",
                           "Leaving -> Returning (left room)",
                           "Returning -> Ready (welcomed)",
                           "Ready -> Disconnected (ConnectionLost)",
                       }));
}

TEST_F(Rooms, APeerThatDisconnectsOrVanishesLeavesItsRoom) {
    Peer& a = Hosting("ann", Options("r"));
    Peer& b = Joining("bob", "r");
    auto box = b.Net().Instantiate("Box", {}, {});
    const int id = box->GetComponent<platform::NetworkView>()->ViewId();
    Advance(0.2);
    ASSERT_NE(a.Object(id), nullptr);
    // Bob goes without calling LeaveRoom. He still hears "left" before he is disconnected, and
    // ann's side treats him like any player who left, removing the box he made.
    b.Net().Disconnect();
    Advance(0.2);
    EXPECT_EQ(b.listener->notes.back(), "disconnected ClientRequested");
    EXPECT_TRUE(b.listener->Has("left"));
    EXPECT_FALSE(b.Net().IsConnected());
    EXPECT_TRUE(a.listener->Has("gone 2"));
    EXPECT_EQ(a.Object(id), nullptr) << "its objects went with it";

    // An engine that simply goes away closes its connection, once what it sent last is in.
    Peer& c = Joining("cat", "r");
    c.Net().RaiseEvent(4, {});
    Advance(1.0 / 60);  // out, and on its way
    // The engine is taken off the runner first, so that no later step runs it. The service goes
    // next, then the listener pointer is cleared so that nothing reads it afterwards, and the
    // engine is destroyed last.
    runner.Remove(*c.engine);
    c.service.reset();
    c.listener = nullptr;
    c.engine.reset();
    Advance(0.2);
    EXPECT_TRUE(a.listener->Has("gone 3"));
    EXPECT_EQ(a.Net().Room().PlayerCount(), 1);
    ASSERT_EQ(a.listener->events.size(), 1u);
    EXPECT_EQ(a.listener->events[0].senderActor, 3);
}

// Leaving a room and looking for the next one go together (the end of a match does both): the
// peer need not wait until it is back on the master server.
TEST_F(Rooms, ARoomIsSoughtAgainRightAfterLeavingOne) {
    Hosting("ann", Options("r"));
    Peer& b = Joining("bob", "r");
    b.Net().LeaveRoom();
    // Waits for "left" and not for the second "connected", so the next request is made while the
    // peer may still be on its way back. JoinRandomRoom has to accept it then and carry it out
    // later.
    ASSERT_TRUE(Until([&] { return b.listener->Has("left"); }));
    EXPECT_TRUE(b.Net().JoinRandomRoom());
    ASSERT_TRUE(Until([&] { return b.Net().InRoom(); }));
    EXPECT_EQ(b.Net().Room().Name(), "r");
}

// However a client goes, the room forgets its player: a ghost would keep the master client's role
// for good, so nobody would ever decide anything for the room again.
TEST(RoomsWithoutGhosts, APlayerWhoseConnectionGoesLeavesNothingBehind) {
    // Encodes a hello for the given region, which the cases hand to the host as if ann's service
    // had sent it, in the middle of her connection.
    auto hello = [](std::string region) {
        return net::Encode(net::UpMessage(net::up::Hello{"", std::move(region), "", 0}));
    };
    struct Case {
        const char* path;
        std::function<void(LoopbackWorld&, Peer&)> drop;
        /// What the dropped peer is told, while its engine is there to be told.
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"a hello refused for its region",
         [&](LoopbackWorld& w, Peer& p) { w.network.InjectToHost(*p.service, hello("mars")); },
         {"left", "disconnected InvalidRegion"}},
        {"a second hello", [&](LoopbackWorld& w, Peer& p) { w.network.InjectToHost(*p.service, hello("")); }, {}},
        {"disconnect", [](LoopbackWorld&, Peer& p) { p.Net().Disconnect(); }, {"left", "disconnected ClientRequested"}},
        {"connection lost, with an event still to send",
         [](LoopbackWorld& w, Peer& p) {
             // No time passes before the cut, so the event has not left the peer yet. The next
             // case lets one step go by, which puts the event on its way. In both, nobody in the
             // room may receive code 9.
             p.Net().RaiseEvent(9, {});
             w.network.Cut(*p.service);
         },
         {"left", "disconnected ConnectionLost"}},
        // What was on its way to the room when the connection went is lost with it.
        {"connection lost, with an event on its way",
         [](LoopbackWorld& w, Peer& p) {
             p.Net().RaiseEvent(9, {});
             w.Advance(1.0 / 60);
             w.network.Cut(*p.service);
         },
         {"left", "disconnected ConnectionLost"}},
        {"engine gone",
         [](LoopbackWorld& w, Peer& p) {
             w.runner.Remove(*p.engine);
             p.service.reset();
             p.listener = nullptr;
             p.engine.reset();
         },
         {}},
    };
    for (const auto& test : cases) {
        // Ann is actor 1, the master and the owner of a box, so one loss tests three things at the
        // peers that stay: her player is gone, the role passes to 2, and her box disappears.
        LoopbackWorld world;
        world.errors.Expect("a hello for region \"mars\", which is not served");
        Peer& a = world.Hosting("ann", Options("r"));
        Peer& b = world.Joining("bob", "r");
        Peer& c = world.Joining("cat", "r");
        const int box = a.Net().Instantiate("Box", {}, {})->GetComponent<platform::NetworkView>()->ViewId();
        world.Advance(0.2);
        ASSERT_NE(b.Object(box), nullptr);

        // Ann already has notes from connecting and hosting. Remembering their number lets the
        // check look at just what the drop added.
        const std::size_t before = a.listener->notes.size();
        test.drop(world, a);
        world.Advance(0.3);
        // The listener is null in the case that destroys the engine, so there are no notes left to
        // compare.
        if (a.listener) {
            EXPECT_EQ(std::vector<std::string>(a.listener->notes.begin() + static_cast<long>(before), a.listener->notes.end()),
                      test.told)
                << test.path;
        }
        const auto rooms = world.network.Host().Rooms();
        ASSERT_EQ(rooms.size(), 1u) << test.path;
        std::vector<int> actors;
        for (const auto& player : rooms[0].players) actors.push_back(player.actor);
        EXPECT_EQ(actors, (std::vector<int>{2, 3})) << test.path;
        EXPECT_EQ(rooms[0].master, 2) << test.path;
        for (Peer* p : {&b, &c}) {
            EXPECT_TRUE(p->listener->Has("gone 1")) << test.path << " at " << p->name;
            EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), 2) << test.path << " at " << p->name;
            EXPECT_EQ(p->Object(box), nullptr) << test.path << ": its objects went with it";
            EXPECT_TRUE(std::none_of(p->listener->events.begin(), p->listener->events.end(),
                                     [](const auto& e) { return e.code == 9; }))
                << test.path << " at " << p->name;
        }
        // Two cases tell ann nothing, the one without an engine and the one with a second hello,
        // and they end here. In the others she was disconnected with her engine still running, so
        // she must be able to connect and enter the same room, which bob and cat have kept alive.
        if (!test.told.empty()) {
            EXPECT_EQ(a.Object(box), nullptr) << test.path << ": out of the room, ann holds no copy of its objects";
            a.Net().Connect();
            ASSERT_TRUE(world.Until([&] { return a.Net().IsConnected(); })) << test.path;
            a.Net().JoinRoom("r");
            EXPECT_TRUE(world.Until([&] { return a.Net().InRoom(); })) << test.path << ": it can come back";
        }
    }
}

// The game hears it has left its room also when the connection goes before the room answered.
TEST_F(Rooms, AConnectionLostWhileLeavingStillEndsTheRoomForTheGame) {
    Peer& a = Hosting("ann", Options("r"));
    Joining("bob", "r");
    a.Net().LeaveRoom();
    // Cut before any time has passed, so the room cannot have answered the request to leave. The
    // "left" note therefore has to come from the peer itself when it loses the connection, ahead
    // of the reason.
    network.Cut(*a.service);
    Advance(0.2);
    const auto& notes = a.listener->notes;
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(notes.end() - 2, notes.end()),
              (std::vector<std::string>{"left", "disconnected ConnectionLost"}));
}

// Whichever state a connection ends in, the game hears once that it left a room, when it was in
// or leaving one, and then why it was disconnected; the host forgets the client, and the peer
// knows no region until it connects again, which it can.
TEST(Disconnecting, EachWayOutTellsTheGameWhatItLeftAndWhy) {
    // With inRoom set, bob starts as a member of ann's room; otherwise he is connected and sits in
    // the lobby, so that the later check of InLobby has a state to end.
    struct Case {
        const char* path;
        bool inRoom;
        std::function<void(LoopbackWorld&, Peer&)> drop;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"disconnect on the master server", false, [](LoopbackWorld&, Peer& p) { p.Net().Disconnect(); },
         {"disconnected ClientRequested"}},
        {"disconnect right after asking to leave", true,
         [](LoopbackWorld&, Peer& p) {
             p.Net().LeaveRoom();
             p.Net().Disconnect();
         },
         {"left", "disconnected ClientRequested"}},
        {"connection lost on the master server", false, [](LoopbackWorld& w, Peer& p) { w.network.Cut(*p.service); },
         {"disconnected ConnectionLost"}},
        {"connection lost while connecting", false,
         [](LoopbackWorld& w, Peer& p) {
             // Bob starts out connected, so he has to disconnect first before he can be caught
             // connecting. That accounts for the "disconnected ClientRequested" note at the head
             // of this case's list.
             p.Net().Disconnect();
             w.Advance(0.2);
             p.Net().Connect();
             w.Advance(1.0 / 60);  // the hello is on its way
             // Makes sure the cut falls inside the connecting phase. An ASSERT in a lambda leaves
             // the lambda alone, so after a failure here the test body still runs on to its own
             // checks.
             ASSERT_FALSE(p.Net().IsConnected());
             w.network.Cut(*p.service);
         },
         {"disconnected ClientRequested", "disconnected ConnectionLost"}},
    };
    for (const auto& test : cases) {
        LoopbackWorld world;
        world.Hosting("ann", Options("r"));
        Peer& b = test.inRoom ? world.Joining("bob", "r") : world.Connected("bob");
        if (!test.inRoom) {
            b.Net().JoinLobby();
            ASSERT_TRUE(world.Until([&] { return b.Net().InLobby(); })) << test.path;
        }
        ASSERT_EQ(world.network.Host().ClientCount(), 2u) << test.path;
        const std::size_t before = b.listener->notes.size();
        test.drop(world, b);
        world.Advance(0.3);
        const auto& notes = b.listener->notes;
        EXPECT_EQ(std::vector<std::string>(notes.begin() + static_cast<long>(before), notes.end()), test.told)
            << test.path;
        EXPECT_FALSE(b.Net().IsConnected()) << test.path;
        EXPECT_EQ(b.Net().Region(), "") << test.path;
        EXPECT_FALSE(b.Net().InLobby()) << test.path;
        EXPECT_EQ(world.network.Host().ClientCount(), 1u) << test.path << ": the host let the client go";
        // Ann stays throughout, so her room is still there with one player: either bob was never
        // in it or he has been taken out.
        EXPECT_EQ(world.network.Host().Rooms().at(0).players.size(), 1u) << test.path;
        b.Net().Connect();
        EXPECT_TRUE(world.Until([&] { return b.Net().IsConnected(); })) << test.path << ": it connects again";
        EXPECT_EQ(b.Net().Region(), "eu") << test.path;
    }
}

// Stands in for game code that fails in a callback, so that the delivery of the same callback to
// other components can be checked.
class Thrower : public platform::NetworkedComponent {
protected:
    void OnJoinedRoom() override { throw std::runtime_error("boom"); }
};

TEST_F(Rooms, AThrowingCallbackIsLoggedAndTheOthersStillGetTheirs) {
    errors.Expect("boom");
    Peer& a = Connected("ann");
    // The thrower is created before "second" so that a component placed after it is there to be
    // skipped if the exception ended the round of callbacks. Both must exist before CreateRoom,
    // since they wait for the join that it causes.
    a.engine->Scenes().CreateObject("thrower")->AddComponent<Thrower>();
    auto& second = a.engine->Scenes().CreateObject("second")->AddComponent<Listener>();
    a.Net().CreateRoom({});
    Until([&] { return a.Net().InRoom(); });
    Advance(0.1);
    EXPECT_TRUE(a.listener->Has("joined"));
    EXPECT_TRUE(second.Has("joined")) << "a component after the throwing one";
    EXPECT_EQ(a.Errors("boom"), 1u);
}

}  // namespace
