// A bat hit captures a survivor on every peer exactly once: it falls, vanishes, is put into the
// cage area, reappears and is reported; and a release moves each prisoner out on its own device.

#include "content/MapBuilder.h"
#include "match/MatchEvents.h"
#include "tests/survivor/SurvivorWorld.h"

namespace {

using namespace survivortest;
using survivor::PlayerHealth;
using survivor::PlayerManager;

constexpr std::uint8_t kBottom = MyGameManager::BottomMessageEventCode;

platform::Bounds CageArea(SurvivorWorld& w, int on) {
    return w.P(on).engine->Scenes().FindWithTag("CageSpawn").front()->GetComponent<platform::Collider>()->WorldBounds();
}

std::vector<platform::Bounds> ReleaseAreas(SurvivorWorld& w, int on) {
    std::vector<platform::Bounds> areas;
    for (const auto& a : w.P(on).engine->Scenes().FindWithTag("Respawn")) areas.push_back(a->GetComponent<platform::Collider>()->WorldBounds());
    return areas;
}

/// Every peer's copy of peer `owner`'s survivor takes the bat, as each peer's bat volume would.
void HitOnEveryPeer(SurvivorWorld& w, int owner) {
    for (int on = 0; on < static_cast<int>(w.peers.size()); ++on)
        w.On(on, [&] { w.Part<PlayerHealth>(on, owner).TakeDamage(); });
}

TEST(Capture, ThreePeersSeeingOneContactGiveOneCaptureLineAndOneCount) {
    SurvivorWorld w(3);
    w.Put(1, {-10, 0, -20});
    HitOnEveryPeer(w, 1);
    w.Advance(4);
    for (int on = 0; on < 3; ++on) {
        SCOPED_TRACE(w.P(on).name);
        EXPECT_EQ(w.Texts(on, kBottom), std::vector<std::string>{"<color=#FF0000>p2</color> has been captured"});
        EXPECT_EQ(MatchWorld::M(w.P(on)).PrisonerNo(), 1);
        EXPECT_TRUE(Inside(CageArea(w, on), w.Survivor(on, 1).Position()));
        EXPECT_EQ(w.Part<platform::Animator>(on, 1).TriggerCount(PlayerHealth::kDeath), 1);
        EXPECT_EQ(w.Part<platform::Animator>(on, 1).TriggerCount(PlayerHealth::kTimeout), 1);
    }
    EXPECT_TRUE(w.Part<PlayerManager>(1, 1).inPrison);
}

TEST(Capture, FallsVanishesIsCagedThenShowsAndIsReportedOnItsTimeline) {
    SurvivorWorld w(2);
    w.Put(1, {-10, 0, -20});
    const float speed = MatchWorld::M(w.P(1)).PlayerSpeed();
    w.On(0, [&] { w.Part<PlayerHealth>(0, 1).TakeDamage(); });  // seen on the other peer
    w.Advance(0.3);
    auto& controller = w.Part<platform::LocomotionController>(1, 1);
    for (int on : {0, 1}) EXPECT_TRUE(w.Part<platform::Animator>(on, 1).IsTriggerSet(PlayerHealth::kDeath));
    EXPECT_EQ(controller.WalkSpeed(), 0) << "stopped on the owner's device";
    EXPECT_EQ(controller.RunSpeed(), 0) << "it cannot run off either";
    EXPECT_EQ(w.Part<platform::LocomotionController>(0, 1).WalkSpeed(), speed) << "and there only";
    EXPECT_TRUE(w.Visible(0, 1));
    w.Advance(1);  // 1.3 s
    for (int on : {0, 1}) EXPECT_FALSE(w.Visible(on, 1));
    EXPECT_FALSE(Inside(CageArea(w, 1), w.Survivor(1, 1).Position()));
    w.Advance(0.9);  // 2.2 s
    for (int on : {0, 1}) {
        EXPECT_TRUE(Inside(CageArea(w, on), w.Survivor(on, 1).Position()));
        EXPECT_FALSE(w.Visible(on, 1)) << "still hidden in the cage";
        EXPECT_TRUE(w.Part<PlayerHealth>(on, 1).GotHit()) << "further hits are still ignored";
    }
    EXPECT_TRUE(w.Texts(0, kBottom).empty());
    w.Advance(0.5);  // 2.7 s
    for (int on : {0, 1}) {
        EXPECT_TRUE(w.Visible(on, 1));
        EXPECT_FALSE(w.Part<PlayerHealth>(on, 1).GotHit()) << "the guard lasts 2.5 s";
    }
    EXPECT_EQ(controller.WalkSpeed(), speed);
    EXPECT_EQ(controller.RunSpeed(), speed);
    EXPECT_TRUE(w.Part<PlayerManager>(1, 1).inPrison);
    EXPECT_FALSE(w.Part<PlayerManager>(0, 1).inPrison) << "only the owner's copy holds the flag";
    EXPECT_EQ(w.Texts(0, kBottom).size(), 1u);
}

// Sampled frame by frame on three peers, each step of the capture comes at its time counted from
// the moment that peer received the hit (its fall): vanish at 1 s, in the cage at 2 s, visible
// again and the guard over at 2.5 s. The owner reports the capture, so the feed line follows.
TEST(Capture, EveryPeerKeepsTheTimelineFromTheHitItReceived) {
    SurvivorWorld w(3);
    w.Put(1, {-10, 0, -20}, 120);
    struct Seen {
        double fell = -1, hidden = -1, caged = -1, shown = -1, guardOver = -1;
    };
    std::vector<Seen> seen(3);
    w.On(1, [&] { w.Part<PlayerHealth>(1, 1).TakeDamage(); });
    const double hit = w.runner.Now();
    while (w.runner.Now() < hit + 3.5) {
        w.Advance(1.0 / 60);
        const double now = w.runner.Now();
        for (int on = 0; on < 3; ++on) {
            Seen& s = seen[static_cast<std::size_t>(on)];
            if (s.fell < 0 && w.Part<platform::Animator>(on, 1).TriggerCount(PlayerHealth::kDeath) > 0) s.fell = now;
            if (s.fell < 0) continue;
            if (s.hidden < 0 && !w.Visible(on, 1)) s.hidden = now;
            if (s.caged < 0 && Inside(CageArea(w, on), w.Survivor(on, 1).Position())) s.caged = now;
            if (s.hidden >= 0 && s.shown < 0 && w.Visible(on, 1)) s.shown = now;
            if (s.guardOver < 0 && !w.Part<PlayerHealth>(on, 1).GotHit()) s.guardOver = now;
        }
    }
    constexpr double kFrame = 1.0 / 60;
    for (int on = 0; on < 3; ++on) {
        SCOPED_TRACE(w.P(on).name);
        const Seen& s = seen[static_cast<std::size_t>(on)];
        ASSERT_GE(s.fell, 0);
        EXPECT_NEAR(s.hidden - s.fell, 1.0, 1.5 * kFrame);
        EXPECT_NEAR(s.caged - s.fell, 2.0, 1.5 * kFrame) << "put there by the owner, seen at once";
        EXPECT_NEAR(s.shown - s.fell, 2.5, 1.5 * kFrame);
        EXPECT_NEAR(s.guardOver - s.fell, 2.5, 1.5 * kFrame) << "the guard after a hit";
        EXPECT_EQ(w.Texts(on, kBottom).size(), 1u);
        EXPECT_GT(Dot(w.Survivor(on, 1).Forward(), Facing(120) * Vec3::Forward()), 0.999f) << "moved, not turned";
    }
    EXPECT_LT(seen[1].fell - hit, kFrame) << "the owner's copy fell at once";
}

TEST(Capture, AJailedSurvivorOrALateHitReportIsNotCapturedAgain) {
    SurvivorWorld w(3);
    w.Put(1, {-10, 0, -20});
    w.On(1, [&] { w.Part<PlayerHealth>(1, 1).TakeDamage(); });
    w.Advance(2.7);  // past the guard on the owner; the others are just past it too
    ASSERT_EQ(MatchWorld::M(w.P(0)).PrisonerNo(), 1);
    // A report already on its way from a peer that saw the contact late.
    w.On(2, [&] { w.Survivor(2, 1).GetComponent<platform::NetworkView>()->CallRemote("RPC_GotHit", platform::RemoteTarget::All); });
    w.Advance(0.4);
    // Another peer's bat touches the prisoner in the jail.
    HitOnEveryPeer(w, 1);
    w.Advance(3);
    for (int on = 0; on < 3; ++on) {
        SCOPED_TRACE(w.P(on).name);
        EXPECT_EQ(MatchWorld::M(w.P(on)).PrisonerNo(), 1);
        EXPECT_EQ(w.Texts(on, kBottom).size(), 1u);
        EXPECT_EQ(w.Part<platform::Animator>(on, 1).TriggerCount(PlayerHealth::kDeath), 1);
    }
    // The guards of the late report are over; a hit on the prisoner now is not even sent, so no
    // copy counts it as a hit (an enemy bot would otherwise pass the prisoner over for 2.5 s).
    HitOnEveryPeer(w, 1);
    w.Advance(0.3);
    for (int on = 0; on < 3; ++on) EXPECT_FALSE(w.Part<PlayerHealth>(on, 1).GotHit()) << w.P(on).name;
}

// The hit is told to the peers in the room at the time, not kept for those who come later: a
// peer that joins after the capture sees the prisoner standing in the cage, not falling there.
TEST(Capture, APeerJoiningAfterItSeesThePrisonerStandingNotFalling) {
    SurvivorWorld w(2);
    w.Put(1, {-10, 0, -20});
    w.On(0, [&] { w.Part<PlayerHealth>(0, 1).TakeDamage(); });
    w.Advance(3);
    w.Join("late");
    w.Advance(1.5);
    EXPECT_EQ(w.Part<platform::Animator>(2, 1).TriggerCount(PlayerHealth::kDeath), 0);
    EXPECT_TRUE(w.Visible(2, 1));
    EXPECT_FALSE(w.Part<PlayerHealth>(2, 1).GotHit());
    EXPECT_TRUE(Inside(CageArea(w, 2), w.Survivor(2, 1).Position()));
}

TEST(Capture, OneThatEndsAfterTheMatchIsOverReportsNothing) {
    SurvivorWorld w(2);
    w.Put(1, {-10, 0, -20});
    w.On(1, [&] { w.Part<PlayerHealth>(1, 1).TakeDamage(); });
    w.Advance(1);
    MatchWorld::On(w.P(0), [](MyGameManager& m) { m.EndGame(match::kSurvivorSide); });  // an escape meanwhile
    w.Advance(3);
    EXPECT_TRUE(MatchWorld::M(w.P(1)).GameOver);
    for (int on : {0, 1}) {
        EXPECT_TRUE(w.Texts(on, kBottom).empty());
        EXPECT_EQ(MatchWorld::Winners(w.P(on)), std::vector<int>{match::kSurvivorSide});
    }
}

TEST(Release, MovesEachPrisonerOutOnItsOwnDeviceAndLeavesTheOthers) {
    SurvivorWorld w(3);
    w.Put(0, {-1, 0, 1}, 90);
    w.Put(1, {1, 0, 3}, 200);  // both in the cage
    w.Put(2, {-10, 0, -20});
    for (int prisoner : {0, 1}) w.Part<PlayerManager>(prisoner, prisoner).inPrison = true;
    // A copy that is not the owner's never moves its survivor, whatever its flag says.
    w.Part<PlayerManager>(0, 2).inPrison = true;
    MatchWorld::On(w.P(2), [](MyGameManager& m) { m.Release(); });
    w.Advance(0.5);

    const auto areas = ReleaseAreas(w, 0);
    auto inSomeArea = [&](Vec3 p) {
        for (const auto& b : areas)
            if (Inside(b, p)) return true;
        return false;
    };
    for (int on = 0; on < 3; ++on) {
        SCOPED_TRACE(w.P(on).name);
        for (int prisoner : {0, 1}) EXPECT_TRUE(inSomeArea(w.Survivor(on, prisoner).Position()));
        // Moved out, facing as before.
        EXPECT_GT(Dot(w.Survivor(on, 0).Forward(), Facing(90) * Vec3::Forward()), 0.999f);
        EXPECT_GT(Dot(w.Survivor(on, 1).Forward(), Facing(200) * Vec3::Forward()), 0.999f);
        EXPECT_NEAR(w.Survivor(on, 2).Position().x, -10, 1e-3f);
        EXPECT_NEAR(w.Survivor(on, 2).Position().z, -20, 1e-3f);
    }
    for (int prisoner : {0, 1}) EXPECT_FALSE(w.Part<PlayerManager>(prisoner, prisoner).inPrison);
    EXPECT_TRUE(w.Part<PlayerManager>(0, 2).inPrison) << "the copy that is not the owner's did nothing";
}

TEST(Release, DrawsFromEveryReleaseArea) {
    SurvivorWorld w(2);
    auto& prisoner = w.Part<PlayerManager>(1, 1);
    const auto areas = ReleaseAreas(w, 1);
    ASSERT_GE(areas.size(), 3u);
    std::vector<int> landed(areas.size());
    // 30 releases miss one of three areas with a chance of about 1 in 60 000.
    for (int release = 0; release < 30; ++release) {
        prisoner.inPrison = true;
        w.On(1, [&] { prisoner.SetPos(); });
        for (std::size_t a = 0; a < areas.size(); ++a)
            if (Inside(areas[a], w.Survivor(1, 1).Position())) ++landed[a];
    }
    for (std::size_t a = 0; a < areas.size(); ++a) EXPECT_GT(landed[a], 0) << "area " << a;
}

TEST(Release, WithoutAReleaseAreaSaysSoAndKeepsThePrisoner) {
    SurvivorWorld w(2);
    w.Put(1, {1, 0, 3});
    auto& prisoner = w.Part<PlayerManager>(1, 1);
    prisoner.inPrison = true;
    prisoner.respawnPositions.clear();
    w.errors.Expect("no release area");
    MatchWorld::On(w.P(0), [](MyGameManager& m) { m.Release(); });
    w.Advance(0.5);
    EXPECT_EQ(w.errors.Count("no release area"), 1u);
    EXPECT_TRUE(prisoner.inPrison);
    EXPECT_NEAR(w.Survivor(1, 1).Position().x, 1, 1e-3f);
}

TEST(Capture, AReleasedSurvivorCanBeCapturedAgainAtOnce) {
    SurvivorWorld w(2);
    w.Put(1, {-10, 0, -20});
    w.On(0, [&] { w.Part<PlayerHealth>(0, 1).TakeDamage(); });
    w.Advance(3);
    MatchWorld::On(w.P(0), [](MyGameManager& m) { m.Release(); });
    w.Advance(0.3);
    ASSERT_FALSE(w.Part<PlayerManager>(1, 1).inPrison);
    w.On(0, [&] { w.Part<PlayerHealth>(0, 1).TakeDamage(); });
    w.Advance(3);
    EXPECT_EQ(w.Texts(0, kBottom).size(), 2u);
    EXPECT_TRUE(Inside(CageArea(w, 0), w.Survivor(0, 1).Position()));
}

}  // namespace
