// Leaving the match: the quit button's way back to the start scene, and how the peers that stay
// react to departures.

#include <algorithm>

#include "tests/match/MatchFixture.h"

namespace {

using namespace matchtest;

// The default scene puts the start 20 s away, so this departure falls in the lobby phase. Both
// ends are checked: the peer that quits keeps its connection but loses room and manager, and the
// one that stays only notes the departure.
TEST(MatchLeaving, QuitLeavesTheRoomAndLoadsTheStartSceneStillConnected) {
    MatchWorld world;
    world.Room(2);
    Peer& stays = *world.peers.front();
    Peer& quits = *world.peers.back();
    // Read while the peer is still in the room; the number identifies it in the "gone" note that
    // the other peer records.
    const int actor = quits.Actor();
    MatchWorld::On(quits, [](MyGameManager& m) { m.Quit(); });
    ASSERT_TRUE(world.Until([&] { return quits.engine->Scenes().ActiveSceneIndex() == content::kStartScene; }, 1));
    // Extra time after the scene change, so that the notice of the departure can reach the other
    // peer as well.
    world.Advance(0.2);
    EXPECT_FALSE(quits.Net().InRoom());
    EXPECT_TRUE(quits.Net().IsConnected());
    EXPECT_EQ(quits.engine->Scenes().ActiveSceneName(), "Start");
    EXPECT_EQ(quits.listener->CountOf("left"), 1u);
    EXPECT_EQ(MatchWorld::Manager(quits), nullptr) << "the manager went with its scene";
    EXPECT_TRUE(stays.listener->Has("gone " + std::to_string(actor)));
    EXPECT_TRUE(MatchWorld::Winners(stays).empty()) << "before the start a departure decides nothing";
}

// The match is ended by hand before any sides are drawn, so the enemy list is still empty when a
// player leaves. An empty list must not be taken for a side that has just lost its last human.
TEST(MatchLeaving, AfterAGameOverThatCameBeforeTheStartADepartureDecidesNothing) {
    MatchWorld world;  // the start is 20 s away
    world.Room(3);
    MatchWorld::On(*world.peers.front(), [](MyGameManager& m) { m.EndGame(1); });
    world.Advance(0.3);
    MatchWorld::On(*world.peers.back(), [](MyGameManager& m) { m.Quit(); });
    world.Advance(1);
    // The bound leaves out the last peer, which has quit: its manager is gone and M() would throw
    // for it.
    for (std::size_t i = 0; i + 1 < world.peers.size(); ++i) {
        Peer& p = *world.peers[i];
        SCOPED_TRACE(p.name);
        MyGameManager& m = MatchWorld::M(p);
        EXPECT_TRUE(m.GameOver);
        EXPECT_FALSE(m.GameStarted) << "the end keeps whether there was a start";
        // The single 1 comes from the EndGame call; an end raised because of the departure would
        // show up as a further entry.
        EXPECT_EQ(MatchWorld::Winners(p), (std::vector<int>{1}));
    }
    // An ended match never starts: past the start time the master client draws no sides.
    world.Advance(20);
    Peer& host = *world.peers.front();
    // A start by time would have closed the room and, with two humans left, raised a StartGame
    // event. No event and a room still open together show that neither happened.
    EXPECT_TRUE(MatchWorld::Events(host, MyGameManager::StartGameEventCode).empty());
    EXPECT_TRUE(host.Net().Room().IsOpen());
    EXPECT_EQ(MatchWorld::M(host).CurrentPhase(), MyGameManager::Phase::Over);
}

// With four players two are enemies, so two survivors stay behind and each raises its own end once
// the enemy list runs empty.
TEST(MatchLeaving, AfterTheEndDeparturesStillStrikeOffAndRepeatTheEndButTheFirstWinnerStands) {
    MatchWorld world(QuickMatch());
    world.Room(4);
    ASSERT_TRUE(world.UntilRunning(10));
    MatchWorld::On(*world.peers.front(), [](MyGameManager& m) { m.EndGame(1); });
    world.Advance(0.3);
    // A copy, because the managers strike departing actors off their own lists while the loop
    // below is still choosing who quits.
    const std::vector<std::int32_t> enemies = MatchWorld::M(*world.peers.front())._enemyList;
    std::vector<Peer*> staying;
    for (auto& p : world.peers) {
        if (std::count(enemies.begin(), enemies.end(), p->Actor())) {
            MatchWorld::On(*p, [](MyGameManager& m) { m.Quit(); });
        } else {
            staying.push_back(p.get());
        }
    }
    world.Advance(1);
    for (Peer* p : staying) {
        SCOPED_TRACE(p->name);
        MyGameManager& m = MatchWorld::M(*p);
        EXPECT_TRUE(m.GameStarted) << "the end keeps that there was a start";
        EXPECT_TRUE(m._enemyList.empty());
        // The 1 is the EndGame call; the two 0s come from the two survivors, one each, after the
        // last enemy has gone. Later ends are delivered but do not replace the winner.
        EXPECT_EQ(MatchWorld::Winners(*p), (std::vector<int>{1, 0, 0}));
        EXPECT_EQ(m.Winner(), 1);
        EXPECT_FALSE(m.Victory) << "a survivor lost to the first end";
    }
}

// Who quits in a case, and when. The choice is made by side, not by peer, because the draw decides
// which actors are enemies.
enum class Leaving { BeforeTheStart, TheEnemies, TheSurvivors, TheEnemy, OneSurvivor, OneEnemy, TheEnemiesInTheCountdown };

// A side loses when its last human leaves a started match, unless the match began with so few
// players that bots count. Five players give two enemies and three survivors, so when the
// survivors go, the two who stay each raise a 1.
TEST(MatchLeaving, DeparturesThatDecideTheMatch) {
    struct Case {
        const char* name;
        int players;
        Leaving who;
        std::vector<int> winners;  ///< GameOver events each remaining peer receives
    } cases[] = {
        {"a departure before the start", 4, Leaving::BeforeTheStart, {}},
        {"the last enemy leaves a larger room", 4, Leaving::TheEnemies, {0, 0}},
        {"only enemies are left", 5, Leaving::TheSurvivors, {1, 1}},
        {"a room that started with three plays on against bots", 3, Leaving::TheEnemy, {}},
        // Each side keeps a human: nothing is decided.
        {"one of two survivors leaves", 4, Leaving::OneSurvivor, {}},
        {"one of two enemies leaves", 4, Leaving::OneEnemy, {}},
        // The match has started once the StartGame has come, before the clock runs.
        {"the enemies leave during the countdown", 4, Leaving::TheEnemiesInTheCountdown, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatchWorld world(QuickMatch());
        world.Room(c.players);
        // Waits until every peer has its countdown running, so the enemy list is filled everywhere
        // although no clock runs yet.
        if (c.who == Leaving::TheEnemiesInTheCountdown) {
            ASSERT_TRUE(world.Until(
                [&] {
                    return std::all_of(world.peers.begin(), world.peers.end(),
                                       [](auto& p) { return MatchWorld::M(*p).CountdownRunning; });
                },
                10));
        } else if (c.who != Leaving::BeforeTheStart) {
            ASSERT_TRUE(world.UntilRunning(10));
        }
        // Still empty in the case before the start, which therefore picks its leaver by position,
        // not by side.
        const std::vector<std::int32_t> enemies = MatchWorld::M(*world.peers.front())._enemyList;
        std::vector<Peer*> leaving, staying;
        bool oneChosen = false;
        for (auto& p : world.peers) {
            const bool enemy = std::find(enemies.begin(), enemies.end(), p->Actor()) != enemies.end();
            bool leaves = false;
            switch (c.who) {
                case Leaving::BeforeTheStart: leaves = p.get() == world.peers.back().get(); break;
                case Leaving::TheSurvivors: leaves = !enemy; break;
                case Leaving::TheEnemies:
                case Leaving::TheEnemy:
                case Leaving::TheEnemiesInTheCountdown: leaves = enemy; break;
                case Leaving::OneSurvivor: leaves = !enemy && !oneChosen; break;
                case Leaving::OneEnemy: leaves = enemy && !oneChosen; break;
            }
            // Set only after the switch, so the first peer that matches still leaves and later
            // ones of the same side stay.
            oneChosen = oneChosen || leaves;
            (leaves ? leaving : staying).push_back(p.get());
        }
        // Without a leaver, the cases that expect no end would pass without testing anything.
        ASSERT_FALSE(leaving.empty());
        // Taken now: out of the room a peer's own actor number reads 0.
        std::vector<int> gone;
        for (Peer* p : leaving) gone.push_back(p->Actor());
        for (Peer* p : leaving) MatchWorld::On(*p, [](MyGameManager& m) { m.Quit(); });
        world.Advance(1);
        // Goes through the stayers, not the first peer, since the host itself may be drawn into
        // the side that leaves.
        for (Peer* p : staying) {
            SCOPED_TRACE(p->name);
            MyGameManager& m = MatchWorld::M(*p);
            EXPECT_EQ(MatchWorld::Winners(*p), c.winners);
            std::vector<int> senders;
            for (const auto& e : MatchWorld::Events(*p, MyGameManager::GameOverMessageEventCode))
                senders.push_back(e.senderActor);
            // Sorted because the check is about who raised an end, not about the order of arrival;
            // a duplicate or a missing sender still fails it.
            std::sort(senders.begin(), senders.end());
            std::vector<int> everyStayer;
            if (!c.winners.empty())
                for (Peer* s : staying) everyStayer.push_back(s->Actor());
            std::sort(everyStayer.begin(), everyStayer.end());
            EXPECT_EQ(senders, everyStayer) << "every remaining peer raises the end";
            // The departed enemies are struck off the list wherever the match goes on.
            for (int actor : gone) {
                EXPECT_EQ(std::count(m._enemyList.begin(), m._enemyList.end(), actor), 0) << actor;
            }
            if (c.who == Leaving::BeforeTheStart) {
                EXPECT_FALSE(m.GameStarted);
            }
            if (!c.winners.empty()) {
                // Holds for either side: survivors are team 0 and enemies team 1, the same numbers
                // the event carries.
                EXPECT_EQ(m.Victory, m.CurrentTeam() == c.winners[0]);
            }
        }
        if (c.who == Leaving::BeforeTheStart) {
            // The match still starts for the three who stayed.
            ASSERT_TRUE(world.UntilRunning(10));
            // Three players draw one enemy where four would draw two, so the size shows that the
            // draw counted those present at the start.
            EXPECT_EQ(MatchWorld::M(*staying.front())._enemyList.size(), 1u);
        }
    }
}

}  // namespace
