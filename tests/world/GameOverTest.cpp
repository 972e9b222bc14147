/*
 * Ends a running two-peer match through the host, then checks that each peer's screen shows one of
 * its two panels, chosen by that peer's own Victory flag. Flipping the host's flag afterwards
 * shows that the choice is not made again.
 */
#include "tests/match/MatchFixture.h"
#include "world/GameOver.h"

namespace {

using matchtest::MatchWorld;
using nettest::Peer;

TEST(GameOver, TheScreenShowsVictoryOrDefeatAsTheFirstGameOverDecidedIt) {
    MatchWorld world(matchtest::QuickMatch());
    world.Room(2);
    ASSERT_TRUE(world.UntilRunning());
    Peer& host = *world.peers[0];
    Peer& guest = *world.peers[1];
    // The host's own side is named the winner, so the host sees victory, and the guest does too
    // only if it is on that side.
    const int winner = MatchWorld::M(host).currentTeam;
    ASSERT_TRUE(winner == 0 || winner == 1);

    MatchWorld::On(host, [&](auto& m) { m.EndGame(winner); });
    world.Advance(0.5);
    for (Peer* p : {&host, &guest}) {
        SCOPED_TRACE(p->name);
        auto& m = MatchWorld::M(*p);
        ASSERT_TRUE(m.GOCanvas->ActiveInHierarchy());
        auto& screen = *m.GOCanvas->GetComponent<world::GameOver>();
        EXPECT_EQ(m.Victory, m.currentTeam == winner);
        EXPECT_EQ(screen.victory->ActiveSelf(), m.Victory);
        EXPECT_EQ(screen.Defeat->ActiveSelf(), !m.Victory) << "exactly one of the two";
    }

    // The choice is made when the screen is first shown; the flag changing later leaves it.
    auto& m = MatchWorld::M(host);
    const bool hostWon = m.Victory;
    m.Victory = !hostWon;
    world.Advance(0.5);
    auto& screen = *m.GOCanvas->GetComponent<world::GameOver>();
    EXPECT_EQ(screen.victory->ActiveSelf(), hostWon);
    EXPECT_EQ(screen.Defeat->ActiveSelf(), !hostWon);
}

}  // namespace
