// The match's raised events as every peer handles them: the capture feed and count, releases,
// the notices that keep the key and item record, and the local notices.

#include <algorithm>
#include <functional>
#include <map>

#include "match/MatchEvents.h"
#include "tests/match/MatchFixture.h"

namespace {

using namespace matchtest;
using match::texts::PickedUp;

/// The feed as the peer holds it, and the texts of the labels under its panel.
struct Feed {
    std::vector<std::string> lines, labels;
};
Feed FeedOf(Peer& peer) {
    MyGameManager& m = MatchWorld::M(peer);
    Feed feed;
    for (const auto& line : m.messageList) feed.lines.push_back(line.text);
    for (const auto& child : m.msgPanel->Children())
        if (auto label = child->GetComponent<platform::TextLabel>()) feed.labels.push_back(label->Text());
    return feed;
}

TEST(MatchFeed, HoldsThreeLinesAtMostAndEachGoesAfterThreeSeconds) {
    MatchWorld world;
    world.Room(2);
    Peer& sender = *world.peers.front();
    Peer& guest = *world.peers.back();
    using Lines = std::vector<std::string>;
    const int priorities[] = {0, 2, -1, 0};  // any priority but 1 makes a feed line
    for (int i = 1; i <= 4; ++i) {
        MatchWorld::On(sender, [&](MyGameManager& m) { m.SendMsg("line " + std::to_string(i), priorities[i - 1]); });
        world.Advance(0.5);
        EXPECT_LE(FeedOf(guest).lines.size(), 3u);
    }
    // The fourth line pushed the first out long before its three seconds were up.
    EXPECT_EQ(FeedOf(guest).lines, (Lines{"line 2", "line 3", "line 4"}));
    EXPECT_EQ(FeedOf(guest).labels, (Lines{"line 2", "line 3", "line 4"}));
    world.Advance(1.8);  // line 2 arrived some 3.2 s ago, line 3 some 2.7 s ago
    EXPECT_EQ(FeedOf(guest).lines, (Lines{"line 3", "line 4"}));
    EXPECT_EQ(FeedOf(guest).labels, (Lines{"line 3", "line 4"}));
    world.Advance(1);
    EXPECT_TRUE(FeedOf(guest).lines.empty());
    EXPECT_TRUE(FeedOf(guest).labels.empty());
    EXPECT_EQ(MatchWorld::M(guest).PrisonerNo(), 4) << "every bottom line counts";
}

TEST(MatchFeed, TheSixthCaptureSinceTheLastReleaseIsAnEnemyWin) {
    MatchWorld world;
    world.Room(2);
    Peer& sender = *world.peers.front();
    Peer& guest = *world.peers.back();
    int trapped = 0, released = 0;
    MatchWorld::On(guest, [&](MyGameManager&) {
        MyGameManager::Trapped().Add([&] { ++trapped; });
        MyGameManager::ReleasePrisoners().Add([&] { ++released; });
    });
    auto capture = [&](int times) {
        MatchWorld::On(sender, [&](MyGameManager& m) {
            for (int i = 0; i < times; ++i) m.AddPrisoner("Ann");
        });
        world.Advance(0.3);
    };
    capture(5);
    EXPECT_EQ(MatchWorld::M(guest).noOfPrisonersText->Text(), "No Of Prisoners : 5");
    EXPECT_EQ(FeedOf(guest).lines.back(), "<color=#FF0000>Ann</color> has been captured");

    // A rescue: the release, then its own bottom line, which counts as one.
    MatchWorld::On(sender, [&](MyGameManager& m) {
        m.Release();
        m.SendMsg(match::texts::kReleasedAll, 0);
    });
    world.Advance(0.3);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(trapped, 6);
    EXPECT_EQ(MatchWorld::M(guest).PrisonerNo(), 1);
    EXPECT_EQ(MatchWorld::M(guest).noOfPrisonersText->Text(), "No Of Prisoners : 1");

    capture(4);
    EXPECT_TRUE(MatchWorld::Winners(guest).empty()) << "five since the release";
    capture(1);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(MatchWorld::Winners(*p), (std::vector<int>{1, 1})) << "raised by every peer";
        EXPECT_TRUE(MatchWorld::M(*p).GameOver);
    }
}

TEST(MatchFeed, AReleaseEmptiesTheJailOnEveryPeerAtOnce) {
    MatchWorld world;
    world.Room(2);
    Peer& sender = *world.peers.front();
    std::map<std::string, int> released;
    for (auto& p : world.peers)
        MatchWorld::On(*p, [&, name = p->name](MyGameManager&) { MyGameManager::ReleasePrisoners().Add([&, name] { ++released[name]; }); });
    MatchWorld::On(sender, [](MyGameManager& m) {
        m.AddPrisoner("Ann");
        m.AddPrisoner("Bob");
    });
    world.Advance(0.3);
    MatchWorld::On(sender, [](MyGameManager& m) { m.Release(); });
    world.Advance(0.3);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        MyGameManager& m = MatchWorld::M(*p);
        EXPECT_EQ(released[p->name], 1);
        EXPECT_EQ(m.PrisonerNo(), 0);
        EXPECT_EQ(m.noOfPrisonersText->Text(), "No Of Prisoners : 0") << "the counter shows the empty jail itself";
        const auto releases = MatchWorld::Events(*p, MyGameManager::ReleaseMessageEventCode);
        ASSERT_EQ(releases.size(), 1u);
        ASSERT_EQ(releases[0].payload.size(), 1u);
        ASSERT_TRUE(releases[0].payload[0].Is(NetworkValue::Type::Int32));
        EXPECT_EQ(releases[0].payload[0].AsInt32(), 1);
        EXPECT_EQ(FeedOf(*p).lines.size(), 2u) << "the feed keeps its capture lines";
    }
}

// The notifications' subscribers read the match as the event has left it: a capture is counted
// before Trapped fires (a survivor bot commits to a rescue at the fourth), ReleasePrisoners fires
// while the count still names the prisoners it frees, and OnGameOver finds the end and its
// outcome decided.
TEST(MatchNotifications, FireWithTheMatchAsTheEventLeftIt) {
    content::MatchSceneValues values = QuickMatch();
    values.maxPlayers = 2;  // no bots, whose captures would add lines of their own
    MatchWorld world(values);
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning(10));
    Peer& sender = *world.peers.front();
    Peer& guest = *world.peers.back();
    const MyGameManager* m = &MatchWorld::M(guest);
    std::vector<std::string> seen;
    MatchWorld::On(guest, [&](MyGameManager&) {
        MyGameManager::Trapped().Add([&seen, m] { seen.push_back("trapped " + std::to_string(m->PrisonerNo())); });
        MyGameManager::ReleasePrisoners().Add([&seen, m] { seen.push_back("released " + std::to_string(m->PrisonerNo())); });
        MyGameManager::OnGameOver().Add([&seen, m] {
            seen.push_back(std::string("over ") + (m->GameOver ? "ended" : "running") + (m->Victory ? " won" : " lost"));
        });
    });
    const int guestsSide = m->CurrentTeam();
    MatchWorld::On(sender, [&](MyGameManager& host) {
        host.AddPrisoner("Ann");
        host.AddPrisoner("Bob");
        host.Release();
        host.EndGame(guestsSide);
    });
    world.Advance(0.5);
    EXPECT_EQ(seen, (std::vector<std::string>{"trapped 1", "trapped 2", "released 2", "over ended won"}));
}

TEST(MatchGameOver, TheFirstToArriveDecidesTheWinnerAndLaterOnesRepeatTheScreenAndTheNotification) {
    MatchWorld world(QuickMatch());
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning(10));
    std::map<std::string, int> notified;
    for (auto& p : world.peers)
        MatchWorld::On(*p, [&, name = p->name](MyGameManager&) { MyGameManager::OnGameOver().Add([&, name] { ++notified[name]; }); });

    MatchWorld::On(*world.peers.front(), [](MyGameManager& m) { m.EndGame(1); });
    world.Advance(0.5);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        MyGameManager& m = MatchWorld::M(*p);
        EXPECT_EQ(m.Victory, m.CurrentTeam() == 1);
        EXPECT_EQ(notified[p->name], 1);
        m.GOCanvas->SetActive(false);  // so the repeat shows
    }
    // A contrary end from another peer, as a departure or an escape elsewhere could raise.
    MatchWorld::On(*world.peers.back(), [](MyGameManager& m) { m.EndGame(0); });
    world.Advance(0.5);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        MyGameManager& m = MatchWorld::M(*p);
        ASSERT_EQ(MatchWorld::Winners(*p), (std::vector<int>{1, 0}));
        EXPECT_EQ(m.Victory, m.CurrentTeam() == 1) << "the enemy side won first";
        EXPECT_EQ(m.Winner(), 1);
        EXPECT_EQ(notified[p->name], 2);
        EXPECT_TRUE(m.GOCanvas->ActiveSelf());
    }
    // Only the peer whose end decided the match knows why; the later one decided nothing.
    EXPECT_EQ(MatchWorld::M(*world.peers.front()).EndedBy(), match::EndReason::Escape);
    EXPECT_EQ(MatchWorld::M(*world.peers.back()).EndedBy(), std::nullopt);
}

TEST(MatchGameOver, EveryPeerKnowsTheWinnerAndThePeerThatDecidedItKnowsWhy) {
    struct Case {
        const char* name;
        int players;
        std::function<void(MatchWorld&)> end;
        int winner;
        match::EndReason reason;
    } cases[] = {
        {"the clock runs out", 2,
         [](MatchWorld& w) {
             for (auto& p : w.peers) MatchWorld::M(*p).GameTime = 0.5f;
         },
         1, match::EndReason::Clock},
        {"a sixth capture", 2,
         [](MatchWorld& w) {
             MatchWorld::On(*w.peers.front(), [](MyGameManager& m) {
                 for (int i = 0; i < 6; ++i) m.AddPrisoner("Ann");
             });
         },
         1, match::EndReason::Captures},
        {"the enemies leave", 4,
         [](MatchWorld& w) {
             const auto enemies = MatchWorld::M(*w.peers.front())._enemyList;
             for (auto& p : w.peers)
                 if (std::count(enemies.begin(), enemies.end(), p->Actor())) MatchWorld::On(*p, [](MyGameManager& m) { m.Quit(); });
         },
         0, match::EndReason::Departure},
        {"the survivors leave", 5,
         [](MatchWorld& w) {
             const auto enemies = MatchWorld::M(*w.peers.front())._enemyList;
             for (auto& p : w.peers)
                 if (!std::count(enemies.begin(), enemies.end(), p->Actor())) MatchWorld::On(*p, [](MyGameManager& m) { m.Quit(); });
         },
         1, match::EndReason::Departure},
        {"a survivor escapes", 2,
         [](MatchWorld& w) { MatchWorld::On(*w.peers.back(), [](MyGameManager& m) { m.EndGame(0); }); }, 0,
         match::EndReason::Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatchWorld world(QuickMatch());
        world.Room(c.players);
        ASSERT_TRUE(world.UntilRunning(10));
        for (auto& p : world.peers) {
            EXPECT_EQ(MatchWorld::M(*p).Winner(), std::nullopt);
            EXPECT_EQ(MatchWorld::M(*p).EndedBy(), std::nullopt);
        }
        c.end(world);
        world.Advance(2);
        int knowing = 0;
        for (auto& p : world.peers) {
            if (!p->Net().InRoom()) continue;
            SCOPED_TRACE(p->name);
            MyGameManager& m = MatchWorld::M(*p);
            const auto ends = MatchWorld::Events(*p, MyGameManager::GameOverMessageEventCode);
            ASSERT_FALSE(ends.empty());
            EXPECT_EQ(m.Winner(), c.winner);
            const bool decidedHere = ends.front().senderActor == p->Actor();
            EXPECT_EQ(m.EndedBy(), decidedHere ? std::optional(c.reason) : std::nullopt);
            knowing += decidedHere;
        }
        EXPECT_GE(knowing, 1);
    }
}

// One peer can raise two ends before the first comes back, say an escape and then its own clock
// running out behind it; each returning game-over is matched to its reason in the order sent, so
// the first, which decides the match, names the escape.
TEST(MatchGameOver, TwoEndsOnTheWayFromOnePeerKeepTheirReasonsInTheOrderSent) {
    net::LoopbackConfig net;
    net.link.latency = 0.2;  // the escape is still on its way when the clock runs out
    MatchWorld world(QuickMatch(), 1, net);
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning(10));
    Peer& ender = *world.peers.front();
    MatchWorld::On(ender, [](MyGameManager& m) {
        m.EndGame(0);
        m.GameTime = 0;  // the next frame's clock raises the enemy side's win
    });
    world.Advance(1.5);
    MyGameManager& m = MatchWorld::M(ender);
    ASSERT_EQ(MatchWorld::Winners(ender), (std::vector<int>{0, 1}));
    EXPECT_EQ(m.Winner(), 0);
    EXPECT_EQ(m.EndedBy(), match::EndReason::Escape);
}

TEST(MatchStartGame, ALateStartGameDoesNotRestartARunningMatch) {
    MatchWorld world(QuickMatch());
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning(10));
    Peer& host = *world.peers.front();
    std::vector<platform::Handle<platform::SceneObject>> characters;
    for (auto& p : world.peers) characters.push_back(MatchWorld::M(*p).CurPlayer);
    // As a master client that never saw the first one would send it.
    host.Net().RaiseEvent(MyGameManager::StartGameEventCode, match::payload::StartGame(host.Actor(), match::kNoEnemy));
    world.Advance(1);
    for (std::size_t i = 0; i < world.peers.size(); ++i) {
        Peer& p = *world.peers[i];
        SCOPED_TRACE(p.name);
        MyGameManager& m = MatchWorld::M(p);
        EXPECT_EQ(m.CurrentPhase(), MyGameManager::Phase::Running);
        EXPECT_TRUE(m.isGameRunning);
        EXPECT_FALSE(m.CountdownRunning);
        EXPECT_EQ(m.CurPlayer, characters[i]) << "the character is not swapped again";
        EXPECT_EQ(MatchWorld::CountObjects(p, content::templates::kSurvivorBot, true), 5);
        EXPECT_EQ(MatchWorld::CountObjects(p, content::templates::kEnemyBot, true), 1);
    }
}

TEST(MatchEvents, AMalformedOrForeignEventIsLoggedAndDroppedOnEveryPeer) {
    MatchWorld world;
    world.Room(2);
    Peer& sender = *world.peers.front();
    using V = NetworkValue;
    struct Case {
        int code;
        std::vector<V> payload;
        const char* logged;
    } cases[] = {
        {7, {V::Int32(1)}, "is not one of the match's"},
        {MyGameManager::StartGameEventCode, {V::Int32(sender.Actor())}, "StartGame event without its two actor numbers"},
        {MyGameManager::GameOverMessageEventCode, {V::String("1")}, "GameOver event without the winning side"},
        {MyGameManager::BottomMessageEventCode, {}, "BottomMessage event without its text"},
        {MyGameManager::TopMessageEventCode, {V::Int32(1)}, "TopMessage event without its text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        world.errors.Expect(c.logged);
        sender.Net().RaiseEvent(c.code, c.payload);
        world.Advance(0.3);
        EXPECT_EQ(world.errors.Count(c.logged), world.peers.size()) << "once on every peer";
        for (auto& p : world.peers) {
            MyGameManager& m = MatchWorld::M(*p);
            EXPECT_EQ(m.CurrentPhase(), MyGameManager::Phase::Waiting) << p->name;
            EXPECT_TRUE(m._enemyList.empty());
            EXPECT_EQ(m.PrisonerNo(), 0);
            EXPECT_EQ(m.topText->Text(), "");
        }
    }
}

// The manager hears the match's events only while it is enabled: a capture raised while it is
// switched off is not counted there, and once it is on again it counts the next.
TEST(MatchEvents, ADisabledManagerHearsNoEventsUntilEnabledAgain) {
    MatchWorld world;
    world.Room(2);
    Peer& sender = *world.peers.front();
    Peer& guest = *world.peers.back();
    MyGameManager& m = MatchWorld::M(guest);
    MatchWorld::On(guest, [](MyGameManager& m) { m.SetEnabled(false); });
    MatchWorld::On(sender, [](MyGameManager& host) { host.AddPrisoner("Ann"); });
    world.Advance(0.3);
    EXPECT_EQ(m.PrisonerNo(), 0);
    EXPECT_EQ(MatchWorld::M(sender).PrisonerNo(), 1);
    MatchWorld::On(guest, [](MyGameManager& m) { m.SetEnabled(true); });
    MatchWorld::On(sender, [](MyGameManager& host) { host.AddPrisoner("Bob"); });
    world.Advance(0.3);
    EXPECT_EQ(m.PrisonerNo(), 1);
    EXPECT_EQ(MatchWorld::M(sender).PrisonerNo(), 2);
}

/// The record of keys and items as letters: keys "BRG", items "brg", each letter when held.
std::string Held(const MyGameManager& m) {
    std::string out;
    if (m.hasBlueKey) out += 'B';
    if (m.hasRedKey) out += 'R';
    if (m.hasGreenKey) out += 'G';
    if (m.hasBlueitem) out += 'b';
    if (m.hasReditem) out += 'r';
    if (m.hasGreenitem) out += 'g';
    return out;
}

TEST(MatchNotices, KeepTheRecordOfKeysAndItems) {
    // No bots: a survivor bot that takes a key would add notices of its own.
    content::MatchSceneValues values = QuickMatch();
    values.maxPlayers = 2;
    MatchWorld world(values);
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning(10));
    Peer& sender = *world.peers.front();
    int canEscape = 0;
    for (auto& p : world.peers) MatchWorld::On(*p, [&](MyGameManager&) { MyGameManager::CanEscape().Add([&] { ++canEscape; }); });

    const std::string red = "<color=#FF0000>Red</color>, ";
    struct Step {
        std::string notice;
        std::string shown;  ///< the top text on every peer just after it arrived
        std::string held;
        std::string items;
        std::string keys;
    } steps[] = {
        // The colour word goes, out of the name too, and the item counts once.
        {PickedUp("Redford", "Red", false), "<color=#FF0000>ford</color> has picked up  item", "r", "Items : 1/3", ""},
        {PickedUp("Zed", "Red", false), "", "r", "Items : 1/3", ""},
        // Only what follows the last pick-up phrase names the key.
        {PickedUp("Blue key", "Red", true), PickedUp("Blue key", "Red", true), "Rr", "Items : 1/3", red},
        // A key already held is listed again, unlike an item.
        {PickedUp("Bob", "Red", true), PickedUp("Bob", "Red", true), "Rr", "Items : 1/3", red + red},
        {match::texts::kRescueStarted, match::texts::kRescueStarted, "Rr", "Items : 1/3", red + red},
        {PickedUp("Ann", "Blue", true), PickedUp("Ann", "Blue", true), "BRr", "Items : 1/3",
         red + red + "<color=#0000FF>Blue</color>, "},
        {PickedUp("Ann", "Green", true), PickedUp("Ann", "Green", true), "BRGr", "Items : 1/3",
         red + red + "<color=#0000FF>Blue</color>, <color=#00ff00>Green</color>"},
        {PickedUp("Ann", "Blue", false), "<color=#FF0000>Ann</color> has picked up  item", "BRGbr", "Items : 2/3",
         red + red + "<color=#0000FF>Blue</color>, <color=#00ff00>Green</color>"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.notice);
        MatchWorld::On(sender, [&](MyGameManager& m) { m.SendMsg(step.notice, 1); });
        world.Advance(0.3);
        for (auto& p : world.peers) {
            SCOPED_TRACE(p->name);
            MyGameManager& m = MatchWorld::M(*p);
            EXPECT_EQ(m.topText->Text(), step.shown);
            EXPECT_EQ(Held(m), step.held);
            EXPECT_EQ(m.ItemText->Text(), step.items);
            EXPECT_EQ(m.Keytext->Text(), step.keys);
        }
        world.Advance(2);  // the top text clears
        for (auto& p : world.peers) EXPECT_EQ(MatchWorld::M(*p).topText->Text(), "");
    }
    EXPECT_EQ(canEscape, 0);

    // The last item: a survivor keeps the escape notice, an enemy only learns that it is so.
    MatchWorld::On(sender, [&](MyGameManager& m) { m.SendMsg(PickedUp("Ann", "Green", false), 1); });
    world.Advance(2.5);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        MyGameManager& m = MatchWorld::M(*p);
        EXPECT_EQ(m.ItemText->Text(), "Items : 3/3");
        EXPECT_TRUE(m.canEscape);
        EXPECT_EQ(m.topText->Text(), m.CurrentTeam() == 0 ? "All items collected. You can now escape" : "");
    }
    EXPECT_EQ(canEscape, 2);

    // Every later notice says so again, whatever it is about.
    MatchWorld::On(sender, [&](MyGameManager& m) { m.SendMsg(match::texts::kRescueStarted, 1); });
    world.Advance(2.5);
    EXPECT_EQ(canEscape, 4);
    for (auto& p : world.peers) {
        MyGameManager& m = MatchWorld::M(*p);
        EXPECT_EQ(m.topText->Text(), m.CurrentTeam() == 0 ? "All items collected. You can now escape" : "") << p->name;
        // The exit asks, and with all items held the answer is yes without a notice.
        const std::string shown = m.topText->Text();
        EXPECT_TRUE(MatchWorld::On(*p, [](MyGameManager& m) { return m.CanEscapeNow(); })) << p->name;
        EXPECT_EQ(m.topText->Text(), shown) << p->name;
    }
}

TEST(MatchStartGame, NamesEachEnemyOnceOnEveryPeer) {
    MatchWorld world;  // the master client's own start is 20 s away
    world.Room(3);
    Peer& host = *world.peers.front();
    const std::int32_t a = world.peers[1]->Actor(), b = world.peers[2]->Actor();
    // An empty slot travels as 898: the mark every peer's build reads, not only this one's.
    constexpr std::int32_t kEmpty = 898;
    struct Step {
        std::int32_t first, second;
        std::vector<std::int32_t> enemies;  ///< the list on every peer afterwards
    } steps[] = {{kEmpty, kEmpty, {}}, {a, a, {a}}, {b, a, {a, b}}, {b, kEmpty, {a, b}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.first) + ", " + std::to_string(step.second));
        host.Net().RaiseEvent(MyGameManager::StartGameEventCode, match::payload::StartGame(step.first, step.second));
        world.Advance(0.2);
        for (auto& p : world.peers) {
            EXPECT_EQ(MatchWorld::M(*p)._enemyList, step.enemies) << p->name;
            // Even a start that names no enemy counts down: the bots take the enemy side.
            EXPECT_TRUE(MatchWorld::M(*p).CountdownRunning) << p->name;
        }
    }
}

TEST(MatchNotices, AllItemsTakenBeforeTheStartOpenTheExitWithoutTheSurvivorsNotice) {
    // The lobby characters are survivors' characters and can take items; but before the
    // countdown ends nobody is on a side yet, so nobody is told to escape.
    MatchWorld world;  // the start is 20 s away
    world.Room(2);
    Peer& sender = *world.peers.front();
    int canEscape = 0;
    for (auto& p : world.peers) MatchWorld::On(*p, [&](MyGameManager&) { MyGameManager::CanEscape().Add([&] { ++canEscape; }); });
    for (const char* colour : {"Blue", "Red", "Green"})
        MatchWorld::On(sender, [&](MyGameManager& m) { m.SendMsg(PickedUp("Ann", colour, false), 1); });
    world.Advance(0.3);
    EXPECT_EQ(canEscape, 2);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        MyGameManager& m = MatchWorld::M(*p);
        ASSERT_EQ(m.CurrentTeam(), -1);
        EXPECT_TRUE(m.canEscape);
        EXPECT_EQ(m.topText->Text(), "<color=#FF0000>Ann</color> has picked up  item");
    }
}

TEST(MatchNotices, EachKeyNoticeOpensTheDoorsOfItsOwnColourOnly) {
    MatchWorld world;  // the start is 20 s away: no bots to pick keys up meanwhile
    world.Room(2);
    Peer& sender = *world.peers.front();
    struct Step {
        const char* colour;
        int number;
        bool blue, red, green;  ///< IsKeyAvailable(1..3) afterwards on every peer
    } steps[] = {{"Red", 2, false, true, false}, {"Green", 3, false, true, true}, {"Blue", 1, true, true, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.colour);
        const std::string notice = PickedUp("Ann", step.colour, true);
        MatchWorld::On(sender, [&](MyGameManager& m) { m.SendMsg(notice, 1); });
        world.Advance(0.3);
        for (auto& p : world.peers) {
            SCOPED_TRACE(p->name);
            MatchWorld::On(*p, [&](MyGameManager& m) {
                EXPECT_EQ(m.IsKeyAvailable(1, true), step.blue);
                EXPECT_EQ(m.IsKeyAvailable(2, true), step.red);
                EXPECT_EQ(m.IsKeyAvailable(3, true), step.green);
                // A player at a door whose key is held gets the door, not a notice.
                EXPECT_TRUE(m.IsKeyAvailable(step.number, false));
                EXPECT_EQ(m.topText->Text(), notice);
            });
        }
    }
}

TEST(MatchNotices, LocalNoticesAreSeenOnlyWhereTheyAreShown) {
    MatchWorld world;
    world.Room(2);
    Peer& asking = *world.peers.front();
    Peer& other = *world.peers.back();
    struct Case {
        int key;
        bool ai;
        std::string shown;
    } cases[] = {{1, false, "You need Blue Key to open this door"},
                 {2, false, "You need Red Key to open this door"},
                 {3, false, "You need Green Key to open this door"},
                 {3, true, ""},
                 {4, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(MatchWorld::On(asking, [&](MyGameManager& m) { return m.IsKeyAvailable(c.key, c.ai); }));
        EXPECT_EQ(MatchWorld::M(asking).topText->Text(), c.shown);
        world.Advance(1.9);  // a notice stays up for two seconds
        EXPECT_EQ(MatchWorld::M(asking).topText->Text(), c.shown);
        world.Advance(0.2);
        EXPECT_EQ(MatchWorld::M(asking).topText->Text(), "");
    }
    EXPECT_FALSE(MatchWorld::On(asking, [](MyGameManager& m) { return m.CanEscapeNow(); }));
    EXPECT_EQ(MatchWorld::M(asking).topText->Text(), "You need All Items to escape");
    world.Advance(0.3);
    EXPECT_EQ(MatchWorld::M(other).topText->Text(), "");

    // A new notice gets its own two seconds: the clear routine of the one it replaced is stopped.
    world.Advance(1.2);
    MatchWorld::On(asking, [](MyGameManager& m) { m.IsKeyAvailable(2, false); });
    world.Advance(0.8);  // the first notice's two seconds are up
    EXPECT_EQ(MatchWorld::M(asking).topText->Text(), "You need Red Key to open this door");
    world.Advance(1.3);
    EXPECT_EQ(MatchWorld::M(asking).topText->Text(), "");

    MatchWorld::On(other, [](MyGameManager& m) { m.SendMsg(PickedUp("Ann", "Green", true), 1); });
    world.Advance(0.3);
    EXPECT_TRUE(MatchWorld::On(asking, [](MyGameManager& m) { return m.IsKeyAvailable(3, false); }));
}

}  // namespace
