// The match clock on several peers, and the guard that leaves a room whose start time is far
// from the server's clock.

#include "tests/match/MatchFixture.h"

namespace {

using namespace matchtest;

std::string TimerText(Peer& peer) { return MatchWorld::M(peer).startTimer->Text(); }

TEST(MatchClock, TheCountdownLastsThreeSecondsOnTheTimerAndTheFadeBeginsOneSecondAfterTheSwap) {
    MatchWorld world(QuickMatch());
    world.Room(2);
    Peer& guest = *world.peers.back();
    MyGameManager& m = MatchWorld::M(guest);
    ASSERT_TRUE(world.Until([&] { return m.CountdownRunning; }, 10));  // the StartGame event arrived
    const double counting = world.runner.Now();
    struct During {
        double after;  ///< seconds since the event arrived
        const char* shown;
    } countdown[] = {{0.5, "00:03"}, {1.5, "00:02"}, {2.5, "00:01"}, {2.95, "00:01"}};
    for (const auto& c : countdown) {
        SCOPED_TRACE(c.after);
        world.Advance(counting + c.after - world.runner.Now());
        EXPECT_FALSE(m.isGameRunning);
        EXPECT_EQ(TimerText(guest), c.shown);
        EXPECT_EQ(m.CurrentTeam(), -1) << "a side only once the countdown is over";
    }
    ASSERT_TRUE(world.Until([&] { return m.isGameRunning; }, 0.1)) << "three seconds and a frame or two";

    // The characters change behind the fade image, which clears over the second after next.
    const double swapped = world.runner.Now();
    struct Fade {
        double after;  ///< seconds since the swap
        float least, most;
    } fade[] = {{0.05, 1, 1}, {0.95, 1, 1}, {1.5, 0.4f, 0.6f}, {2.1, 0, 0}};
    for (const auto& f : fade) {
        SCOPED_TRACE(f.after);
        world.Advance(swapped + f.after - world.runner.Now());
        EXPECT_GE(m.FadeImage->Tint().a, f.least);
        EXPECT_LE(m.FadeImage->Tint().a, f.most);
    }
}

TEST(MatchClock, ShowsOneSecondMoreThanIsLeftAndEndsAsAnEnemyWin) {
    MatchWorld world(QuickMatch(500));
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning(10));
    Peer& guest = *world.peers.back();
    MyGameManager& m = MatchWorld::M(guest);
    // The change of character happens behind the fade image, and the match's music starts once.
    for (auto& p : world.peers) {
        EXPECT_EQ(MatchWorld::M(*p).FadeImage->Tint().a, 1.0f);
        EXPECT_EQ(MatchWorld::M(*p)._AudioSource->PlayCount(), 1);
    }
    ASSERT_TRUE(world.Until([&] { return m.GameTime <= 499.31f; }, 2));
    EXPECT_GT(m.GameTime, 499.28f);
    EXPECT_EQ(TimerText(guest), "08:20");
    // Written over within the second, the timer shows the clock again by the next frame.
    m.startTimer->SetText("");
    world.Advance(0.1);
    ASSERT_GT(m.GameTime, 499.0f);
    EXPECT_EQ(TimerText(guest), "08:20");

    // Skip the long middle of the match on every peer; the end is what counts.
    for (auto& p : world.peers) MatchWorld::M(*p).GameTime = 1;
    ASSERT_TRUE(world.Until([&] { return m.GameTime <= 0.41f; }, 1));
    EXPECT_EQ(TimerText(guest), "00:01");
    EXPECT_TRUE(MatchWorld::Winners(guest).empty());

    ASSERT_TRUE(world.Until([&] { return MatchWorld::Winners(guest).size() == 2; }, 2));
    world.Advance(0.3);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        MyGameManager& pm = MatchWorld::M(*p);
        EXPECT_EQ(MatchWorld::Winners(*p), (std::vector<int>{1, 1})) << "each peer's clock runs out on its own";
        EXPECT_EQ(pm.GameTime, 0.0f);
        EXPECT_FALSE(pm.isGameRunning);
        EXPECT_EQ(pm.CurrentPhase(), MyGameManager::Phase::Over);
        EXPECT_TRUE(pm.GOCanvas->ActiveSelf());
        EXPECT_EQ(pm.Victory, pm.CurrentTeam() == 1);
        EXPECT_EQ(pm.FadeImage->Tint().a, 0.0f) << "faded out from one second after the swap";
    }
}

TEST(MatchClock, TheClockRunsTheScenesSecondsAtTheFramesPaceThenEndsAsAnEnemyWin) {
    MatchWorld world(QuickMatch(10));
    world.Room(2);
    Peer& guest = *world.peers.back();
    MyGameManager& m = MatchWorld::M(guest);
    ASSERT_TRUE(world.Until([&] { return m.isGameRunning; }, 10));
    const double began = world.runner.Now();
    struct During {
        double after;  ///< seconds since the clock began on this peer
        const char* shown;
    } readings[] = {{0.5, "00:10"}, {4.5, "00:06"}, {9.5, "00:01"}, {9.9, "00:01"}};
    for (const auto& r : readings) {
        SCOPED_TRACE(r.after);
        world.Advance(began + r.after - world.runner.Now());
        EXPECT_TRUE(m.isGameRunning);
        EXPECT_NEAR(m.GameTime, 10 - r.after, 0.05);
        EXPECT_EQ(TimerText(guest), r.shown);
        EXPECT_TRUE(MatchWorld::Winners(guest).empty());
    }
    ASSERT_TRUE(world.Until([&] { return !m.isGameRunning; }, 0.15)) << "ten seconds and a frame or two";
    EXPECT_EQ(m.CurrentPhase(), MyGameManager::Phase::TimeUp) << "raised, not yet back";
    ASSERT_TRUE(world.Until([&] { return m.GameOver; }, 0.5));
    EXPECT_EQ(MatchWorld::Winners(guest).front(), 1);
}

TEST(MatchClock, AStartTimeMoreThan999SecondsAwayMakesEveryPeerLeave) {
    struct Case {
        double offset;  ///< of the start time from the server's clock when it is set
        bool leaves;
        bool closed;  ///< by the guard, or by the start a start time in the past brings
    } cases[] = {{999.9, false, false}, {-998.5, false, true}, {1000.2, true, true}, {-1000.2, true, true}, {1e12, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("start time " + std::to_string(c.offset) + " s away");
        net::LoopbackConfig net;
        net.serverClockOffset = 5000;  // a start time in the past is still a known one
        MatchWorld world({}, 1, net);
        Peer& host = world.Host();
        Peer& guest = world.Join("guest");
        // A peer in the room without the match scene sees what the master client does to it.
        Peer& watcher = world.Join("watcher", false);
        world.Advance(0.2);
        host.Net().Room().SetProperties(
            {{MyGameManager::TimeToStartProp, NetworkValue::Float64(host.Net().ServerTime() + c.offset)}});
        world.Advance(1);
        for (Peer* p : {&host, &guest}) {
            SCOPED_TRACE(p->name);
            EXPECT_EQ(p->Net().InRoom(), !c.leaves);
            EXPECT_TRUE(p->Net().IsConnected());
            EXPECT_EQ(p->listener->CountOf("left"), c.leaves ? 1u : 0u);
            EXPECT_EQ(p->engine->Scenes().ActiveSceneIndex(), c.leaves ? content::kStartScene : content::kMatchScene);
        }
        ASSERT_TRUE(watcher.Net().InRoom());
        EXPECT_EQ(watcher.Net().Room().IsOpen(), !c.closed);
        EXPECT_EQ(watcher.Net().Room().IsVisible(), !c.closed);
    }
}

TEST(MatchClock, TheStaleRoomGuardFiresAsTheDistancePassesAThousandSeconds) {
    // The distance grows with the server's clock: 999.7 s behind passes, and within the second
    // it is past 1000 s and the peers leave.
    net::LoopbackConfig net;
    net.serverClockOffset = 5000;  // a start time in the past is still a known one
    MatchWorld world({}, 1, net);
    Peer& host = world.Host();
    Peer& guest = world.Join("guest");
    world.Advance(0.2);
    host.Net().Room().SetProperties({{MyGameManager::TimeToStartProp, NetworkValue::Float64(host.Net().ServerTime() - 999.7)}});
    world.Advance(0.15);
    for (Peer* p : {&host, &guest}) EXPECT_TRUE(p->Net().InRoom()) << p->name;
    world.Advance(0.45);  // some 1000.3 s now
    for (Peer* p : {&host, &guest}) EXPECT_FALSE(p->Net().InRoom()) << p->name;
}

TEST(MatchClock, TheStaleRoomGuardStillWatchesAfterTheGameOver) {
    MatchWorld world;
    Peer& host = world.Host();
    Peer& guest = world.Join("guest");
    MatchWorld::On(host, [](MyGameManager& m) { m.EndGame(1); });
    world.Advance(0.3);
    ASSERT_TRUE(MatchWorld::M(guest).GameOver);
    host.Net().Room().SetProperties({{MyGameManager::TimeToStartProp, NetworkValue::Float64(host.Net().ServerTime() + 5000)}});
    world.Advance(1);
    for (Peer* p : {&host, &guest}) {
        SCOPED_TRACE(p->name);
        EXPECT_FALSE(p->Net().InRoom());
        EXPECT_EQ(p->engine->Scenes().ActiveSceneIndex(), content::kStartScene);
    }
}

TEST(MatchClock, APeerThatIsNotTheMasterClientLeavesAStaleRoomWithoutClosingIt) {
    MatchWorld world;
    Peer& host = world.Host();
    Peer& guest = world.Join("guest");
    world.Advance(0.2);
    MatchWorld::M(guest).timeToStart = guest.Net().ServerTime() + 5000;  // only the guest's copy is stale
    world.Advance(1);
    EXPECT_FALSE(guest.Net().InRoom());
    ASSERT_TRUE(host.Net().InRoom());
    EXPECT_TRUE(host.Net().Room().IsOpen());
    EXPECT_TRUE(host.Net().Room().IsVisible());
}

}  // namespace
