// The real bat against the real survivors on three peers of a running match: the swing captures
// the survivor it touches once everywhere, standing or walking into it; the jail keeps a prisoner
// from being taken again; a capture cuts short a rescue at the cage key; and a rescue frees a
// prisoner who can be taken again at once.

#include <cmath>
#include <utility>

#include "tests/integration/ChaseWorld.h"

namespace {

using namespace chasetest;
using survivor::PickUpManager;
using survivor::PlayerManager;

int HitSounds(ChaseWorld& w, Peer& p) { return w.Part(p, "Bat").GetComponent<platform::AudioSource>()->PlayCount(); }

/// The enemy swings at `who` on open floor; returns once the capture is reported everywhere.
void CaptureOnOpenFloor(ChaseWorld& w, Peer& who) {
    w.Put(who, enemytest::kOpenFloor);
    w.EnemyBefore(who, 0);
    w.Swing();
    w.Advance(2.5);
}

void PressP(Peer& p) { p.engine->Input().Press(platform::KeyCode::P); }

TEST(BatAndSurvivor, ASwingCapturesTheSurvivorItTouchesOnceOnEveryPeerAndTheJailedOneNotAgain) {
    ChaseWorld w;
    Peer& ann = *w.others[0];
    Peer& bob = *w.others[1];
    w.Put(ann, enemytest::kOpenFloor);
    w.EnemyBefore(ann, 0);
    w.PressB();
    ASSERT_TRUE(w.Until([&] { return ChaseWorld::Falls(ann, ann) > 0; }, 2));
    // 2.5 s after her own device took the hit, and the report's way to the others.
    w.Advance(2.5 + 0.15);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(ChaseWorld::Falls(*p, ann), 1) << "one capture handled, whoever's bat saw the contact";
        EXPECT_EQ(ChaseWorld::Lines(*p), std::vector<std::string>{ChaseWorld::CaptureLine(ann)});
        EXPECT_EQ(MatchWorld::M(*p).PrisonerNo(), 1);
        EXPECT_TRUE(Inside(ChaseWorld::CageArea(*p), ChaseWorld::Survivor(*p, ann).Position()));
        EXPECT_EQ(HitSounds(w, *p), 1) << "the bat touched her on every peer";
        EXPECT_EQ(ChaseWorld::Falls(*p, bob), 0);
    }
    EXPECT_TRUE(ChaseWorld::Of<PlayerManager>(ann, ann).inPrison);

    // The enemy walks into the jail and swings at her again.
    w.Put(ann, {0, 0, 3});
    w.EnemyBefore(ann, 0);
    w.Swing();
    w.Advance(3);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(HitSounds(w, *p), 2) << "the second swing reached her too";
        EXPECT_EQ(ChaseWorld::Falls(*p, ann), 1);
        EXPECT_EQ(ChaseWorld::Lines(*p).size(), 1u);
        EXPECT_EQ(MatchWorld::M(*p).PrisonerNo(), 1);
        EXPECT_TRUE(Inside(ChaseWorld::CageArea(*p), ChaseWorld::Survivor(*p, ann).Position()));
    }
}

TEST(BatAndSurvivor, ASurvivorWalkingIntoTheSwingIsStoppedThereAndCapturedOnce) {
    ChaseWorld w;
    Peer& ann = *w.others[0];
    // Three units to the left of the bat's reach, walking right across it; the other peers see
    // her a little behind where her own device has her.
    w.Put(ann, enemytest::kOpenFloor + Vec3{-3, 0, 1.4f}, 90);
    ann.engine->Input().SetAxis("Horizontal", 1);
    w.PressB();
    ASSERT_TRUE(w.Until([&] { return ChaseWorld::Falls(ann, ann) > 0; }, 1.5));
    const float stoppedAt = ChaseWorld::Survivor(ann, ann).Position().x;
    w.Advance(0.5);
    EXPECT_NEAR(ChaseWorld::Survivor(ann, ann).Position().x, stoppedAt, 0.1f) << "she stops where the bat met her";
    ann.engine->Input().SetAxis("Horizontal", 0);
    w.Advance(2.5);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(ChaseWorld::Falls(*p, ann), 1);
        EXPECT_EQ(MatchWorld::M(*p).PrisonerNo(), 1);
        EXPECT_TRUE(Inside(ChaseWorld::CageArea(*p), ChaseWorld::Survivor(*p, ann).Position()));
    }
}

TEST(BatAndSurvivor, ACaptureAtTheCageKeyStopsTheRescueAndThePrisonersStay) {
    ChaseWorld w;
    Peer& ann = *w.others[0];
    Peer& bob = *w.others[1];
    CaptureOnOpenFloor(w, ann);
    ASSERT_TRUE(ChaseWorld::Of<PlayerManager>(ann, ann).inPrison);

    w.Put(bob, kAtCageKey, kTowardsCageKey);
    PressP(bob);
    w.Advance(0.3);
    auto& hands = ChaseWorld::Of<PickUpManager>(bob, bob);
    ASSERT_TRUE(hands._picking);
    w.EnemyBefore(bob, kTowardsCageKey);
    w.Swing();
    EXPECT_FALSE(hands._picking);
    EXPECT_FALSE(hands.progressbar->Object().ActiveSelf());
    w.Advance(3);  // past the end the rescue would have had
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_FALSE(ChaseWorld::Of<platform::Animator>(*p, bob).GetBool(PickUpManager::kInteract));
        EXPECT_TRUE(MatchWorld::Events(*p, MyGameManager::ReleaseMessageEventCode).empty());
        EXPECT_EQ(ChaseWorld::Lines(*p), (std::vector<std::string>{ChaseWorld::CaptureLine(ann), ChaseWorld::CaptureLine(bob)}));
        EXPECT_EQ(MatchWorld::M(*p).PrisonerNo(), 2);
        EXPECT_TRUE(Inside(ChaseWorld::CageArea(*p), ChaseWorld::Survivor(*p, ann).Position()));
    }
    EXPECT_TRUE(ChaseWorld::Of<PlayerManager>(ann, ann).inPrison);
}

TEST(BatAndSurvivor, TheCageKeyFreesThePrisonerOnItsOwnDeviceAndTheBatTakesItAgainAtOnce) {
    ChaseWorld w;
    Peer& ann = *w.others[0];
    Peer& bob = *w.others[1];
    CaptureOnOpenFloor(w, ann);
    ASSERT_TRUE(ChaseWorld::Of<PlayerManager>(ann, ann).inPrison);

    w.Put(bob, kAtCageKey, kTowardsCageKey);
    PressP(bob);
    // Where the other peers show her, frame by frame, until the rescue is done.
    std::vector<std::pair<Peer*, Vec3>> shown;
    const double pressed = w.Now();
    while (w.Now() < pressed + PickUpManager::kCageKeySeconds + 0.4) {
        w.Advance(1.0 / 60);
        for (auto& p : w.peers)
            if (p.get() != &ann) shown.emplace_back(p.get(), ChaseWorld::Survivor(*p, ann).Position());
    }
    const Vec3 freed = ChaseWorld::Survivor(ann, ann).Position();
    // No other peer moves her on its own: its copy stays in the cage until her device's spot arrives.
    for (const auto& [p, at] : shown) {
        const bool caged = Inside(ChaseWorld::CageArea(*p), at);
        const bool atFreed = std::abs(at.x - freed.x) < 1e-3f && std::abs(at.z - freed.z) < 1e-3f;
        if (!caged && !atFreed) {
            ADD_FAILURE() << p->name << " showed her at " << at;
            break;
        }
    }
    EXPECT_TRUE(ChaseWorld::InReleaseArea(ann, freed));
    EXPECT_FALSE(ChaseWorld::Of<PlayerManager>(ann, ann).inPrison);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(MatchWorld::Events(*p, MyGameManager::ReleaseMessageEventCode).size(), 1u);
        // Her own device chose the spot; every copy stands where it put her.
        const Vec3 seen = ChaseWorld::Survivor(*p, ann).Position();
        EXPECT_NEAR(seen.x, freed.x, 1e-3f);
        EXPECT_NEAR(seen.z, freed.z, 1e-3f);
        EXPECT_NEAR(ChaseWorld::Survivor(*p, bob).Position().x, kAtCageKey.x, 1e-3f) << "the rescuer stays";
    }

    w.EnemyBefore(ann, 0);
    w.Swing();
    w.Advance(2.5);
    for (auto& p : w.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(ChaseWorld::Falls(*p, ann), 2);
        EXPECT_EQ(ChaseWorld::Lines(*p), (std::vector<std::string>{ChaseWorld::CaptureLine(ann), "released all",
                                                                    ChaseWorld::CaptureLine(ann)}));
        // The release zeroes the count; its own line and the new capture count after it.
        EXPECT_EQ(MatchWorld::M(*p).PrisonerNo(), 2);
        EXPECT_TRUE(Inside(ChaseWorld::CageArea(*p), ChaseWorld::Survivor(*p, ann).Position()));
    }
    EXPECT_TRUE(ChaseWorld::Of<PlayerManager>(ann, ann).inPrison);
}

}  // namespace
