// The enemy bot on the default map, simulated by the master client: its patrol, its two ways of
// spotting a survivor, the chase, the halt, the swing and its cool-down, the capture by its bat,
// the stun, the hand-over to a new master client and its end with the match.

#include <algorithm>
#include <cmath>
#include <set>

#include "bots/AiBatManager.h"
#include "bots/ThirdPersonCharacter.h"
#include "content/EnemyBotTemplate.h"
#include "match/MatchEvents.h"
#include "platform/Animator.h"
#include "tests/bots/EnemyBotWorld.h"

namespace {

using namespace bottest;
using matchtest::MatchWorld;
using match::MyGameManager;
using platform::Animator;
using survivor::PlayerHealth;

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
int Swings(EnemyBotWorld& w, int on) { return w.Bot(on).GetComponent<Animator>()->TriggerCount(AICharacterControl::AttackId); }
int Hurts(EnemyBotWorld& w, int on) { return w.Bot(on).GetComponent<Animator>()->TriggerCount(AICharacterControl::HurtId); }

/// A stone on peer `on`, 3 units to the right of its copy of the bot at chest height, flying at it.
void Throw(EnemyBotWorld& w, int on) {
    platform::CurrentEngineScope current(*w.P(on).engine);
    SceneObject& bot = w.Bot(on);
    auto stone = w.P(on).engine->Scenes().CreateObject("TestStone");
    stone->SetTag("Stone");
    stone->SetPosition(bot.Position() + Vec3{0, 1.2f, 0} + bot.Right() * 3);
    auto& body = stone->AddComponent<platform::RigidBody>();
    body.SetUseGravity(false);
    auto& ball = stone->AddComponent<platform::SphereCollider>();
    ball.SetRadius(0.1f);
    ball.SetTrigger(true);
    body.SetVelocity(bot.Right() * -15);
}

TEST(EnemyBot, WalksItsShuffledWayPointsInOrderOnTheMasterClientOnly) {
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody");
    const auto& map = content::DefaultMap()->wayPoints;
    std::vector<Vec3> route;
    w.On(0, [&] {
        for (const auto& p : w.Control(0).points()) route.push_back(p->Position());
    });
    ASSERT_EQ(route.size(), map.size());
    EXPECT_TRUE(std::is_permutation(route.begin(), route.end(), map.begin(), map.end()));
    EXPECT_FALSE(std::equal(route.begin(), route.end(), map.begin())) << "shuffled";

    std::vector<Vec3> reached;  // way points the master's copy stood at, in order
    for (int step = 0; step < 900 && reached.size() < 3; ++step) {
        w.Advance(0.1);
        const Vec3 at = w.Bot(0).Position();
        for (const Vec3& p : route)
            if (Flat(at, p) < 0.8f && (reached.empty() || !(reached.back() == p))) reached.push_back(p);
        if (step % 10 == 0) {
            EXPECT_FALSE(w.Agent(1).IsActiveAndEnabled()) << "the other copy never walks";
            EXPECT_LT(Flat(w.Bot(1).Position(), at), 1.5f) << "the other copy is shown where the master has it";
        }
    }
    ASSERT_EQ(reached.size(), 3u);
    for (std::size_t i = 0; i < reached.size(); ++i) EXPECT_EQ(reached[i], route[i]) << i;
}

struct SightCase {
    const char* name;
    Vec3 bot;
    float yaw;
    Vec3 survivor;
    bool standIn;    ///< a stand-in off the map, where a real survivor has no floor
    bool gotHit;     ///< the survivor was hit within the last 2.5 s
    bool chased;
};

TEST(EnemyBot, SpotsANearSurvivorBehindItOrAFarOneInItsViewCone) {
    const SightCase cases[] = {
        {"9 units behind: the near check", {6, 0, -4}, 0, {6, 0, -13}, false, false, true},
        {"9 units behind, just hit: skipped", {6, 0, -4}, 0, {6, 0, -13}, false, true, false},
        {"12 units behind: neither", {6, 0, -4}, 0, {6, 0, -16}, false, false, false},
        // Its body's near side 10.3 units off: past the near check's 10 units.
        {"10.8 units behind: neither", {6, 0, -4}, 0, {6, 0, -14.8f}, false, false, false},
        {"80 units ahead in the cone", {0, 0, 200}, 90, {80, 0, 200}, true, false, true},
        {"95 units ahead in the cone: past the ray", {0, 0, 200}, 90, {95, 0, 200}, true, false, false},
        // A cone of 200 degrees reaches 100 degrees to each side of forward (+x here).
        {"95 degrees off forward, 30 units: in the cone", {0, 0, 200}, 90, {-2.6147f, 0, 229.886f}, true, false, true},
        {"105 degrees off forward, 30 units: outside it", {0, 0, 200}, 90, {-7.7646f, 0, 228.978f}, true, false, false},
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyBotWorld w(2, c.bot, c.yaw, "Player", false);
        w.errors.Expect("off the navigation mesh");  // the bot placed off the map stands
        w.errors.Expect("cannot send");
        platform::Handle<SceneObject> target;
        if (c.standIn) {
            target = platform::Handle<SceneObject>(&w.StandIn(0, c.survivor));
        } else {
            w.Put(1, c.survivor);
            target = platform::Handle<SceneObject>(&w.Survivor(0, 1));
            if (c.gotHit) {
                for (int on = 0; on < 2; ++on) w.Part<survivor::PlayerManager>(on, 1).inPrison = true;  // no capture, just the hit
                w.On(1, [&] { w.Survivor(1, 1).GetComponent<platform::NetworkView>()->CallRemote("RPC_GotHit", platform::RemoteTarget::All); });
            }
        }
        w.On(0, [&] { w.Control(0).GetPlayerTargets(); });
        w.Advance(0.55);
        EXPECT_EQ(w.Control(0).CurTarget == target, c.chased);
        if (!c.chased) {
            EXPECT_FALSE(w.Control(0).CurTarget) << "nothing else was taken for a target either";
        }
    }
}

TEST(EnemyBot, OfCandidatesInViewItChasesTheNearestAndOnATieTheOneEarlierInItsList) {
    // Off the map, so that only the stand-ins are within its sight: two at exactly 20 units,
    // one at 40, all in the cone with a clear ray.
    EnemyBotWorld w(2, {0, 0, 200}, 90, "Player", false);
    w.errors.Expect("off the navigation mesh");
    w.errors.Expect("cannot send");
    platform::Handle<SceneObject> left(&w.StandIn(0, {16, 0, 212}));
    platform::Handle<SceneObject> right(&w.StandIn(0, {16, 0, 188}));
    w.StandIn(0, {40, 0, 200});
    w.On(0, [&] { w.Control(0).GetPlayerTargets(); });
    const auto& list = w.Control(0).triggerList;
    const auto first = std::find(list.begin(), list.end(), left) < std::find(list.begin(), list.end(), right) ? left : right;
    w.Advance(0.55);
    EXPECT_TRUE(w.Control(0).CurTarget == first);
}

TEST(EnemyBot, WhenTheNearestCandidateIsOutOfViewEachOneInViewIsTestedInListOrderAndTheLastSeenIsChased) {
    // The nearest stands straight behind, too far for the near check; the two others are in the
    // cone with a clear ray, each tested in turn, so the one later in the list is the one chased.
    EnemyBotWorld w(2, {0, 0, 200}, 90, "Player", false);
    w.errors.Expect("off the navigation mesh");
    w.errors.Expect("cannot send");
    w.StandIn(0, {-15, 0, 200});
    platform::Handle<SceneObject> a(&w.StandIn(0, {30, 0, 195}));
    platform::Handle<SceneObject> b(&w.StandIn(0, {40, 0, 207}));
    w.On(0, [&] { w.Control(0).GetPlayerTargets(); });
    const auto& list = w.Control(0).triggerList;
    const auto later = std::find(list.begin(), list.end(), a) > std::find(list.begin(), list.end(), b) ? a : b;
    w.Advance(0.55);
    EXPECT_TRUE(w.Control(0).CurTarget == later);
}

/// A room of three whose bot stands at {6, 0, -8} facing +z and cannot walk (speed 0), so that
/// a chase never reaches its survivor: the first survivor 4 units in front.
struct StandingHunter : EnemyBotWorld {
    StandingHunter() : EnemyBotWorld(3, {6, 0, -8}, 0, "Player", false) {
        On(0, [&] { Agent(0).speed = 0; });
        Put(1, {6, 0, -4});
    }
    double Now() { return P(0).engine->Clock().Time(); }
};

TEST(EnemyBot, AChaseIsNotTakenOverByTheNearCheckForAnotherSurvivor) {
    StandingHunter w;
    ASSERT_TRUE(w.Until([&] { return w.Control(0).Follows; }, 1));
    ASSERT_TRUE(w.Control(0).CurTarget == platform::Handle<SceneObject>(&w.Survivor(0, 1)));
    w.Put(2, {6, 0, -14});  // 6 units behind the bot: the near check would pick it
    w.Advance(4);
    EXPECT_TRUE(w.Control(0).Follows);
    EXPECT_TRUE(w.Control(0).CurTarget == platform::Handle<SceneObject>(&w.Survivor(0, 1)));
}

TEST(EnemyBot, TheFirstChaseKeepsItsTargetTwoSecondsThenReAimsAndEndsOnceAfterWaitForDuration) {
    StandingHunter w;
    ASSERT_TRUE(w.Until([&] { return w.Control(0).Follows; }, 1));
    const double chased = w.Now();
    w.Put(2, {6.8f, 0, -6.2f});  // nearer than the first and in view
    const platform::Handle<SceneObject> second(&w.Survivor(0, 2));
    const double locked = 2;  // seconds the first chase keeps its target
    const double tick = 0.5;  // seconds between two senses
    const double ends = locked + w.Control(0).WaitForDuration;
    double switched = -1, firstEnd = -1, lastEnd = -1;
    bool relockedLater = false;
    w.Until([&] {
        const double t = w.Now() - chased;
        const AICharacterControl& bot = w.Control(0);
        if (switched < 0 && bot.CurTarget == second) switched = t;
        if (!bot.Follows) {
            if (firstEnd < 0) firstEnd = t;
            lastEnd = t;
        }
        if (t > locked + 0.05 && !bot.canSwitchTarget) relockedLater = true;
        return false;
    }, ends + 12);
    EXPECT_GE(switched, locked) << "no other target while the first chase is locked";
    EXPECT_LE(switched, locked + tick + 0.05) << "the first sense after the lock re-aims";
    EXPECT_GE(firstEnd, ends - 0.02) << "the first chase ends by its timer";
    EXPECT_LE(firstEnd, ends + 0.05);
    EXPECT_LE(lastEnd, ends + tick + 0.05) << "the next sense chases again, and for good";
    EXPECT_FALSE(relockedLater) << "the follow timer runs once in the bot's life";
}

TEST(EnemyBot, ACaptureAnywhereEndsTheChaseUntilItsNextSense) {
    StandingHunter w;
    ASSERT_TRUE(w.Until([&] { return w.Control(0).Follows; }, 1));
    w.On(0, [&] { MatchWorld::M(w.P(0)).AddPrisoner("someone"); });
    EXPECT_TRUE(w.Until([&] { return !w.Control(0).Follows; }, 0.5)) << "before the next sense, 0.5 s on, chases again";
}

TEST(EnemyBot, HaltsWithinReachWaitsOutGotHitThenSwingsOnceEveryCoolDown) {
    EnemyBotWorld w(2, {6, 0, -14}, 0, "Player", false);
    w.Put(1, {6, 0, -11});
    // A hit that is not a capture: the survivor stays, its GotHit set for 2.5 s on every copy.
    for (int on = 0; on < 2; ++on) w.Part<survivor::PlayerManager>(on, 1).inPrison = true;
    w.On(1, [&] { w.Survivor(1, 1).GetComponent<platform::NetworkView>()->CallRemote("RPC_GotHit", platform::RemoteTarget::All); });
    auto& health = w.Part<PlayerHealth>(0, 1);
    ASSERT_TRUE(w.Until([&] { return health.GotHit(); }, 1)) << "the hit reached the master client";
    const double hitAt = w.P(0).engine->Clock().Time();
    double cleared = -1;

    std::vector<double> swings;
    float closest = 100;
    double halted = -1;
    for (int step = 0; step < 480; ++step) {  // 8 s
        const int before = Swings(w, 0);
        w.Advance(1.0 / 60);
        const double now = w.P(0).engine->Clock().Time();
        const float d = Flat(w.Bot(0).Position(), w.Survivor(0, 1).Position());
        closest = std::min(closest, d);
        if (d <= 1.0f && halted < 0) halted = now;
        if (!health.GotHit() && cleared < 0) cleared = now;
        if (Swings(w, 0) > before) {
            swings.push_back(now);
            EXPECT_FALSE(health.GotHit()) << "no swing at a survivor just hit";
        }
    }
    ASSERT_GT(halted, 0) << "it reached the survivor";
    EXPECT_LT(halted - hitAt, PlayerHealth::kHitGuardSeconds) << "it stood beside the survivor while GotHit held";
    EXPECT_GT(closest, 0.6f) << "it halts within one unit instead of walking into the survivor";
    ASSERT_GE(swings.size(), 2u);
    ASSERT_GT(cleared, 0);
    EXPECT_GE(swings[0], cleared);
    EXPECT_LT(swings[0] - cleared, 0.05) << "it swings as soon as GotHit clears";
    EXPECT_NEAR(swings[1] - swings[0], 3.0, 0.1) << "the cool-down: 3 s from one ordered swing to the next";
    EXPECT_EQ(Swings(w, 1), static_cast<int>(swings.size())) << "every swing is played on the other peer";
}

TEST(EnemyBot, BesideASurvivorJustHitItStandsAndTakesNoWayPointWhileItWaits) {
    // With its patrol: a chase that halts in reach is still a chase, and the patrol does not
    // send the bot off to a way point while it waits for GotHit to clear.
    EnemyBotWorld w(2, {6, 0, -14}, 0);
    w.Put(1, {6, 0, -10});
    w.On(0, [&] { w.Control(0).GetPlayerTargets(); });
    ASSERT_TRUE(w.Until([&] { return w.Control(0).Follows; }, 1));
    // Hit on the way (not a capture: the survivor stays), long before the bot is there.
    for (int on = 0; on < 2; ++on) w.Part<survivor::PlayerManager>(on, 1).inPrison = true;
    w.On(1, [&] { w.Survivor(1, 1).GetComponent<platform::NetworkView>()->CallRemote("RPC_GotHit", platform::RemoteTarget::All); });
    auto& health = w.Part<PlayerHealth>(0, 1);
    ASSERT_TRUE(w.Until([&] { return health.GotHit(); }, 1));
    ASSERT_TRUE(w.Until([&] { return Flat(w.Bot(0).Position(), w.Survivor(0, 1).Position()) <= 1.0f; }, 2.5));
    ASSERT_TRUE(health.GotHit());
    float strayed = 0;  // how far its destination got from where it stands and from the survivor beside it
    w.Until([&] {
        const Vec3 to = w.Agent(0).Destination();
        strayed = std::max(strayed, std::min(Flat(to, w.Bot(0).Position()), Flat(to, w.Survivor(0, 1).Position())));
        return !health.GotHit();
    }, 3);
    EXPECT_LT(strayed, 0.5f);
    EXPECT_EQ(Swings(w, 0), 0);
}

TEST(EnemyBot, ASwingTurnsItToFaceItsTargetAndEndsTheChase) {
    // A survivor at its right side, within reach: the near check finds it, and the swing turns
    // the bot towards it.
    EnemyBotWorld w(2, {6, 0, -8}, 0, "Player", false);
    w.Put(1, {6.8f, 0, -8});
    float offTarget = -1;
    bool followedAtSwing = true;
    ASSERT_TRUE(w.Until([&] {
        if (Swings(w, 0) == 0) return false;
        const Vec3 to = w.Survivor(0, 1).Position() - w.Bot(0).Position();
        const Vec3 forward = w.Bot(0).Forward();
        offTarget = std::acos(std::clamp(platform::Dot(forward, to.Normalized()), -1.0f, 1.0f)) * 57.2958f;
        followedAtSwing = w.Control(0).Follows;
        return true;
    }, 2));
    EXPECT_LT(offTarget, 3.0f);
    EXPECT_FALSE(followedAtSwing);
}

TEST(EnemyBot, ASwingTurnsItFullyTowardsItsTargetPitchIncluded) {
    // A target standing higher than the bot, as on a step: the turn leans the bot towards it.
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody", false);
    platform::Handle<SceneObject> above(&w.StandIn(0, {-8.4f, 0.8f, -5.4f}));
    w.On(0, [&] {
        w.Control(0).CurTarget = above;
        w.Bot(0).GetComponent<platform::NetworkView>()->CallRemote("RPC_Bat", platform::RemoteTarget::All);
    });
    w.Advance(0.05);
    const Vec3 towards = (above->Position() - w.Bot(0).Position()).Normalized();
    EXPECT_GT(platform::Dot(w.Bot(0).Forward(), towards), 0.999f) << w.Bot(0).Forward() << " for " << towards;
}

TEST(EnemyBot, ASwingThatTouchesNothingIsDisarmedAtItsEndAndTheBotWalksOn) {
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody");
    w.Advance(1);
    const Vec3 walkingTo = w.Agent(0).Destination();
    w.On(0, [&] { w.Bot(0).GetComponent<platform::NetworkView>()->CallRemote("RPC_Bat", platform::RemoteTarget::All); });
    w.Advance(0.1);
    ASSERT_TRUE(w.Agent(0).IsStopped());
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(w.P(on).name);
        // Every copy's bat is armed, so that each peer judges its own contacts, and each plays the swing.
        EXPECT_TRUE(w.Control(on)._isAttacking);
        EXPECT_EQ(w.Control(on).SwingAudioSrc->PlayCount(), 1);
    }
    w.Advance(content::kBotSwingLength + 0.2);
    for (int on = 0; on < 2; ++on) EXPECT_FALSE(w.Control(on)._isAttacking) << w.P(on).name;
    EXPECT_FALSE(w.Agent(0).IsStopped()) << "the swing's end lets the agent walk again";
    // The swing's end halts it where it stands, so the patrol takes the way point after the one
    // it was walking to instead of going on to that one.
    const auto& route = w.Control(0).points();
    std::size_t was = route.size();
    for (std::size_t i = 0; i < route.size(); ++i)
        if (Flat(route[i]->Position(), walkingTo) < 0.01f) was = i;
    ASSERT_LT(was, route.size()) << "it was walking to a way point";
    EXPECT_LT(Flat(w.Agent(0).Destination(), route[(was + 1) % route.size()]->Position()), 0.01f);
    // A survivor stepping in front of it afterwards is not hit by the swing that ended.
    const Vec3 ahead = w.Bot(0).Position() + w.Bot(0).Forward() * 1.0f;
    w.Put(1, ahead);
    w.Advance(1);
    for (int on = 0; on < 2; ++on) EXPECT_EQ(MatchWorld::M(w.P(on)).PrisonerNo(), 0) << w.P(on).name;
    const Vec3 from = w.Bot(0).Position();
    w.Advance(2);
    EXPECT_GT(Flat(w.Bot(0).Position(), from), 2.0f) << "it walks on";
}

TEST(EnemyBot, ItsBatCapturesASurvivorStandingInASpawnVolume) {
    // The survivors' spawn volume is a non-solid trigger under both; it must not use the swing up.
    EnemyBotWorld w(2, {-25, 0, -23}, 90);
    w.Put(1, {-21, 0, -23});
    ASSERT_TRUE(w.Until([&] { return MatchWorld::M(w.P(0)).PrisonerNo() == 1; }, 8));
    w.Advance(0.3);
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(w.P(on).name);
        EXPECT_EQ(w.Texts(on, MyGameManager::BottomMessageEventCode),
                  std::vector<std::string>{"<color=#FF0000>p2</color> has been captured"});
    }
    EXPECT_TRUE(w.Part<survivor::PlayerManager>(1, 1).inPrison);
}

TEST(EnemyBot, OnlyAStoneOnTheMasterClientStunsItAndAStunThatCutsASwingLetsItWalkAfter) {
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody");
    w.Advance(1);
    Throw(w, 1);
    w.Advance(1);
    for (int on = 0; on < 2; ++on) EXPECT_EQ(Hurts(w, on), 0) << "a stone on the other peer does nothing";

    w.On(0, [&] { w.Bot(0).GetComponent<platform::NetworkView>()->CallRemote("RPC_Bat", platform::RemoteTarget::All); });
    w.Advance(0.1);
    ASSERT_TRUE(w.Agent(0).IsStopped()) << "the swing stops the bot";
    Throw(w, 0);
    ASSERT_TRUE(w.Until([&] { return w.Control(0)._isHurt; }, 1));
    EXPECT_EQ(w.Agent(0).speed, 0);
    EXPECT_FALSE(w.Control(0)._isAttacking) << "the stun cut the swing short and disarmed the bat";
    w.Advance(0.3);
    for (int on = 0; on < 2; ++on) EXPECT_EQ(Hurts(w, on), 1) << w.P(on).name;
    ASSERT_TRUE(w.Until([&] { return !w.Control(0)._isHurt; }, 2.5));
    EXPECT_EQ(w.Agent(0).speed, MatchWorld::M(w.P(0)).EnemyAiSpeed());
    EXPECT_FALSE(w.Agent(0).IsStopped());
    const Vec3 from = w.Bot(0).Position();
    w.Advance(2);
    EXPECT_GT(Flat(w.Bot(0).Position(), from), 2.0f) << "it walks on";
}

TEST(EnemyBot, AStunLastsTwoSecondsAndASecondStoneMeanwhileIsIgnored) {
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody");
    w.Advance(1);
    Throw(w, 0);
    ASSERT_TRUE(w.Until([&] { return w.Control(0)._isHurt; }, 1));
    const double hurt = w.P(0).engine->Clock().Time();
    EXPECT_LT(Flat(w.Agent(0).Destination(), w.Bot(0).Position()), 0.3f) << "the stun halts it where it stands";
    w.Advance(1);
    EXPECT_LT(Flat(w.Agent(0).Destination(), w.Bot(0).Position()), 0.3f) << "a stunned bot takes no new way point";
    Throw(w, 0);
    double ended = -1;
    w.Until([&] {
        if (ended < 0 && !w.Control(0)._isHurt) ended = w.P(0).engine->Clock().Time();
        return false;
    }, 2.5);
    EXPECT_NEAR(ended - hurt, 2.0, 0.05) << "two seconds from the first stone";
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(w.P(on).name);
        EXPECT_EQ(Hurts(w, on), 1);
        EXPECT_EQ(w.Bot(on).GetComponent<Animator>()->TriggerCount(AICharacterControl::TimeoutId), 1);
        EXPECT_FALSE(w.Control(on)._isHurt);
    }
}

TEST(EnemyBot, AStoneEndsTheChase) {
    StandingHunter w;
    ASSERT_TRUE(w.Until([&] { return w.Control(0).Follows; }, 1));
    Throw(w, 0);
    ASSERT_TRUE(w.Until([&] { return w.Control(0)._isHurt; }, 1));
    EXPECT_FALSE(w.Control(0).Follows) << "until a sense finds the survivor again";
}

TEST(EnemyBot, APlayerLeavingRebuildsItsCandidatesHalfASecondLaterAndNothingElseDoes) {
    EnemyBotWorld w(3, {-9, 0, -6}, 0, "Nobody");
    auto& bot = w.Control(0);
    w.On(0, [&] { bot.targetTag = "Player"; });
    w.Advance(1);
    platform::Handle<SceneObject> late(&w.StandIn(0, {-20, 0, -20}));
    w.Advance(1);
    EXPECT_EQ(std::find(bot.triggerList.begin(), bot.triggerList.end(), late), bot.triggerList.end())
        << "the list is not refreshed on its own";
    w.P(2).Net().LeaveRoom();
    w.Advance(0.5 + 0.2);
    const auto tagged = w.P(0).engine->Scenes().FindWithTag("Player");
    EXPECT_EQ(bot.triggerList.size(), tagged.size());
    for (const auto& entry : bot.triggerList) EXPECT_TRUE(entry.Get()) << "no entry for the object that left";
    EXPECT_NE(std::find(bot.triggerList.begin(), bot.triggerList.end(), late), bot.triggerList.end());
    // The other copy rebuilds its list too, so a later master client starts from live entries.
    const auto& copy = w.Control(1).triggerList;
    EXPECT_EQ(copy.size(), w.P(1).engine->Scenes().FindWithTag("Player").size());
    for (const auto& entry : copy) EXPECT_TRUE(entry.Get()) << "no entry on the other peer for the object that left";
}

TEST(EnemyBot, AHandOverSwitchesTheOldMastersAgentOffAtItsNextTick) {
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody");
    w.Advance(2);
    ASSERT_TRUE(w.Agent(0).IsActiveAndEnabled());
    ASSERT_TRUE(w.P(0).Net().SetMasterClient(w.P(1).Net().LocalPlayer()));
    ASSERT_TRUE(w.Until([&] { return w.P(1).Net().IsMasterClient() && !w.P(0).Net().IsMasterClient(); }));
    w.Advance(0.5 + 0.1);  // a tick is due within 0.5 s
    EXPECT_FALSE(w.Agent(0).IsActiveAndEnabled());
    EXPECT_TRUE(w.Agent(1).IsActiveAndEnabled());
    const Vec3 from = w.Bot(1).Position();
    w.Advance(3);
    EXPECT_GT(Flat(w.Bot(1).Position(), from), 2.0f) << "the new master walks it on";
    EXPECT_LT(Flat(w.Bot(0).Position(), w.Bot(1).Position()), 1.5f) << "and the old one shows it there";
}

TEST(EnemyBot, AHandOverAfterASwingLeavesTheNewMasterFreeToSwingAndWithARouteOfItsOwnOrder) {
    // The old master swings at a survivor beside it; its cool-down and its stopped agent are its
    // own. The new master reshuffles the shared route as it takes the bot over, and swings at
    // the next survivor it reaches.
    EnemyBotWorld w(3, {6, 0, -8}, 0);
    w.Put(1, {6.8f, 0, -8});
    ASSERT_TRUE(w.Until([&] { return Swings(w, 0) == 1; }, 2));
    const auto& map = content::DefaultMap()->wayPoints;
    auto order = [&](int on) {
        std::vector<Vec3> route;
        for (const auto& p : MatchWorld::M(w.P(on)).WayPoints) route.push_back(p->Position());
        return route;
    };
    ASSERT_TRUE(std::equal(map.begin(), map.end(), order(2).begin())) << "a peer that never simulated keeps the map's order";
    w.Put(1, {-2, 0, 2});  // back into the jail, out of its sight
    ASSERT_TRUE(w.P(0).Net().SetMasterClient(w.P(2).Net().LocalPlayer()));
    ASSERT_TRUE(w.Until([&] { return w.P(2).Net().IsMasterClient(); }));
    const std::vector<Vec3> route = order(2);
    EXPECT_TRUE(std::is_permutation(route.begin(), route.end(), map.begin(), map.end()));
    EXPECT_FALSE(std::equal(route.begin(), route.end(), map.begin())) << "the new master shuffled its route";
    w.Advance(1);
    w.Put(2, w.Bot(2).Position() + w.Bot(2).Forward() * 0.8f);
    w.On(2, [&] { w.Control(2).GetPlayerTargets(); });
    EXPECT_TRUE(w.Until([&] { return Swings(w, 2) == 2; }, 4)) << "the new master swings at the survivor it reaches";
}

TEST(EnemyBot, AMasterClientLeavingHandsTheBotToTheNextWhichKeepsItWalking) {
    EnemyBotWorld w(3, {-9, 0, -6}, 0, "Nobody");
    w.Advance(3);
    w.P(0).Net().LeaveRoom();
    ASSERT_TRUE(w.Until([&] { return w.P(1).Net().IsMasterClient(); }));
    w.Advance(1);
    ASSERT_TRUE(w.BotOn(1)) << "the bot is the room's";
    EXPECT_TRUE(w.Agent(1).IsActiveAndEnabled());
    EXPECT_FALSE(w.Agent(2).IsActiveAndEnabled());
    const Vec3 from = w.Bot(1).Position();
    w.Advance(3);
    EXPECT_GT(Flat(w.Bot(1).Position(), from), 2.0f) << "it walks on";  // round a wall, perhaps
    EXPECT_LT(Flat(w.Bot(2).Position(), w.Bot(1).Position()), 1.5f) << "and the others see it there";
}

TEST(EnemyBot, GameOverDestroysTheBotOnEveryPeerOnceHoweverOftenItArrives) {
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody");
    for (int on = 0; on < 2; ++on) MatchWorld::On(w.P(on), [](MyGameManager& m) { m.EndGame(1); });
    w.Advance(1);
    for (int on = 0; on < 2; ++on) {
        EXPECT_EQ(MatchWorld::Winners(w.P(on)).size(), 2u);
        EXPECT_FALSE(w.BotOn(on)) << w.P(on).name;
    }
    EXPECT_EQ(w.network.HostLog().Count(engine::RecordingLog::Level::Info, "for view " + std::to_string(w.botId) + ", destroyed already"), 0u)
        << "one destroy of the bot went to the room";
}

TEST(EnemyBot, AChasedSurvivorWhoseObjectGoesIsATargetLostAndTheBotPatrolsOn) {
    EnemyBotWorld w(3, {6, 0, -14}, 0);
    w.Put(2, {6, 0, -6});
    ASSERT_TRUE(w.Until([&] { return w.Control(0).Follows; }, 1));
    w.P(2).Net().LeaveRoom();
    w.Advance(1);
    EXPECT_FALSE(w.Control(0).Follows);
    const Vec3 from = w.Bot(0).Position();
    w.Advance(2);
    EXPECT_GT(Flat(w.Bot(0).Position(), from), 2.0f) << "it walks on";
}

TEST(EnemyBot, AChaseItCannotWalkIsGivenUpAfterOneTryEachSense) {
    // A survivor high above the floor, falling: no mesh within reach of it, so each send of the
    // agent there fails with a line. The bot gives that chase up and patrols on; the next sense
    // may try again, but the bot does not ask for it every frame.
    EnemyBotWorld w(2, {6, 0, -14}, 0);
    w.errors.Expect("off the navigation mesh");
    w.Put(1, {6, 40, -8});
    w.On(0, [&] { w.Control(0).GetPlayerTargets(); });
    const auto failed = [&] { return w.P(0).engine->Log().Count(engine::RecordingLog::Level::Error, "off the navigation mesh"); };
    const std::size_t before = failed();
    w.Advance(1.5);
    EXPECT_GE(failed() - before, 1u) << "the bot tried to chase it";
    EXPECT_LE(failed() - before, 4u) << "once a sense at most";
}

TEST(EnemyBot, ATargetWithoutPlayerHealthIsNotChasedIntoASwing) {
    EnemyBotWorld w(2, {6, 0, -14}, 0, "Player", false);
    w.StandIn(0, {6, 0, -12.5f});
    w.On(0, [&] { w.Control(0).GetPlayerTargets(); });
    w.Advance(3);
    EXPECT_FALSE(w.Control(0).Follows);
    EXPECT_EQ(Swings(w, 0), 0);
}

TEST(EnemyBot, WalksAtTheRoomsEnemyBotSpeed) {
    SurvivorWorld base(1);
    base.errors.Expect("cannot send");
    base.On(0, [&] {
        MatchWorld::M(base.P(0)).enemyAiSpeed = 2.6f;  // as the room's "enemyAiSpeed" would set it
        base.P(0).Net().InstantiateRoomObject(content::templates::kEnemyBot, {-9, 0, -6}, Facing(0))
            ->GetComponent<AICharacterControl>()->targetTag = "Nobody";
    });
    base.Advance(1);
    const auto bots = base.P(0).engine->Scenes().FindComponentsOfType<AICharacterControl>();
    ASSERT_EQ(bots.size(), 1u);
    EXPECT_FLOAT_EQ(bots.front()->agent->speed, 2.6f);
}

TEST(EnemyBot, ItsShuffleReachesEveryOrderOfTheRoute) {
    // Three way points have six orders; each shuffle must be able to give any of them, so each
    // one's result, taken against the order it started from, comes out as each of the six.
    EnemyBotWorld w(1, {-9, 0, -6}, 0, "Nobody", false);
    auto& route = MatchWorld::M(w.P(0)).WayPoints;
    std::vector<platform::Handle<SceneObject>> marks;
    for (int i = 0; i < 3; ++i) {
        auto marker = w.P(0).engine->Scenes().CreateObject("TestWayPoint");
        marker->SetPosition({-9, 0, 2.0f * static_cast<float>(i)});
        marks.push_back(marker);
    }
    route = marks;
    std::set<std::vector<int>> seen;
    w.On(0, [&] {
        for (int round = 0; round < 120; ++round) {
            const auto before = route;
            w.Control(0).Shuffle();
            std::vector<int> moved;  // where each entry went
            for (const auto& entry : before) moved.push_back(static_cast<int>(std::find(route.begin(), route.end(), entry) - route.begin()));
            seen.insert(moved);
        }
    });
    EXPECT_EQ(seen.size(), 6u);
}

TEST(EnemyBot, WalksAShortRouteInOrderAndStartsOverAfterItsLastPoint) {
    SurvivorWorld base(1);
    base.errors.Expect("cannot send");
    std::vector<Vec3> route;
    SceneObject* bot = nullptr;
    base.On(0, [&] {
        auto& m = MatchWorld::M(base.P(0));
        m.WayPoints.clear();
        for (Vec3 p : {Vec3{-9, 0, 4}, Vec3{-13, 0, -6}, Vec3{-5, 0, -6}}) {
            auto marker = base.P(0).engine->Scenes().CreateObject("TestWayPoint");
            marker->SetPosition(p);
            m.WayPoints.push_back(marker);
        }
        bot = base.P(0).Net().InstantiateRoomObject(content::templates::kEnemyBot, {-9, 0, -6}, Facing(0)).Get();
        bot->GetComponent<AICharacterControl>()->targetTag = "Nobody";
    });
    base.Advance(0.1);
    for (const auto& p : MatchWorld::M(base.P(0)).WayPoints) route.push_back(p->Position());  // as shuffled
    std::vector<Vec3> reached;
    base.Until([&] {
        for (const Vec3& p : route)
            if (Flat(bot->Position(), p) < 0.8f && (reached.empty() || !(reached.back() == p))) reached.push_back(p);
        return reached.size() >= 5;
    }, 40);
    ASSERT_EQ(reached.size(), 5u);
    for (std::size_t i = 0; i < reached.size(); ++i) EXPECT_EQ(reached[i], route[i % 3]) << i;
}

TEST(EnemyBot, OnlyItsAnimationDriverTurnsItAndItsAgentRunsThroughWayPointsWithoutBraking) {
    // With the driver's turn speeds at zero nothing should turn the bot while it walks: the
    // agent moves it but leaves its facing alone. And it keeps its pace into each way point, as
    // the patrol takes the next one half a unit short of it; at a brisk pace, as a room may set,
    // an agent that braked would be slowing by then.
    // A straight route across open floor, so that every frame's step is its pace.
    EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody", false);
    const int m = w.Master();
    w.On(m, [&] {
        auto& route = MatchWorld::M(w.P(m)).WayPoints;
        for (Vec3 p : {Vec3{-9, 0, 4}, Vec3{-9, 0, -6}}) {
            auto marker = w.P(m).engine->Scenes().CreateObject("TestWayPoint");
            marker->SetPosition(p);
            route.push_back(marker);
        }
        auto* driver = w.Control(m).character();
        driver->m_MovingTurnSpeed = 0;
        driver->m_StationaryTurnSpeed = 0;
        w.Agent(m).speed = 6;
    });
    w.Advance(1);  // up to speed
    const Vec3 facing = w.Bot(m).Forward();
    const float speed = w.Agent(m).speed;
    float walked = 0, slowest = 1e9f;
    Vec3 at = w.Bot(m).Position();
    double then = w.P(m).engine->Clock().Time();
    w.Until([&] {
        const double now = w.P(m).engine->Clock().Time();
        if (now == then) return false;  // another peer's frame
        const float step = Flat(w.Bot(m).Position(), at);
        walked += step;
        slowest = std::min(slowest, static_cast<float>(step / (now - then)));
        at = w.Bot(m).Position();
        then = now;
        return false;
    }, 8);
    ASSERT_GT(walked, 10.0f);
    EXPECT_GT(platform::Dot(w.Bot(m).Forward(), facing), 0.999f);
    EXPECT_GT(slowest, 0.9f * speed) << "units per second, its slowest frame";
}

struct RouteCase {
    const char* name;
    std::vector<Vec3> points;
    bool walks;
};

TEST(EnemyBot, ShortOrBadRoutesNeitherBreakNorFreezeIt) {
    const RouteCase cases[] = {
        {"no way points: it stands", {}, false},
        {"one way point", {{-9, 0, 4}}, true},
        {"one way point off the mesh, one on it", {{-9, 0, -200}, {-9, 0, 4}}, true},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The route is set on the master client before the bot's first frame.
        SurvivorWorld base(1);
        base.errors.Expect("cannot send");
        base.On(0, [&] {
            auto& m = MatchWorld::M(base.P(0));
            m.WayPoints.clear();
            for (Vec3 p : c.points) {
                auto marker = base.P(0).engine->Scenes().CreateObject("TestWayPoint");
                marker->SetPosition(p);
                m.WayPoints.push_back(marker);
            }
            base.P(0).Net().InstantiateRoomObject(content::templates::kEnemyBot, {-9, 0, -6}, Facing(0))
                ->GetComponent<AICharacterControl>()->targetTag = "Nobody";
        });
        base.Advance(6);
        SceneObject* bot = nullptr;
        for (const auto& v : base.P(0).engine->Scenes().FindComponentsOfType<AICharacterControl>()) bot = &v->Object();
        ASSERT_TRUE(bot);
        EXPECT_EQ(Flat(bot->Position(), {-9, 0, 4}) < 1.0f, c.walks);
        if (!c.walks) {
            EXPECT_LT(Flat(bot->Position(), {-9, 0, -6}), 0.1f);
        }
    }
}

}  // namespace
