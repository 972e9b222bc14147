// The match's start on several peers: the full-room start, the timed start by room size, the
// lone player's draw, the bots that fill the seats, the pick-ups' places, and what a late joiner
// takes over from the room.

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "match/MatchEvents.h"
#include "net/TraceWriter.h"
#include "tests/match/MatchFixture.h"
#include "tests/support/TraceLines.h"

namespace {

using namespace matchtest;
using content::templates::kEnemy;
using content::templates::kEnemyBot;
using content::templates::kSurvivor;
using content::templates::kSurvivorBot;

std::vector<std::int32_t> NamedEnemies(const platform::NetworkEvent& start) {
    std::vector<std::int32_t> out;
    for (const auto& slot : start.payload)
        if (slot.AsInt32() != match::kNoEnemy) out.push_back(slot.AsInt32());
    return out;
}

// Every peer learns the same enemies from one StartGame event, takes its side from them and
// shows its side's character; the master client fills the free seats with room-owned bots.
void ExpectSidesAndBots(MatchWorld& world, std::size_t enemies) {
    Peer& host = *world.peers.front();
    const auto starts = MatchWorld::Events(host, MyGameManager::StartGameEventCode);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].payload.size(), 2u);
    const std::vector<std::int32_t> named = NamedEnemies(starts[0]);
    ASSERT_EQ(named.size(), enemies);
    if (enemies == 1) {
        EXPECT_EQ(starts[0].payload[1].AsInt32(), match::kNoEnemy) << "the first slot is filled first";
    }
    EXPECT_EQ(std::set<std::int32_t>(named.begin(), named.end()).size(), named.size()) << "two draws, two players";

    const int humans = static_cast<int>(world.peers.size());
    const int e = static_cast<int>(enemies);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        MyGameManager& m = MatchWorld::M(*p);
        EXPECT_EQ(MatchWorld::Events(*p, MyGameManager::StartGameEventCode).size(), 1u);
        EXPECT_EQ(m._enemyList, named);
        const bool enemy = std::find(named.begin(), named.end(), p->Actor()) != named.end();
        EXPECT_EQ(m.CurrentTeam(), enemy ? 1 : 0);
        EXPECT_EQ(m.usingAI, humans <= 3);
        EXPECT_EQ(MatchWorld::CountObjects(*p, kEnemy, false), e);
        EXPECT_EQ(MatchWorld::CountObjects(*p, kSurvivor, false), humans - e) << "lobby characters are gone";
        const bool seatsFree = humans < 8;
        EXPECT_EQ(MatchWorld::CountObjects(*p, kSurvivorBot, true), seatsFree ? std::max(0, 6 - (humans - e)) : 0);
        EXPECT_EQ(MatchWorld::CountObjects(*p, kEnemyBot, true), seatsFree ? std::max(0, 2 - e) : 0);
    }
}

TEST(MatchStart, AFullRoomStartsAtOnceWithTwoEnemiesDrawnFromTheEight) {
    MatchWorld world;  // the timed start is 20 s away
    world.Room(8);
    Peer& host = *world.peers.front();
    ASSERT_TRUE(MatchWorld::M(host).GameStarted);
    EXPECT_FALSE(MatchWorld::M(host).IsItTimeYet());
    EXPECT_GT(MatchWorld::M(host).SecondsUntilItsTime(), 10.0);
    ASSERT_TRUE(world.UntilRunning(5));
    ExpectSidesAndBots(world, 2);
    for (std::int32_t actor : MatchWorld::M(host)._enemyList) {
        EXPECT_GE(actor, 1);
        EXPECT_LE(actor, 8);
    }
}

TEST(MatchStart, TheTimedStartDrawsOneEnemyForTwoOrThreeAndTwoForMore) {
    struct Case {
        int players;
        std::size_t enemies;
    } cases[] = {{2, 1}, {3, 1}, {4, 2}, {7, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players");
        MatchWorld world(QuickMatch());
        world.Room(c.players);
        Peer& host = *world.peers.front();
        EXPECT_FALSE(MatchWorld::M(host).GameStarted) << "everybody is in before the start time";
        ASSERT_TRUE(world.UntilRunning(10));
        EXPECT_FALSE(host.Net().Room().IsOpen());
        EXPECT_FALSE(host.Net().Room().IsVisible());
        ExpectSidesAndBots(world, c.enemies);
    }
}

TEST(MatchStart, ALonePlayerDrawsEitherSideWithoutAnEventAndBotsFillTheRest) {
    std::set<int> sides;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MatchWorld world(QuickMatch(), seed);
        world.Room(1);
        ASSERT_TRUE(world.UntilRunning(10));
        Peer& solo = *world.peers.front();
        MyGameManager& m = MatchWorld::M(solo);
        const int side = m.CurrentTeam();
        sides.insert(side);
        EXPECT_TRUE(MatchWorld::Events(solo, MyGameManager::StartGameEventCode).empty());
        EXPECT_FALSE(m.usingAI) << "only a StartGame event sets it";
        EXPECT_EQ(m._enemyList, side == 1 ? std::vector<std::int32_t>{solo.Actor()} : std::vector<std::int32_t>{});
        EXPECT_EQ(MatchWorld::CountObjects(solo, side == 1 ? kEnemy : kSurvivor, false), 1);
        EXPECT_EQ(MatchWorld::CountObjects(solo, kSurvivorBot, true), side == 1 ? 6 : 5);
        EXPECT_EQ(MatchWorld::CountObjects(solo, kEnemyBot, true), side == 1 ? 1 : 2);
        // Closed like any timed start: nobody joins a match whose side draw is done.
        EXPECT_FALSE(solo.Net().Room().IsOpen());
        EXPECT_FALSE(solo.Net().Room().IsVisible());
    }
    EXPECT_EQ(sides, (std::set<int>{0, 1}));
}

TEST(MatchStart, EitherStartClosesAndHidesTheRoomSoASeatFreedMidMatchStaysEmpty) {
    struct Case {
        const char* name;
        int players;
        content::MatchSceneValues scene;
    } cases[] = {{"full room", 8, {}}, {"timed", 4, QuickMatch()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatchWorld world(c.scene);
        world.Room(c.players);
        ASSERT_TRUE(world.UntilRunning(10));
        Peer& host = *world.peers.front();
        EXPECT_FALSE(host.Net().Room().IsOpen());
        EXPECT_FALSE(host.Net().Room().IsVisible());
        const std::string room = host.Net().Room().Name();

        MatchWorld::On(*world.peers.back(), [](MyGameManager& m) { m.Quit(); });
        world.Advance(0.5);
        ASSERT_EQ(host.Net().Room().PlayerCount(), c.players - 1);
        // A newcomer would join a running match that it never saw start.
        Peer& late = world.AddPeer("late");
        late.Net().JoinRandomRoom();
        world.Advance(0.5);
        late.Net().JoinRoom(room);
        world.Advance(0.5);
        EXPECT_FALSE(late.Net().InRoom());
        EXPECT_EQ(late.listener->notes.size(), 3u) << "connected, then the two refusals";
        EXPECT_EQ(late.listener->notes.back().rfind("join failed", 0), 0u);
    }
}

// Makes the start time pass on its peer in the very frame in which the room fills up: player
// callbacks are delivered before the frame's work.
class StartTimeOnEighthPlayer : public platform::NetworkedComponent {
protected:
    void OnPlayerEnteredRoom(const platform::NetworkPlayer&) override {
        if (Network().Room().PlayerCount() == 8) MyGameManager::Instance().timeToStart = Network().ServerTime() - 1;
    }
};

TEST(MatchStart, ARoomThatFillsAsTheStartTimeComesIsStartedOnce) {
    MatchWorld world;
    world.Room(7);
    Peer& host = *world.peers.front();
    host.engine->Scenes().CreateObject("trigger")->AddComponent<StartTimeOnEighthPlayer>();
    world.Join("p8");
    ASSERT_TRUE(world.UntilRunning(5));
    ExpectSidesAndBots(world, 2);
}

// Which of the match's volumes holds the point: "lobby", "survivors", "enemies" or "outside".
std::string VolumeAt(const MyGameManager& m, platform::Vec3 p) {
    auto inside = [&](const platform::Handle<platform::Collider>& v) {
        return platform::ApproximatelyEqual(v->ClosestPoint(p), p);
    };
    if (inside(m.LobbySpawnPoint)) return "lobby";
    for (const auto& v : m.PlayerSpawnPoints)
        if (inside(v)) return "survivors";
    for (const auto& v : m.EnemySpawnPoints)
        if (inside(v)) return "enemies";
    return "outside";
}

TEST(MatchStart, EveryCharacterAppearsInItsOwnSidesVolumesAndTheLobbyCharacterInTheLobbys) {
    MatchWorld world(QuickMatch());
    // Each place is read on the peer that made the object, before it has had a frame of its own.
    auto lobbyVolume = [](Peer& p) { return VolumeAt(MatchWorld::M(p), MatchWorld::M(p).CurPlayer->Position()); };
    EXPECT_EQ(lobbyVolume(world.Host("p1")), "lobby");
    EXPECT_EQ(lobbyVolume(world.Join("p2")), "lobby");

    std::map<std::string, std::vector<std::string>> found;  // template name -> volumes
    std::set<std::string> swapped;
    ASSERT_TRUE(world.Until(
        [&] {
            for (auto& p : world.peers) {
                MyGameManager& m = MatchWorld::M(*p);
                if (!m.isGameRunning || !swapped.insert(p->name).second) continue;
                found[m.CurPlayer->Name()].push_back(VolumeAt(m, m.CurPlayer->Position()));
                if (!p->Net().IsMasterClient()) continue;
                for (const auto& view : p->engine->Scenes().FindComponentsOfType<platform::NetworkView>())
                    if (view->IsRoomOwned() && (view->Object().Name() == kSurvivorBot || view->Object().Name() == kEnemyBot))
                        found[view->Object().Name()].push_back(VolumeAt(m, view->Object().Position()));
            }
            return swapped.size() == world.peers.size();
        },
        10));
    using Volumes = std::vector<std::string>;
    const Volumes five(5, "survivors");
    EXPECT_EQ(found, (std::map<std::string, Volumes>{{kSurvivor, {"survivors"}},
                                                     {kEnemy, {"enemies"}},
                                                     {kSurvivorBot, five},
                                                     {kEnemyBot, {"enemies"}}}));
}

// Positions of this peer's live copies of the template.
std::vector<platform::Vec3> PlacesOf(Peer& peer, const char* templateName) {
    std::vector<platform::Vec3> out;
    for (const auto& view : peer.engine->Scenes().FindComponentsOfType<platform::NetworkView>())
        if (view->IsRoomOwned() && view->Object().Name() == templateName) out.push_back(view->Object().Position());
    return out;
}

int IndexOf(const std::vector<platform::Handle<platform::SceneObject>>& places, platform::Vec3 at) {
    for (std::size_t i = 0; i < places.size(); ++i)
        if (platform::ApproximatelyEqual(places[i]->Position(), at)) return static_cast<int>(i);
    return -1;
}

TEST(MatchStart, TheKeysLieOnThreeWayPointsAndTheItemsOnTheirOwnPlaces) {
    std::set<std::vector<int>> layouts;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MatchWorld world({}, seed);
        world.Host();
        Peer& guest = world.Join("guest");
        // The guest's lists are the scene's own; the master client drew from its copies.
        const MyGameManager& m = MatchWorld::M(guest);
        std::vector<int> layout;
        for (const char* key : {content::templates::kBlueKey, content::templates::kRedKey, content::templates::kGreenKey}) {
            const auto at = PlacesOf(guest, key);
            ASSERT_EQ(at.size(), 1u) << key;
            layout.push_back(IndexOf(m.WayPoints, at[0]));
            EXPECT_GE(layout.back(), 0) << key << " is on a way point";
        }
        EXPECT_EQ(std::set<int>(layout.begin(), layout.end()).size(), 3u) << "three different way points";
        const std::pair<const char*, const std::vector<platform::Handle<platform::SceneObject>>*> items[] = {
            {content::templates::kBlueItem, &m.BlueItemSpawnPoints},
            {content::templates::kRedItem, &m.RedItemSpawnPoints},
            {content::templates::kGreenItem, &m.GreenItemSpawnPoints}};
        for (const auto& [item, places] : items) {
            const auto at = PlacesOf(guest, item);
            ASSERT_EQ(at.size(), 1u) << item;
            layout.push_back(IndexOf(*places, at[0]));
            EXPECT_GE(layout.back(), 0) << item << " is on one of its places";
        }
        layouts.insert(layout);
    }
    EXPECT_GT(layouts.size(), 1u) << "the places are drawn";
}

// Every draw of the start can land on any entry of its list: over a few seeds each player of a
// room of two is drawn as the enemy, the survivor bots appear in each survivor volume, and each
// item lies on each of its places.
TEST(MatchStart, TheDrawsReachEveryPlayerVolumeAndPlace) {
    std::set<std::int32_t> enemies;
    std::set<int> survivorVolumes;
    bool spreadInOneMatch = false;  // each bot draws its volume, not the match once for all
    std::map<std::string, std::set<int>> itemPlaces;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MatchWorld world(QuickMatch(), seed);
        world.Room(2);
        ASSERT_TRUE(world.UntilRunning(10));
        Peer& host = *world.peers.front();
        const MyGameManager& m = MatchWorld::M(host);
        ASSERT_EQ(m._enemyList.size(), 1u);
        enemies.insert(m._enemyList[0]);
        std::set<int> thisMatch;
        for (const auto& view : host.engine->Scenes().FindComponentsOfType<platform::NetworkView>()) {
            if (!view->IsRoomOwned() || view->Object().Name() != kSurvivorBot) continue;
            for (std::size_t v = 0; v < m.PlayerSpawnPoints.size(); ++v) {
                const platform::Vec3 at = view->Object().Position();
                if (platform::ApproximatelyEqual(m.PlayerSpawnPoints[v]->ClosestPoint(at), at)) thisMatch.insert(int(v));
            }
        }
        survivorVolumes.insert(thisMatch.begin(), thisMatch.end());
        spreadInOneMatch = spreadInOneMatch || thisMatch.size() > 1;
        // The guest's place lists are the scene's own; the master client drew from its copies.
        const MyGameManager& scene = MatchWorld::M(*world.peers.back());
        const std::pair<const char*, const std::vector<platform::Handle<platform::SceneObject>>*> items[] = {
            {content::templates::kBlueItem, &scene.BlueItemSpawnPoints},
            {content::templates::kRedItem, &scene.RedItemSpawnPoints},
            {content::templates::kGreenItem, &scene.GreenItemSpawnPoints}};
        for (const auto& [item, places] : items)
            for (const auto& at : PlacesOf(host, item)) itemPlaces[item].insert(IndexOf(*places, at));
    }
    EXPECT_EQ(enemies, (std::set<std::int32_t>{1, 2}));
    EXPECT_EQ(survivorVolumes, (std::set<int>{0, 1}));
    EXPECT_TRUE(spreadInOneMatch) << "the five bots of a match stand in one volume every time";
    for (const auto& [item, places] : itemPlaces) EXPECT_EQ(places, (std::set<int>{0, 1, 2})) << item;
    EXPECT_EQ(itemPlaces.size(), 3u);
}

// Whatever the match makes, the lobby characters, the keys and items, the sides' characters and
// the bots, it makes with no rotation of its own: each faces the world's forward as it appears.
TEST(MatchStart, EverythingTheMatchMakesAppearsWithoutARotation) {
    MatchWorld world(QuickMatch());
    std::ostringstream out;
    net::TraceWriter trace(out);
    world.network.SetTrace(&trace);
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning(10));
    world.network.SetTrace(nullptr);
    const std::set<std::string> made = {kSurvivor, kEnemy, kSurvivorBot, kEnemyBot,
                                        content::templates::kBlueKey, content::templates::kRedKey,
                                        content::templates::kGreenKey, content::templates::kBlueItem,
                                        content::templates::kRedItem, content::templates::kGreenItem};
    std::set<std::string> seen;
    for (const auto& line : testsupport::TraceLines(out.str())) {
        if (line.value("kind", "") != "spawn" || !made.count(line.value("template", ""))) continue;
        seen.insert(line.value("template", ""));
        EXPECT_EQ(line.at("rot"), nlohmann::json::array({0, 0, 0, 1})) << line.dump();
    }
    EXPECT_EQ(seen, made);
}

TEST(MatchStart, TheMasterClientCountsDownFromItsOwnStartGameNotFromItsDecision) {
    net::LoopbackConfig net;
    net.link.latency = 0.2;  // a round trip of several frames
    MatchWorld world(QuickMatch(), 1, net);
    world.Room(2);
    Peer& host = *world.peers.front();
    MyGameManager& m = MatchWorld::M(host);
    ASSERT_TRUE(world.Until([&] { return m.GameStarted; }, 10));
    EXPECT_EQ(m.CurrentPhase(), MyGameManager::Phase::Starting);
    world.Advance(0.3);
    ASSERT_TRUE(MatchWorld::Events(host, MyGameManager::StartGameEventCode).empty()) << "still on its way";
    EXPECT_FALSE(m.CountdownRunning);
    EXPECT_EQ(m.CountDownTime, 3.0f);
    ASSERT_TRUE(world.Until([&] { return !MatchWorld::Events(host, MyGameManager::StartGameEventCode).empty(); }, 1));
    EXPECT_TRUE(m.CountdownRunning);
}

TEST(MatchStart, APeerThatJoinsLaterTakesTheStartTimesAndSettingsFromTheRoom) {
    net::LoopbackConfig net;
    net.serverClockOffset = 1234;  // a whole-second start time that is not 0
    MatchWorld world({}, 1, net);
    Peer& host = world.Host();
    const MyGameManager& first = MatchWorld::M(host);
    ASSERT_TRUE(first.IsTimeToStartKnown()) << "fixed in the master client's first frame";
    EXPECT_NEAR(first.timeToStart, host.Net().ServerTime() + 20, 0.1);
    EXPECT_EQ(first.startTime, static_cast<std::int32_t>(host.Net().ServerTime()));

    world.Advance(3);
    Peer& late = world.Join("late");
    const MyGameManager& m = MatchWorld::M(late);
    EXPECT_EQ(m.timeToStart, first.timeToStart);
    EXPECT_NEAR(m.SecondsUntilItsTime(), first.SecondsUntilItsTime(), 0.1);
    EXPECT_EQ(m.startTime, first.startTime);
    EXPECT_EQ(m.PlayerName, "late");
    EXPECT_EQ(m.TimeToStart, 30.0f);
    EXPECT_EQ(m.EnemySpeed(), 6.0f);
    EXPECT_EQ(m.EnemyAiSpeed(), 2.0f);
    EXPECT_EQ(m.PlayerSpeed(), 4.0f);
    EXPECT_EQ(m.PlayerAiSpeed(), 4.0f);

    // When the master client goes, the late joiner takes over the start decision and keeps the
    // start time everybody was told.
    const double agreed = first.timeToStart;
    MatchWorld::On(host, [](MyGameManager& host) { host.Quit(); });
    ASSERT_TRUE(world.Until([&] { return m.GameStarted; }, 20));
    EXPECT_TRUE(late.Net().IsMasterClient());
    EXPECT_NEAR(late.Net().ServerTime(), agreed, 0.05);
    world.Advance(0.5);
    EXPECT_TRUE(m.IsItTimeYet());
    EXPECT_EQ(m.SecondsUntilItsTime(), 0.0) << "never negative once the start time has passed";
    EXPECT_EQ(late.Net().Room().Properties().At(MyGameManager::TimeToStartProp).AsFloat64(), agreed);
}

TEST(MatchStart, ARoomCarriesTheMatchSettingsInTheStartScreensOrderAndEveryManagerReadsThemAtCreation) {
    MatchWorld world;
    // Values unlike the managers' own initial ones, so a setting that is not read shows.
    world.roomSettings = {.enemySpeed = 7.5f, .enemyAiSpeed = 2.5f, .playerSpeed = 5.5f, .playerAiSpeed = 3.5f,
                          .TimeToStart = 45};
    struct Setting {
        const char* key;
        float value;
        float (*read)(const MyGameManager&);
    } settings[] = {
        {"enemySpeed", 7.5f, [](const MyGameManager& m) { return m.EnemySpeed(); }},
        {"enemyAiSpeed", 2.5f, [](const MyGameManager& m) { return m.EnemyAiSpeed(); }},
        {"playerSpeed", 5.5f, [](const MyGameManager& m) { return m.PlayerSpeed(); }},
        {"playerAiSpeed", 3.5f, [](const MyGameManager& m) { return m.PlayerAiSpeed(); }},
        {"TimeToStart", 45.0f, [](const MyGameManager& m) { return m.TimeToStart; }},
    };
    Peer& host = world.Host();
    Peer& guest = world.Join("guest");

    // As the joiner receives the room: the start screen's order, kept across the wire, and the
    // match scene's own keys after them.
    std::vector<std::string> keys;
    for (const auto& [key, value] : guest.Net().Room().Properties()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"enemySpeed", "enemyAiSpeed", "playerSpeed", "playerAiSpeed", "TimeToStart",
                                              "StartTime", MyGameManager::TimeToStartProp}));
    for (const auto& s : settings) {
        SCOPED_TRACE(s.key);
        const NetworkValue& carried = guest.Net().Room().Properties().At(s.key);
        ASSERT_TRUE(carried.Is(NetworkValue::Type::Float32));
        EXPECT_EQ(carried.AsFloat32(), s.value);
        for (Peer* p : {&host, &guest}) EXPECT_EQ(s.read(MatchWorld::M(*p)), s.value) << p->name;
    }

    // Read once, when the manager is created: a later change of the room leaves the match as it is.
    for (const auto& s : settings) host.Net().Room().SetProperties({{s.key, NetworkValue::Float32(99)}});
    world.Advance(0.3);
    ASSERT_EQ(guest.Net().Room().Properties().At("TimeToStart").AsFloat32(), 99.0f);
    for (const auto& s : settings)
        for (Peer* p : {&host, &guest}) EXPECT_EQ(s.read(MatchWorld::M(*p)), s.value) << s.key << " on " << p->name;
}

TEST(MatchStart, BotsAreAddedOnlyWhileTheSceneHasMoreSeatsThanHumans) {
    struct Case {
        int seats;  ///< the scene's maxPlayers, for a room of two
        int survivorBots, enemyBots;
    } cases[] = {{2, 0, 0}, {1, 0, 0}, {3, 5, 1}};  // a free seat brings the sides' full counts
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seats) + " seats");
        content::MatchSceneValues values = QuickMatch();
        values.maxPlayers = c.seats;
        MatchWorld world(values);
        world.Room(2);
        ASSERT_TRUE(world.UntilRunning(10));
        for (auto& p : world.peers) {
            SCOPED_TRACE(p->name);
            EXPECT_EQ(MatchWorld::CountObjects(*p, kSurvivorBot, true), c.survivorBots);
            EXPECT_EQ(MatchWorld::CountObjects(*p, kEnemyBot, true), c.enemyBots);
        }
    }
}

TEST(MatchStart, TheMatchSceneSilencesTheLogAndAsksForSixtyFramesASecond) {
    MatchWorld world;
    Peer& host = world.Host();
    // The start scene leaves both as they were; set them otherwise so the match's own choice shows.
    Peer& guest = world.AddPeer("guest");
    guest.engine->Clock().SetTargetFrameRate(30);
    ASSERT_TRUE(guest.engine->Log().Enabled());
    guest.Net().JoinRoom(host.Net().Room().Name());
    ASSERT_TRUE(world.Until([&] { return MatchWorld::Started(guest); }));
    for (Peer* p : {&host, &guest}) {
        SCOPED_TRACE(p->name);
        EXPECT_FALSE(p->engine->Log().Enabled());
        EXPECT_EQ(p->engine->Clock().TargetFrameRate(), 60);
    }
}

TEST(MatchStart, EachPeerHasItsOwnManager) {
    MatchWorld world;
    world.Room(2);
    std::vector<MyGameManager*> instances;
    for (auto& p : world.peers) {
        MyGameManager* instance = MatchWorld::On(*p, [](MyGameManager&) { return &MyGameManager::Instance(); });
        EXPECT_EQ(instance, p->engine->Scenes().FindActiveComponent<MyGameManager>().Get());
        EXPECT_EQ(&instance->GetEngine(), p->engine.get());
        instances.push_back(instance);
    }
    EXPECT_NE(instances[0], instances[1]);
}

}  // namespace
