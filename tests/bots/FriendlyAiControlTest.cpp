#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bots/ThirdPersonCharacter.h"
#include "content/DefaultMap.h"
#include "content/StoneTemplate.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "survivor/PlayerHealth.h"
#include "tests/bots/FriendlyAiControlFixture.h"
#include "world/DoorManager.h"

namespace bottest {
namespace {

// Counts the stones in this one peer's scene. A stone is not a shared object, so a count on one
// peer says nothing about the others.
int Stones(Peer& peer) { return static_cast<int>(peer.engine->Scenes().FindWithTag("Stone").size()); }

// Searches the top-message events recorded for the peer rather than the text now on show, so a
// line that a later one has replaced is still found. The empty check comes first because at(0)
// needs an element.
bool AnyTopMessage(Peer& peer, const std::string& text) {
    for (const auto& e : MatchWorld::Events(peer, match::MyGameManager::TopMessageEventCode))
        if (!e.payload.empty() && e.payload.at(0).AsString() == text) return true;
    return false;
}

TEST(SurvivorBotSenses, ThrowsAndFleesByDistanceAndAngle) {
    // A throw depends on distance and angle, a flight on distance alone, so the two are expected
    // separately. The rows bracket the limits: throwing reach ends between 4 and 6 units, and its
    // half angle between 30 and 45 degrees.
    struct Case {
        float distance, angle;
        bool throws, flees;
    } cases[] = {
        {4, 30, true, true},    // close in front
        {6, 30, false, true},   // too far to throw
        {4, 45, false, true},   // too far off forward to throw
        {4, 180, false, true},  // behind: no view cone for fleeing
        {12, 0, false, false},  // beyond the sense range
        {10.8f, 0, false, false},  // its body's near side 10.3 units off: still beyond it
    };
    // A fresh world for each row, because a flight lasts 15 seconds and a cool-down 5, and either
    // would carry over into the next row's flags.
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + ", angle " + std::to_string(c.angle));
        BotWorld world;
        world.PlaceBot(kOpenFloor);
        world.EnemyStandIn(c.distance, c.angle);
        // Three frames at 60 a second, so that the new body has been through the engine's updates
        // before the sense looks for it.
        world.Advance(0.05);
        Peer& master = world.Master();
        world.Sense();
        EXPECT_EQ(BotWorld::Control(master).Escaping, c.flees);
        // canThrow means ready to throw: a throw clears it for the length of the cool-down.
        // Straight after the sense it is therefore false in the row that threw and still true in
        // the rows that did not.
        EXPECT_EQ(BotWorld::Control(master).canThrow, !c.throws);
        // Each peer throws its own stone at its clip's release moment, 0.4 s after the call.
        // The bot's source plays its footfalls too; the throw's sound is looked for among them.
        std::vector<bool> threw(world.peers.size(), false), heard(world.peers.size(), false);
        std::vector<float> stoneSpeed(world.peers.size(), 0);  // the fastest a stone flew, over the ground
        // The predicate returns false to the end, so Until serves as a watcher over the full 0.6
        // s, which takes in the release at 0.4 s. What it sees is or-ed in, because the next
        // footfall replaces the last one-shot's name.
        world.Until([&] {
            for (std::size_t i = 0; i < world.peers.size(); ++i) {
                threw[i] = threw[i] || Stones(*world.peers[i]) > 0;
                heard[i] = heard[i] || BotWorld::Control(*world.peers[i]).AudioSrc->LastOneShot() == "throw";
                for (const auto& stone : world.peers[i]->engine->Scenes().FindWithTag("Stone"))
                    if (auto body = stone->GetComponent<platform::RigidBody>()) {
                        const Vec3 v = body->Velocity();
                        // Only x and z count, so the speed gravity adds on the way down stays out.
                        // The largest value is kept because a stone slows once it hits something.
                        stoneSpeed[i] = std::max(stoneSpeed[i], std::hypot(v.x, v.z));
                    }
            }
            return false;
        }, 0.6);
        for (std::size_t i = 0; i < world.peers.size(); ++i) {
            SCOPED_TRACE(world.peers[i]->name);
            EXPECT_EQ(heard[i], c.throws);
            EXPECT_EQ(threw[i], c.throws);
            // An impulse of 10 on the stone's half a kilogram: 20 units a second.
            if (c.throws) {
                EXPECT_NEAR(stoneSpeed[i], 20.0f, 1.0f);
            }
        }
        if (!c.throws) continue;
        EXPECT_FALSE(BotWorld::Agent(master).IsStopped()) << "the bot moves again once the stone has left the hand";
        // The watch above took 0.6 s, so this point is 4.9 s after the throw and the bot is not
        // ready yet. The 0.2 s below brings it to 5.1 s, which pins the cool-down at 5 s from both
        // sides.
        world.Advance(4.3);
        EXPECT_FALSE(BotWorld::Control(master).canThrow);
        world.Advance(0.2);
        EXPECT_TRUE(BotWorld::Control(master).canThrow);
    }
}

double Now(Peer& peer) { return peer.engine->Clock().Time(); }

/// The nearest of the match's way points to `p`, in units.
float FromNearestWayPoint(Peer& peer, Vec3 p) {
    // Starts far above any distance on the map. With no way points at all the result stays at 1e9,
    // so a check for "near a way point" fails instead of passing by default.
    float best = 1e9f;
    for (const auto& w : MatchWorld::M(peer).WayPoints) best = std::min(best, platform::Distance(w->Position(), p));
    return best;
}

// Senses come 2 s apart and the cool-down is 5 s, so the throws fall on every third sense, 6 s
// apart. A first throw at 0.4 s gives 6.4 and 12.4 s, three in all; a first one at 1.5 s leaves
// room for only two. Hence the bounds of two and three at the end.
TEST(SurvivorBotSenses, WithTheEnemyStayingCloseInFrontItThrowsAgainOnlyOnceItsCoolDownIsOver) {
    BotWorld world;
    world.PlaceBot(kOpenFloor);
    world.EnemyStandIn(4, 0);
    world.Advance(0.05);
    Peer& master = world.Master();
    auto& animator = *BotWorld::Bot(master).GetComponent<platform::Animator>();
    const int throwId = platform::Animator::StringToHash("Throw");
    std::vector<double> throws;
    int seen = 0;
    world.Until([&] {
        BotWorld::Agent(master).SetStopped(true);  // it stays where the enemy is in reach, sense after sense
        // TriggerCount is a running total. `seen` follows it up, so a trigger gets its time once,
        // in the step where it first shows, and a total that has not changed adds nothing.
        for (; seen < animator.TriggerCount(throwId); ++seen) throws.push_back(Now(master));
        return false;
    }, 12.5);
    ASSERT_GE(throws.size(), 2u);
    for (std::size_t i = 1; i < throws.size(); ++i) EXPECT_GE(throws[i] - throws[i - 1], 5.0 - 0.05) << i;
    EXPECT_LE(throws.size(), 3u);
}

TEST(SurvivorBotSenses, WhatStandsBetweenItAndTheEnemy) {
    // Only solid things on the layers it looks through are passed: other survivors, the jail's
    // walls and what can be taken.
    struct Case {
        const char* layer;
        bool flees;
    } cases[] = {{"Player", true}, {"Jail", true}, {"Interactable", true}, {"Default", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("a body on layer ") + c.layer + " half-way");
        BotWorld world;
        world.PlaceBot(kOpenFloor);
        // Behind the bot, outside its throwing angle, so the only thing the body in between can
        // change is the flight.
        world.EnemyStandIn(4, 180);
        Peer& master = world.Master();
        BotWorld::With(master, [&] {
            SceneObject& bot = BotWorld::Bot(master);
            auto wall = master.engine->Scenes().CreateObject("Between");
            wall->SetLayer(master.engine->Physics().LayerIndex(c.layer));
            // With the bot at (-12, 0, -8) facing +z, the enemy stands at z -12 and this box at z
            // -10. Centred one unit up and two high, it covers the line between them from the
            // floor to the height of the enemy's capsule.
            wall->SetPosition(bot.Position() - bot.Forward() * 2 + Vec3{0, 1, 0});
            wall->AddComponent<platform::RigidBody>().SetKinematic(true);
            wall->AddComponent<platform::BoxCollider>().SetSize({3, 2, 0.4f});
        });
        world.Advance(0.05);
        world.Sense();
        EXPECT_EQ(BotWorld::Control(master).Escaping, c.flees);
    }
}

TEST(SurvivorBotSenses, SensesEveryTwoSeconds) {
    BotWorld world;
    // With the map's own keys and items gone, the blue key put down below is the only pick-up that
    // can switch pickupableTarget on.
    world.ClearPickUps();
    world.PlaceBot(kOpenFloor);
    world.EnemyStandIn(4, 180);
    Peer& master = world.Master();
    // The sighting shows when a sense ran; a key put down just after waits for the next one.
    ASSERT_TRUE(world.Until([&] { return BotWorld::Control(master).Escaping; }, 2.2));
    // The flight starts in the same frame as the sense that saw the enemy, so this is the time of
    // that sense. Putting the key down takes 0.3 s, well inside the 2 s to the next one.
    const double sensed = Now(master);
    world.PlacePickUp(content::templates::kBlueKey, kOpenFloor + Vec3{0, 0, 5});
    ASSERT_TRUE(world.Until([&] { return BotWorld::Control(master).pickupableTarget; }, 2.2));
    EXPECT_NEAR(Now(master) - sensed, 2.0, 0.05);
}

TEST(SurvivorBotSenses, AFlightRunsToAWayPointForFifteenSecondsFromItsSighting) {
    BotWorld world;
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    SceneObject& enemy = world.EnemyStandIn(4, 180);
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    // The enemy keeps 4 units behind the bot, so that every sense sees it.
    double fled = -1, ended = -1, again = -1;
    Vec3 heading;
    // Has to be remembered from the frame before: once the destination has changed, the agent
    // reports the distance to the new way point, and how close it came to the old one is lost.
    float left = 0;  // units the agent had left to go after the last frame
    // Timed from the first sighting: it comes within 2 s, the flight ends 15 s later, and the next
    // sense falls at 16 s. That is 18 s at most, so 20 s is enough, and the wait ends early once
    // the second flight shows.
    world.Until([&] {
        SceneObject& bot = BotWorld::Bot(master);
        enemy.SetPosition(bot.Position() - bot.Forward() * 4);
        const bool escaping = BotWorld::Control(master).Escaping;
        const auto& agent = BotWorld::Agent(master);
        // Judges changes only while the first flight runs. `fled` is set further down, so the jump
        // from the patrol's destination to the flight's first way point, in the frame the flight
        // begins, is not taken for an early change.
        if (fled >= 0 && ended < 0 && !(agent.Destination() == heading)) {
            EXPECT_LE(left, 1.05f) << "a new way point only once it is there, whatever it sees on the way";
            EXPECT_GT(left, 0.6f) << "and a unit short of it, not half a unit";
        }
        heading = agent.Destination();
        left = agent.RemainingDistance();
        if (escaping && fled < 0) {
            fled = Now(master);
            EXPECT_LT(FromNearestWayPoint(master, BotWorld::Agent(master).Destination()), 0.5f) << "it runs for a way point";
        }
        if (!escaping && fled >= 0 && ended < 0) ended = Now(master);
        if (escaping && ended >= 0 && again < 0) again = Now(master);
        return again >= 0;
    }, 20);
    ASSERT_GE(fled, 0);
    EXPECT_NEAR(ended - fled, 15.0, 0.05) << "later sightings do not lengthen it";
    EXPECT_GT(again, ended) << "a sighting after it ends starts a new one";
}

TEST(SurvivorBotSenses, AFlightTakesItsNextWayPointAUnitShortOfTheLast) {
    // A route of three way points a few units apart, so that the flight reaches them in turn.
    BotWorld world;
    world.ClearPickUps();
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    auto& route = MatchWorld::M(master).WayPoints;
    std::vector<platform::Handle<SceneObject>> marks;
    for (Vec3 offset : {Vec3{4, 0, 0}, Vec3{-4, 0, 0}, Vec3{0, 0, 5}}) {
        auto marker = master.engine->Scenes().CreateObject("TestWayPoint");
        marker->SetPosition(kOpenFloor + offset);
        marks.push_back(marker);
    }
    // `route` is a reference to the master's own list, which the bot draws from, so this
    // assignment swaps the way points under the running bot. The other peers keep the map's list.
    route = marks;
    world.EnemyStandIn(4, 180);
    world.Advance(0.05);
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).Escaping);
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    // Once within a unit of its way point it draws the next (which may be the same one again).
    Vec3 heading = BotWorld::Agent(master).Destination();
    float left = BotWorld::Agent(master).RemainingDistance();  // after the frame before
    std::vector<float> leftAtChange;
    world.Until([&] {
        const auto& agent = BotWorld::Agent(master);
        // A draw that returns the same way point leaves the destination as it was and goes
        // uncounted, so the two changes asked for below are real moves to another point.
        if (!(agent.Destination() == heading)) leftAtChange.push_back(left);
        heading = agent.Destination();
        left = agent.RemainingDistance();
        // Stops with the flight. Way points drawn on the patrol that follows would otherwise mix
        // their distances into the list.
        return !BotWorld::Control(master).Escaping;
    }, 15.5);
    ASSERT_GE(leftAtChange.size(), 2u);
    for (float l : leftAtChange) EXPECT_LE(l, 1.05f) << "a new way point only once it is there";
    // One change made well over half a unit away is enough here: if the bot waited until it was
    // within half a unit, none of the recorded distances would come near 0.6.
    EXPECT_GT(*std::max_element(leftAtChange.begin(), leftAtChange.end()), 0.6f) << "a unit short of it, not half a unit";
}

TEST(SurvivorBotSenses, InJailItWandersNearbyUnlessItSeesTheEnemyThenItFlees) {
    BotWorld world;
    Peer& master = world.Master();
    // Damage is how a survivor is captured. The three seconds after it give the bot time to arrive
    // in the jail, which the next line insists on.
    BotWorld::With(master, [&] { BotWorld::Bot(master).GetComponent<survivor::PlayerHealth>()->TakeDamage(); });
    world.Advance(3);
    ASSERT_TRUE(BotWorld::Control(master).isInJail);
    // Each new destination is the mesh point nearest a random point within 4 units of it.
    int changes = 0;
    Vec3 last = BotWorld::Agent(master).Destination();
    world.Until([&] {
        const Vec3 now = BotWorld::Agent(master).Destination();
        if (now == last) return false;
        ++changes;
        // The random point lies within 4 units of the bot. The bot itself stands on the mesh, so
        // the mesh point nearest to that random point is at most another 4 away from it: 4 + 4 =
        // 8, and 0.05 for what the bot moves in a frame.
        EXPECT_LE(platform::Distance(now, BotWorld::Bot(master).Position()), 8.05f) << now;
        last = now;
        return false;
    }, 6);
    EXPECT_GE(changes, 1);
    EXPECT_LT(changes, 30) << "a new one only once it is there";

    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(true); });
    world.EnemyStandIn(4, 180);
    world.Advance(0.05);
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).Escaping);
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    // Checked in each step for three seconds and not just once, because a jail wander that took
    // over later would set a nearby destination again.
    world.Until([&] {
        EXPECT_LT(FromNearestWayPoint(master, BotWorld::Agent(master).Destination()), 0.5f) << "fleeing outranks the jail";
        return false;
    }, 3);
}

TEST(SurvivorBotSenses, ItsStartReordersTheSharedWayPointsOnTheMasterClientOnly) {
    BotWorld world;
    const auto& map = content::DefaultMap()->wayPoints;
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        std::vector<Vec3> route;
        for (const auto& w : MatchWorld::M(*p).WayPoints) route.push_back(w->Position());
        // First the content, then the order: the peer must hold exactly the map's points, whatever
        // their sequence. Without this a lost or doubled way point would pass for a shuffle in the
        // next check.
        ASSERT_TRUE(std::is_permutation(route.begin(), route.end(), map.begin(), map.end()));
        EXPECT_EQ(std::equal(route.begin(), route.end(), map.begin()), !p->Net().IsMasterClient());
    }
}

TEST(SurvivorBotSenses, EachWayPointItHeadsForIsDrawnFromTheWholeRoute) {
    BotWorld world;
    Peer& master = world.Master();
    const auto& route = MatchWorld::M(master).WayPoints;
    std::vector<int> drawn(route.size(), 0);
    BotWorld::With(master, [&] {
        // Enough draws that a miss means the point cannot be drawn. With 50 way points the chance
        // of one being left out of 1000 even draws is (49/50)^1000, about 2 in a thousand million.
        for (int k = 0; k < 1000; ++k) {
            BotWorld::Control(master).GotoNextPoint();
            const Vec3 to = BotWorld::Agent(master).Destination();
            for (std::size_t i = 0; i < route.size(); ++i)
                if (platform::Distance(route[i]->Position(), to) < 0.5f) ++drawn[i];
        }
    });
    for (std::size_t i = 0; i < route.size(); ++i) EXPECT_GT(drawn[i], 0) << "way point " << i << " at " << route[i]->Position();
}

TEST(SurvivorBotSenses, ItsStartShuffleReachesEveryOrderOfTheRoute) {
    // Every survivor bot that starts shuffles the shared route in place. With three way points,
    // what one start does to the order must be able to be any of the six reorderings.
    BotWorld world;
    Peer& master = world.Master();
    auto& route = MatchWorld::M(master).WayPoints;
    std::vector<platform::Handle<SceneObject>> marks;
    for (int i = 0; i < 3; ++i) {
        auto marker = master.engine->Scenes().CreateObject("TestWayPoint");
        marker->SetPosition(kOpenFloor + Vec3{2.0f * static_cast<float>(i), 0, 0});
        marks.push_back(marker);
    }
    route = marks;
    std::set<std::vector<int>> seen;
    // A given one of the six orders is missed by 40 even shuffles with a chance of (5/6)^40, about
    // 0.07 %.
    for (int round = 0; round < 40; ++round) {
        // A copy on purpose. `route` refers to the live list, which the new bot reorders in place,
        // so a reference here would show the order after the shuffle twice.
        const auto before = route;
        auto made = BotWorld::With(master, [&] {
            return master.Net().InstantiateRoomObject(content::templates::kSurvivorBot, kOpenFloor, Quat::Identity());
        });
        world.Advance(0.05);  // its first frame
        std::vector<int> moved;  // where each entry went
        // Records the reordering itself, not the resulting order, since each round starts from
        // what the last one left. From A B C to C A B, A went to 1, B to 2 and C to 0, giving {1,
        // 2, 0}; the same move from any other starting order gives the same three numbers.
        for (const auto& entry : before) moved.push_back(static_cast<int>(std::find(route.begin(), route.end(), entry) - route.begin()));
        seen.insert(moved);
        // Removed again so that the next round has only one new start to watch.
        BotWorld::With(master, [&] { master.Net().Destroy(*made); });
        world.Advance(0.05);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(SurvivorBotSenses, OnlyItsAnimationDriverTurnsItAndItsAgentRunsThroughWayPointsWithoutBraking) {
    // With the driver's turn speeds at zero nothing should turn the bot while it patrols: the
    // agent moves it but leaves its facing alone. And it keeps its pace into each way point.
    BotWorld world;
    // A key or item would draw the bot off its patrol, and the stop to look at it would count as
    // its slowest frame.
    world.ClearPickUps();
    Peer& master = world.Master();
    BotWorld::With(master, [&] {
        auto* driver = BotWorld::Control(master).character();
        driver->m_MovingTurnSpeed = 0;
        driver->m_StationaryTurnSpeed = 0;
    });
    world.Advance(1);  // up to speed
    SceneObject& bot = BotWorld::Bot(master);
    const Vec3 facing = bot.Forward();
    const float speed = BotWorld::Agent(master).speed;
    float walked = 0, slowest = 1e9f;
    Vec3 at = bot.Position();
    double then = Now(master);
    world.Until([&] {
        // Until also calls this after frames of other peers, when the master's clock has not
        // moved. Going on would divide by zero below and count a step of no length as a
        // standstill.
        if (Now(master) == then) return false;  // another peer's frame
        const Vec3 p = bot.Position();
        const float step = std::hypot(p.x - at.x, p.z - at.z);
        walked += step;
        slowest = std::min(slowest, static_cast<float>(step / (Now(master) - then)));
        at = p;
        then = Now(master);
        return false;
    }, 8);
    ASSERT_GT(walked, 10.0f);
    // A dot product of 0.999 between unit vectors allows about 2.5 degrees, far less than a walk
    // from one way point to the next would turn a bot that faced its path.
    EXPECT_GT(platform::Dot(bot.Forward(), facing), 0.999f);
    EXPECT_GT(slowest, 0.9f * speed) << "units per second, its slowest frame";
}

TEST(SurvivorBotSenses, AThrowCutShortMovesAgainWhenItsCoolDownEnds) {
    BotWorld world;
    world.PlaceBot(kOpenFloor);
    world.EnemyStandIn(4, 0);
    world.Advance(0.05);
    Peer& master = world.Master();
    // Set moving first, so that the stop found at 4.8 s can only have come from the throw and not
    // from PlaceBot.
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    world.Sense();
    // The throw clip never reaches its release moment, as when a capture cuts it short.
    BotWorld::Bot(master).GetComponent<platform::Animator>()->SetEnabled(false);
    // Short of the 5 s cool-down the bot is still held. The 0.4 s that follow take it to 5.2 s,
    // past the end, and only the cool-down can have released it, because the disabled animator
    // never reaches the release moment.
    world.Advance(4.8);
    EXPECT_TRUE(BotWorld::Agent(master).IsStopped());
    world.Advance(0.4);
    EXPECT_FALSE(BotWorld::Agent(master).IsStopped());
}

TEST(SurvivorBotTasks, TakesAKeyAlwaysAndAnItemOnlyWithItsKeyAfterThreeSecondsOfLooking) {
    BotWorld world;
    world.ClearPickUps();
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    // The last peer stands for those that do not simulate the bot. The assertion below matters,
    // because on the master itself the waits would prove nothing about what reaches the rest of
    // the room.
    Peer& other = *world.peers.back();
    ASSERT_NE(&master, &other);
    world.PlacePickUp(content::templates::kRedItem, kOpenFloor + Vec3{6, 0, 0});
    world.Sense();
    EXPECT_FALSE(BotWorld::Control(master).pickupableTarget) << "a red item without the red key";
    // The bot asks about the key quietly: the player at the master client is told nothing.
    EXPECT_EQ(MatchWorld::M(master).topText->Text().find("You need"), std::string::npos) << MatchWorld::M(master).topText->Text();

    world.PlacePickUp(content::templates::kRedKey, kOpenFloor + Vec3{0, 0, 5});
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupableTarget);
    EXPECT_EQ(BotWorld::Control(master).pickupTarget->Tag(), "Key");
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    ASSERT_TRUE(world.Until([&] { return BotWorld::CountPickUps(other, content::templates::kRedKey) == 0; }, 10));
    world.Advance(0.3);
    const std::string name = BotWorld::Identity(master).AIName();
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_TRUE(MatchWorld::M(*p).hasRedKey);
        EXPECT_TRUE(AnyTopMessage(*p, "<color=#FF0000>" + name + "</color> has picked up Red key"));
    }

    // While the bot is after one target a sense chooses no other, so the finished pursuit of the
    // key has to lapse before the next Sense() can pick the item. The limit of 11 s covers the 10
    // s give-up timer.
    ASSERT_TRUE(world.Until([&] { return !BotWorld::Control(master).pickupableTarget; }, 11));
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupableTarget);
    EXPECT_EQ(BotWorld::Control(master).pickupTarget->Tag(), "Item");
    ASSERT_TRUE(world.Until([&] { return BotWorld::Control(master).interacting; }, 8));
    // Still short of the three-second look, so the item must be there on both peers. The wait
    // after it then allows 2.7 to 3.7 s in all for the taking to show on the other peer.
    world.Advance(2.7);
    for (auto& p : world.peers) EXPECT_EQ(BotWorld::CountPickUps(*p, content::templates::kRedItem), 1) << p->name;
    ASSERT_TRUE(world.Until([&] { return BotWorld::CountPickUps(other, content::templates::kRedItem) == 0; }, 1.0));
    world.Advance(0.3);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_TRUE(MatchWorld::M(*p).hasReditem);
        EXPECT_TRUE(AnyTopMessage(*p, "<color=#FF0000>" + name + "</color> has picked up Red item"));
    }
    EXPECT_FALSE(BotWorld::Control(master).pickupableTarget);
    EXPECT_FALSE(BotWorld::Control(master).interacting);
}

TEST(SurvivorBotTasks, AKeyOnItsWayWhileItFleesIsTakenOnceForEveryone) {
    BotWorld world;
    world.ClearPickUps();
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    world.EnemyStandIn(4, 180);
    world.Advance(0.05);
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).Escaping);
    world.PlacePickUp(content::templates::kGreenKey, kOpenFloor + Vec3{0, 0, 2.5f});
    // Steers the bot by hand in a straight line over the key, which lies 2.5 units ahead on the
    // way to a point at 6. The key can then be taken by contact alone.
    BotWorld::With(master, [&] {
        BotWorld::Agent(master).SetStopped(false);
        BotWorld::Agent(master).SetDestination(kOpenFloor + Vec3{0, 0, 6});
    });
    bool going = false;
    ASSERT_TRUE(world.Until([&] {
        // It is running from the enemy, not going for the key.
        going = going || BotWorld::Control(master).pickupableTarget;
        // Put back in each step because a sense during the run may choose the key, and the bot
        // would then go for it as a target instead of passing over it.
        BotWorld::Control(master).pickupableTarget = false;
        for (auto& p : world.peers)
            if (BotWorld::CountPickUps(*p, content::templates::kGreenKey) != 0) return false;
        return true;
    }, 3));
    world.Advance(0.5);
    const std::string line = "<color=#FF0000>" + BotWorld::Identity(master).AIName() + "</color> has picked up Green key";
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_TRUE(MatchWorld::M(*p).hasGreenKey);
        // Counted, not just looked for: a pick-up announced by more than one peer would still
        // leave the right key flag, and only the number of lines would show it.
        int lines = 0;
        for (const auto& e : MatchWorld::Events(*p, match::MyGameManager::TopMessageEventCode))
            if (!e.payload.empty() && e.payload.at(0).AsString() == line) ++lines;
        EXPECT_EQ(lines, 1) << "one word of it, from the master client";
    }
}

TEST(SurvivorBotTasks, AKeyItsCopyTouchesOnAPeerThatDoesNotSimulateItIsLeftAlone) {
    // Only the master client's copy takes keys on contact; the others only show the bot.
    BotWorld world;
    world.ClearPickUps();
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    Peer* other = nullptr;
    for (auto& p : world.peers)
        if (p.get() != &master) other = p.get();
    // More than 11 units from the master's bot, which stands still on the open floor. Nothing but
    // the other peer's copy can touch the key.
    const Vec3 spot = kOpenFloor + Vec3{-8, 0, 8};
    world.PlacePickUp(content::templates::kBlueKey, spot);
    // The copy follows the master's bot, so a single move would be undone by the next position it
    // receives. Setting it again in each step holds it on the key for the half second.
    world.Until([&] {
        BotWorld::With(*other, [&] { BotWorld::Bot(*other).SetPosition(spot); });
        return false;
    }, 0.5);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(BotWorld::CountPickUps(*p, content::templates::kBlueKey), 1);
        EXPECT_FALSE(MatchWorld::M(*p).hasBlueKey);
    }
}

/// On the master, takes `item` away `frames` frames after the bot has begun to look at it, in
/// the frame's updates, before the bot's look is resumed: as a human's pick-up asks every peer to
/// drop it, or, `destroyed`, as the room's word that it is gone destroys it.
class TakesItFirst : public platform::Component {
public:
    // Handles and not pointers, because the item is meant to vanish during the test. Get() then
    // yields null and OnFrame returns early.
    platform::Handle<SceneObject> bot, item;
    int frames = 0;
    bool destroyed = false;

protected:
    void OnFrame() override {
        auto* b = bot.Get();
        auto* i = item.Get();
        if (!b || !i || !b->GetComponent<FriendlyAiControl>()->interacting) return;
        // Frames before the look are not counted, as the line above has returned already. With
        // `frames` 0 the item goes in the first frame that shows the look; with 90 the count
        // passes 0 to 89 and acts at 90. The count keeps rising afterwards, so this happens once.
        if (seen_++ != frames) return;
        if (destroyed) {
            // For everybody, and here at once, as when the room's word of it arrives in this frame.
            Network().Destroy(*i);
            // The network call alone leaves the moment of removal to the room. Destroying the
            // object here as well makes it go in this very frame, before the look is resumed.
            Scenes().Destroy(*i);
        } else {
            i->GetComponent<world::KeyType>()->NetworkDestroy();
        }
    }

private:
    int seen_ = 0;
};

TEST(SurvivorBotTasks, AnItemSomeoneElseTakesDuringTheLookIsNotTakenAgainNorAnnounced) {
    // The look takes 3 s (180 frames); whenever the item goes, up to its very last frame, the
    // bot takes nothing.
    struct Case {
        // Counted from the first frame of the look. At 60 frames a second 3 s are 180, so 179 and
        // 180 sit on either side of the moment when the look completes, and 0 and 90 cover its
        // start and middle.
        int frames;
        bool destroyed;
    } cases[] = {{0, false}, {90, false}, {179, false}, {180, false}, {90, true}, {179, true}, {180, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("taken " + std::to_string(c.frames) + " frames into the look" + (c.destroyed ? ", destroyed" : ""));
        BotWorld world;
        auto item = world.RedItemAheadOfTheBot(1.5f);
        Peer& master = world.Master();
        BotWorld::With(master, [&] {
            auto taker = master.engine->Scenes().CreateObject("Taker");
            auto& take = taker->AddComponent<TakesItFirst>();
            take.bot = platform::Handle<SceneObject>(&BotWorld::Bot(master));
            take.item = item;
            take.frames = c.frames;
            take.destroyed = c.destroyed;
        });
        ASSERT_TRUE(world.SensesAndBeginsTheLook());
        // Longer than the whole look, so a bot that ignored the loss would have taken and
        // announced the item by now.
        world.Advance(4);
        for (auto& p : world.peers) {
            SCOPED_TRACE(p->name);
            EXPECT_EQ(BotWorld::CountPickUps(*p, content::templates::kRedItem), 0);
            // The red key the fixture hands to the bot's side is announced with a line of the same
            // kind, so the check is for the word " item" and not for silence.
            for (const auto& e : MatchWorld::Events(*p, match::MyGameManager::TopMessageEventCode))
                EXPECT_EQ(e.payload.at(0).AsString().find(" item"), std::string::npos) << e.payload.at(0).AsString();
            EXPECT_FALSE(MatchWorld::M(*p).hasReditem);
        }
        EXPECT_FALSE(BotWorld::Control(master).interacting);
        EXPECT_FALSE(BotWorld::Control(master).pickupableTarget) << "the bot has dropped the item";
    }
}

TEST(SurvivorBotTasks, ASurvivorStandingBetweenItAndTheItemDoesNotStopItsLook) {
    // The look sees only what can be taken: another survivor's body across the ray is passed.
    BotWorld world;
    world.RedItemAheadOfTheBot(1.8f);
    Peer& master = world.Master();
    BotWorld::With(master, [&] {
        auto between = master.engine->Scenes().CreateObject("AnotherSurvivor");
        between->SetLayer(master.engine->Physics().LayerIndex("Player"));
        // One unit ahead, between the bot and the item at 1.8 units, so the line from one to the
        // other passes through the box.
        between->SetPosition(kOpenFloor + Vec3{0, 0, 1.0f});
        between->AddComponent<platform::RigidBody>().SetKinematic(true);
        auto& box = between->AddComponent<platform::BoxCollider>();
        box.SetTrigger(true);  // across the ray, not in the bot's way
        box.SetSize({1, 0.6f, 0.1f});
    });
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupableTarget);
    ASSERT_TRUE(world.Until([&] { return BotWorld::Control(master).interacting; }, 2));
    EXPECT_TRUE(world.Until([&] { return MatchWorld::M(master).hasReditem; }, 4));
}

TEST(SurvivorBotTasks, OpensADoorWithItsKey) {
    BotWorld world;
    world.ClearPickUps();
    Peer& master = world.Master();
    // The pick-up line itself gives the side its key: no key object is made or taken, and the bot
    // starts with the blue key held.
    BotWorld::With(master, [&] { MatchWorld::M(master).SendMsg("<color=#FF0000>x</color> has picked up Blue key", 1); });
    world.Advance(0.3);
    world.PlaceBot({-25, 0, 14});
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupableTarget);
    EXPECT_EQ(BotWorld::Control(master).pickupTarget->Tag(), "Door");
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    // Type 1 is the door the blue key opens. A peer where no such door is found counts as closed,
    // so the wait below runs out instead of passing.
    auto doorOpen = [](Peer& p) {
        for (const auto& door : p.engine->Scenes().FindComponentsOfType<world::DoorManager>())
            if (door->DoorType() == 1) return door->isopen;
        return false;
    };
    // Opening has to reach both peers, so the wait ends only when neither of them still shows the
    // door closed.
    ASSERT_TRUE(world.Until([&] {
        for (auto& p : world.peers)
            if (!doorOpen(*p)) return false;
        return true;
    }, 8));
    EXPECT_FALSE(BotWorld::Control(master).pickupableTarget);
}

TEST(SurvivorBotTasks, CommitsToARescueAtTheFourthPrisonerAndFreesEveryone) {
    BotWorld world;
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    // One capture at a time, with 0.3 s for the news to get round, because a bot decides anew at
    // each capture and it is the fourth that commits it.
    for (int i = 1; i <= 4; ++i) {
        BotWorld::With(master, [&] { MatchWorld::M(master).AddPrisoner("prisoner" + std::to_string(i)); });
        world.Advance(0.3);
    }
    for (auto& p : world.peers) EXPECT_TRUE(BotWorld::Control(*p).rescue) << p->name;
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    ASSERT_TRUE(world.Until([&] { return !world.Events(master, match::MyGameManager::ReleaseMessageEventCode).empty(); }, 25));
    // Longer than a three-second look, so a second rescue started after the release would have had
    // time to send its own release and its own announcement, which the counts below would show.
    world.Advance(5);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(world.Events(*p, match::MyGameManager::ReleaseMessageEventCode).size(), 1u);
        EXPECT_EQ(MatchWorld::M(*p).PrisonerNo(), 0);
        EXPECT_FALSE(BotWorld::Control(*p).rescue);
        // One attempt, one word of it: the bot that freed them does not start a second look
        // while its own release is on its way back to it.
        int told = 0;
        for (const auto& e : MatchWorld::Events(*p, match::MyGameManager::TopMessageEventCode))
            if (!e.payload.empty() && e.payload.at(0).AsString() == "<color=#FF0000>Someone is trying to rescue Prisoners</color>") ++told;
        EXPECT_EQ(told, 1);
    }
}

TEST(SurvivorBotTasks, AMasterClientThatLeavesHandsTheBotToTheNextOneWhichKeepsItMoving) {
    // The seed decides who becomes the enemy, and the host has to be a survivor here. Seeds are
    // tried in turn, the first that fits runs the whole test and returns, and running out of them
    // is a failure, not a silent pass.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        BotWorld world(3, seed);
        Peer& host = *world.peers.front();
        if (MatchWorld::M(host)._enemyList.front() == host.Actor()) continue;  // the enemy's leaving ends the match
        Peer* next = nullptr;
        Peer* third = nullptr;
        host.Net().LeaveRoom(false);
        // The room chooses the successor, so `next` is found by watching who becomes master. The
        // third peer can only be named afterwards, as the one left over.
        ASSERT_TRUE(world.Until([&] {
            for (auto& p : world.peers)
                if (p.get() != &host && p->Net().IsMasterClient()) next = p.get();
            return next != nullptr;
        }));
        for (auto& p : world.peers)
            if (p.get() != &host && p.get() != next) third = p.get();
        world.Advance(0.5);
        ASSERT_TRUE(BotWorld::Agent(*next).IsActiveAndEnabled());
        const Vec3 before = BotWorld::Bot(*next).Position();
        const Vec3 seenBefore = BotWorld::Bot(*third).Position();
        world.Advance(6);
        EXPECT_GT(platform::Distance(before, BotWorld::Bot(*next).Position()), 1.0f);
        // The third peer does not simulate the bot, so movement there shows that the new master's
        // positions are being sent out, not merely that its own agent walks.
        EXPECT_GT(platform::Distance(seenBefore, BotWorld::Bot(*third).Position()), 1.0f);
        EXPECT_FALSE(MatchWorld::M(*next).GameOver);
        return;
    }
    FAIL() << "no seed made the host a survivor";
}

TEST(SurvivorBotTasks, AMasterClientChangeMidRescueFreesThePrisonersOnce) {
    // The old master's look at the cage key stops with its role; the new master looks afresh.
    for (bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the master leaves" : "the master hands over");
        // Reset for each of the two ways of losing the master. It ends the search after the first
        // seed that fits and lets the check below tell a test that ran from one that skipped every
        // seed.
        bool ran = false;
        for (std::uint64_t seed = 1; seed <= 8 && !ran; ++seed) {
            BotWorld world(3, seed);
            Peer& host = world.Master();
            if (MatchWorld::M(host)._enemyList.front() == host.Actor()) continue;  // the enemy's leaving ends the match
            ran = true;
            world.PlaceBot(kOpenFloor);
            for (int i = 1; i <= 4; ++i) {
                BotWorld::With(host, [&] { MatchWorld::M(host).AddPrisoner("prisoner" + std::to_string(i)); });
                world.Advance(0.3);
            }
            BotWorld::With(host, [&] { BotWorld::Agent(host).SetStopped(false); });
            ASSERT_TRUE(world.Until([&] {
                const FriendlyAiControl& c = BotWorld::Control(host);
                // `interacting` is also true during a look at an item. The distance to
                // rescueTarget makes sure that it is the cage key the bot is looking at.
                return c.interacting && platform::Distance(BotWorld::Bot(host).Position(), c.rescueTarget) <= 2.5f;
            }, 25)) << "the bot looks at the cage key";
            // Half-way through the three-second look. The next line confirms that the old master
            // has not released anyone yet, so the single release counted later must come after the
            // change.
            world.Advance(1.5);
            ASSERT_TRUE(world.Events(host, match::MyGameManager::ReleaseMessageEventCode).empty());
            Peer* next = nullptr;
            // For a hand-over this peer is the one named as the new master. When the host leaves,
            // the room decides, and the wait below replaces the choice with whoever really took
            // over.
            for (auto& p : world.peers)
                if (p.get() != &host && !next) next = p.get();
            if (leaves) {
                host.Net().LeaveRoom(false);
            } else {
                ASSERT_TRUE(host.Net().SetMasterClient(next->Net().LocalPlayer()));
            }
            ASSERT_TRUE(world.Until([&] {
                for (auto& p : world.peers)
                    if (p.get() != &host && p->Net().IsMasterClient()) return next = p.get(), true;
                return false;
            }));
            // The new master starts its look from the beginning, so it needs the full three
            // seconds and whatever walk is left. A look carried on by the old master would also
            // end in this time and show as a second release.
            world.Advance(8);
            for (auto& p : world.peers) {
                // A host that has left no longer hears the room, so its copy of the match cannot
                // show the release.
                if (leaves && p.get() == &host) continue;
                SCOPED_TRACE(p->name);
                EXPECT_EQ(world.Events(*p, match::MyGameManager::ReleaseMessageEventCode).size(), 1u);
                EXPECT_EQ(MatchWorld::M(*p).PrisonerNo(), 0);
            }
            if (!leaves) {
                EXPECT_FALSE(BotWorld::Control(host).interacting) << "the old master's look has ended";
            }
        }
        EXPECT_TRUE(ran) << "no seed made the host a survivor";
    }
}

TEST(SurvivorBotTasks, AHandOverDuringALookEndsTheSharedInteractStateOnEveryPeer) {
    // The old master's look stops without a word; the new one, whose copy has no target of its
    // own, must switch the shared "Interact" off, or every peer shows the bot looking for good.
    BotWorld world;
    world.RedItemAheadOfTheBot(1.5f);
    Peer& host = world.Master();
    ASSERT_TRUE(world.SensesAndBeginsTheLook());
    world.Advance(0.5);
    const int interact = platform::Animator::StringToHash("Interact");
    auto looking = [&](Peer& p) { return BotWorld::Bot(p).GetComponent<platform::Animator>()->GetBool(interact); };
    for (auto& p : world.peers) ASSERT_TRUE(looking(*p)) << p->name;
    Peer* next = nullptr;
    for (auto& p : world.peers)
        if (p.get() != &host && !next) next = p.get();
    ASSERT_TRUE(host.Net().SetMasterClient(next->Net().LocalPlayer()));
    // Keeps the fact that "Interact" was off at some moment. The item still lies in front of the
    // bot, so the new master may choose it and begin a look of its own within this second, which
    // would switch the state on again.
    std::vector<bool> ended(world.peers.size(), false);
    world.Until([&] {
        for (std::size_t i = 0; i < world.peers.size(); ++i) ended[i] = ended[i] || !looking(*world.peers[i]);
        return false;
    }, 1);
    for (std::size_t i = 0; i < world.peers.size(); ++i) EXPECT_TRUE(ended[i]) << world.peers[i]->name;
    EXPECT_FALSE(BotWorld::Control(host).interacting);
}

TEST(SurvivorBotTasks, ChoosesAKeyWithinThirtyUnitsAndGivesItUpTenSecondsLaterIfNotThere) {
    // The two distances lie either side of the 30-unit search, one well inside and one just
    // beyond.
    struct Case {
        float distance;
        bool chosen;
    } cases[] = {{20, true}, {32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("a key " + std::to_string(c.distance) + " units away");
        BotWorld world;
        world.ClearPickUps();
        world.PlaceBot(kOpenFloor);  // it stands, so it never gets there
        Peer& master = world.Master();
        world.Advance(10.5);  // past the give-up timers of whatever it went for before the clearing
        world.PlacePickUp(content::templates::kBlueKey, kOpenFloor + Vec3{c.distance, 0, 0});
        // Chosen by the next sense, within 2 s.
        ASSERT_EQ(world.Until([&] { return BotWorld::Control(master).pickupableTarget; }, 2.1), c.chosen);
        if (!c.chosen) continue;
        const double chosen = Now(master);
        ASSERT_TRUE(world.Until([&] { return !BotWorld::Control(master).pickupableTarget; }, 11));
        EXPECT_NEAR(Now(master) - chosen, 10.0, 0.05) << "the give-up timer";
    }
}

TEST(SurvivorBotTasks, ChoosesAKeyOfEveryColourWithoutAnyKeyHeld) {
    // Items and doors need a key in hand, keys do not. Each colour gets its own world so that no
    // key taken or chosen before can help the next one.
    for (const char* key : {content::templates::kBlueKey, content::templates::kRedKey, content::templates::kGreenKey}) {
        SCOPED_TRACE(key);
        BotWorld world;
        world.ClearPickUps();
        world.PlaceBot(kOpenFloor);
        world.Advance(10.5);  // past the give-up timers of whatever it went for before the clearing
        auto placed = world.PlacePickUp(key, kOpenFloor + Vec3{0, 0, 5});
        world.Sense();
        EXPECT_TRUE(BotWorld::Control(world.Master()).pickupableTarget);
        EXPECT_TRUE(BotWorld::Control(world.Master()).pickupTarget == placed);
    }
}

TEST(SurvivorBotTasks, WhileGoingForATargetItChoosesNoOther) {
    BotWorld world;
    world.ClearPickUps();
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    auto first = world.PlacePickUp(content::templates::kBlueKey, kOpenFloor + Vec3{0, 0, 5});
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupTarget == first);
    // The first key's collider is switched off here, so a new search could not find it again;
    // another key lies close by.
    BotWorld::With(master, [&] { first->GetComponent<platform::Collider>()->SetEnabled(false); });
    // Three units away against the first key's five. Were the bot to search again it would find
    // only this one, and the target would change.
    world.PlacePickUp(content::templates::kRedKey, kOpenFloor + Vec3{3, 0, 0});
    world.Sense();
    EXPECT_TRUE(BotWorld::Control(master).pickupTarget == first);
}

TEST(SurvivorBotTasks, ChoosesALockedDoorOnlyWithItsKey) {
    // The middle row has the key and differs from the last only in the door being open, so it
    // shows that an open door is no target. The last row proves that the spot is one from which
    // the door can be chosen at all.
    struct Case {
        const char* name;
        bool keyHeld, open, chosen;
    } cases[] = {{"no blue key", false, false, false}, {"held, the door open", true, true, false}, {"held, closed", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BotWorld world;
        world.ClearPickUps();
        Peer& master = world.Master();
        BotWorld::With(master, [&] {
            if (c.keyHeld) MatchWorld::M(master).SendMsg("<color=#FF0000>x</color> has picked up Blue key", 1);
            if (c.open)
                for (const auto& door : master.engine->Scenes().FindComponentsOfType<world::DoorManager>())
                    if (door->DoorType() == 1) door->OpenDoor();
        });
        // Lets the key line and the opening take effect before the bot is asked to choose.
        world.Advance(1.5);
        world.PlaceBot({-25, 0, 14});
        world.Sense();
        EXPECT_EQ(BotWorld::Control(master).pickupableTarget, c.chosen);
    }
}

TEST(SurvivorBotTasks, DecidesAfreshAtEachCaptureAboutHalfTheTimeAndAlwaysAtTheFourth) {
    BotWorld world;
    world.PlaceBot(kOpenFloor);  // it stands: the decision is all that is watched
    Peer& master = world.Master();
    int decided = 0, rescuing = 0;
    int rescuingAt[6] = {};  // by capture, the first to the third and the fifth
    for (int round = 0; round < 8; ++round) {
        for (int i = 1; i <= 5; ++i) {
            // The same name each time: what counts for the decision is how many captures there
            // have been, not who was caught.
            BotWorld::With(master, [&] { MatchWorld::M(master).AddPrisoner("prisoner"); });
            world.Advance(0.3);
            for (auto& p : world.peers) {
                SCOPED_TRACE(p->name + ", capture " + std::to_string(i));
                if (i == 4) {
                    EXPECT_TRUE(BotWorld::Control(*p).rescue);
                } else {
                    // The fourth capture stays out of the tally because it is certain, and would
                    // pull the share of rescues up. With two peers, eight rounds and four drawn
                    // captures, `decided` ends at 64.
                    ++decided;
                    rescuing += BotWorld::Control(*p).rescue ? 1 : 0;
                    rescuingAt[i] += BotWorld::Control(*p).rescue ? 1 : 0;
                }
            }
        }
        // Empties the jail so that the next round counts from its first capture again, and ends
        // the decision to rescue on both peers.
        BotWorld::With(master, [&] { MatchWorld::M(master).Release(); });
        world.Advance(0.3);
        for (auto& p : world.peers) EXPECT_FALSE(BotWorld::Control(*p).rescue) << p->name;
    }
    // Of 64 decisions more than 16 and fewer than 48 must be for a rescue, a wide band around the
    // expected 32.
    EXPECT_GT(rescuing, decided / 4) << rescuing << " of " << decided;
    EXPECT_LT(rescuing, decided * 3 / 4) << rescuing << " of " << decided;
    // Only the fourth commits every bot: each other capture is a draw, the third and the fifth included.
    const int perCapture = decided / 4;
    for (int i : {1, 2, 3, 5}) {
        EXPECT_GT(rescuingAt[i], 0) << "capture " << i;
        EXPECT_LT(rescuingAt[i], perCapture) << "capture " << i;
    }
}

TEST(SurvivorBotTasks, ARescuerGoingForAnItemTakesItBeforeTheCageKey) {
    BotWorld world;
    world.RedItemAheadOfTheBot(6);
    Peer& master = world.Master();
    // The item has to be chosen before the captures, since it is the earlier choice that puts it
    // ahead of the cage key. The four captures take 1.2 s, well within the 10 s before the pursuit
    // would lapse.
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupableTarget);
    for (int i = 1; i <= 4; ++i) {
        BotWorld::With(master, [&] { MatchWorld::M(master).AddPrisoner("prisoner" + std::to_string(i)); });
        world.Advance(0.3);
    }
    ASSERT_TRUE(BotWorld::Control(master).rescue);
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    // Waits for six units of walking and a three-second look. At the moment the item counts as
    // taken no release may have been sent, which settles the order of the two.
    ASSERT_TRUE(world.Until([&] { return MatchWorld::M(master).hasReditem; }, 8));
    EXPECT_TRUE(world.Events(master, match::MyGameManager::ReleaseMessageEventCode).empty()) << "the item first";
}

TEST(SurvivorBotTasks, ARescuerStillGoesForTheItemItChoseLastAfterGivingItUp) {
    // The rescue looks at the item it last chose, not at whether the pursuit is still on: an
    // item whose give-up timer has run out still comes before the cage key.
    BotWorld world;
    const Vec3 item = world.RedItemAheadOfTheBot(6)->Position();
    Peer& master = world.Master();
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupableTarget);
    // The item lies at (-12, 0, -2), so from here it is about 39 units away. PlaceBot also leaves
    // the bot standing, so it cannot come back into range while the timer runs.
    world.PlaceBot({27, 0, 0});  // out of the 30-unit search, so no sense chooses the item again
    ASSERT_GT(platform::Distance(item, BotWorld::Bot(master).Position()), 30.0f);
    ASSERT_TRUE(world.Until([&] { return !BotWorld::Control(master).pickupableTarget; }, 11)) << "given up";
    for (int i = 1; i <= 4; ++i) {
        BotWorld::With(master, [&] { MatchWorld::M(master).AddPrisoner("prisoner" + std::to_string(i)); });
        world.Advance(0.3);
    }
    ASSERT_TRUE(BotWorld::Control(master).rescue);
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    world.Advance(0.5);
    // Compared within a unit and not exactly, since the agent's destination lies on the mesh and
    // need not be the item's own position.
    EXPECT_LT(platform::Distance(BotWorld::Agent(master).Destination(), item), 1.0f) << "on its way to the item";
}

TEST(SurvivorBotTasks, ARescueOutranksAKeyItWasGoingFor) {
    // Only an item comes before the cage key; a key it had chosen waits.
    BotWorld world;
    world.ClearPickUps();
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    // Six units ahead, the same distance as the item in the tests above, so that only the kind of
    // pick-up differs.
    world.PlacePickUp(content::templates::kBlueKey, kOpenFloor + Vec3{0, 0, 6});
    world.Sense();
    ASSERT_TRUE(BotWorld::Control(master).pickupableTarget);
    ASSERT_EQ(BotWorld::Control(master).pickupTarget->Tag(), "Key");
    for (int i = 1; i <= 4; ++i) {
        BotWorld::With(master, [&] { MatchWorld::M(master).AddPrisoner("prisoner" + std::to_string(i)); });
        world.Advance(0.3);
    }
    ASSERT_TRUE(BotWorld::Control(master).rescue);
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    world.Advance(0.5);
    EXPECT_LT(platform::Distance(BotWorld::Agent(master).Destination(), BotWorld::Control(master).rescueTarget), 2.0f)
        << "on its way to the cage key";
}

TEST(SurvivorBotTasks, AReleaseWhileItWalksToTheCageKeyTurnsItAway) {
    BotWorld world;
    world.ClearPickUps();  // keys lie at way points; none is to draw it there
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    for (int i = 1; i <= 4; ++i) {
        BotWorld::With(master, [&] { MatchWorld::M(master).AddPrisoner("prisoner" + std::to_string(i)); });
        world.Advance(0.3);
    }
    BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    world.Advance(1);
    // A reference to the live component, so the checks after the release read its state at that
    // time and not the one from before.
    const FriendlyAiControl& bot = BotWorld::Control(master);
    ASSERT_LT(platform::Distance(BotWorld::Agent(master).Destination(), bot.rescueTarget), 2.0f) << "on its way to the cage key";
    // Far enough from the cage key that no look can have begun. The release then meets a bot that
    // is only walking, the one case this test is about.
    ASSERT_GT(platform::Distance(BotWorld::Bot(master).Position(), bot.rescueTarget), 4.0f);
    ASSERT_FALSE(bot.interacting);
    auto& animator = *BotWorld::Bot(master).GetComponent<platform::Animator>();
    const int timeout = platform::Animator::StringToHash("Timeout");
    // Taken before the release, because the trigger count covers the bot's whole life and only its
    // change says what the release did.
    const int timeouts = animator.TriggerCount(timeout);
    BotWorld::With(master, [&] { MatchWorld::M(master).Release(); });
    world.Advance(0.5);
    EXPECT_FALSE(bot.rescue);
    EXPECT_EQ(animator.TriggerCount(timeout), timeouts) << "no look to break off, so no \"Timeout\"";
    EXPECT_LT(FromNearestWayPoint(master, BotWorld::Agent(master).Destination()), 0.5f)
        << "the release halts it, and it patrols on from where it is";
}

TEST(SurvivorBotTasks, AReleaseDuringTheLookAtAnItemPlaysTimeoutAndTheItemIsStillTaken) {
    BotWorld world;
    world.RedItemAheadOfTheBot(1.5f);
    Peer& master = world.Master();
    ASSERT_TRUE(world.SensesAndBeginsTheLook());
    // One second into the look, so that the release falls in the middle of it. With the 0.3 and
    // 2.5 s below the total is 3.8 s, past the look's three: the item is taken on the original
    // schedule, without a new look.
    world.Advance(1);
    const int timeout = platform::Animator::StringToHash("Timeout");
    auto& animator = *BotWorld::Bot(master).GetComponent<platform::Animator>();
    const int before = animator.TriggerCount(timeout);
    BotWorld::With(master, [&] { MatchWorld::M(master).Release(); });
    world.Advance(0.3);
    EXPECT_EQ(animator.TriggerCount(timeout), before + 1);
    world.Advance(2.5);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(BotWorld::CountPickUps(*p, content::templates::kRedItem), 0);
        EXPECT_TRUE(MatchWorld::M(*p).hasReditem);
    }
}

TEST(SurvivorBotTasks, GameOverDestroysTheBotOnEveryPeer) {
    BotWorld world;
    Peer& master = world.Master();
    // Read while the bot still exists. The log check at the end needs the number after every copy
    // has gone.
    const int view = BotWorld::Bot(master).GetComponent<platform::NetworkView>()->ViewId();
    // A match may hear game over more than once; the bot goes once.
    for (auto& p : world.peers) MatchWorld::On(*p, [](match::MyGameManager& m) { m.EndGame(1); });
    world.Advance(1);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_TRUE(MatchWorld::M(*p).GameOver);
        // Bot() throws when the peer's scene has no survivor bot, so the exception is the proof
        // that the copy is gone.
        EXPECT_THROW(BotWorld::Bot(*p), std::runtime_error);
    }
    // The room notes a destroy that arrives for a view already removed. No such note for this view
    // means that the repeated end of the match did not send a second request.
    EXPECT_EQ(world.network.HostLog().Count(engine::RecordingLog::Level::Info, "for view " + std::to_string(view) + ", destroyed already"), 0u)
        << "one destroy of the bot went to the room";
}

TEST(SurvivorBotTasks, AHandOverSwitchesTheOldMastersAgentOffAtItsNextTick) {
    BotWorld world;
    Peer& host = world.Master();
    Peer* next = nullptr;
    for (auto& p : world.peers)
        if (p.get() != &host && !next) next = p.get();
    ASSERT_TRUE(BotWorld::Agent(host).IsActiveAndEnabled());
    ASSERT_TRUE(host.Net().SetMasterClient(next->Net().LocalPlayer()));
    // Waits for both sides of the change, since each peer learns of it on its own. Only when the
    // old master knows that it has lost the role can its next tick switch the agent off.
    ASSERT_TRUE(world.Until([&] { return next->Net().IsMasterClient() && !host.Net().IsMasterClient(); }));
    world.Advance(2.1);  // a sense is due within 2 s
    EXPECT_FALSE(BotWorld::Agent(host).IsActiveAndEnabled());
    EXPECT_TRUE(BotWorld::Agent(*next).IsActiveAndEnabled());
}

TEST(SurvivorBotBadInput, AWarpOffTheMeshIsLoggedAndTheBotWalksOnToAWayPoint) {
    BotWorld world;
    Peer& master = world.Master();
    // Announced beforehand because the failed warp logs an error on purpose.
    world.errors.Expect("cannot warp");
    world.Advance(2);
    // Somewhere that is no way point: a bot that kept it after the failed warp would not have
    // walked on as a failure should make it.
    const Vec3 elsewhere = kOpenFloor;
    const auto& wayPoints = MatchWorld::M(master).WayPoints;
    auto nearestWayPoint = [&](Vec3 p) {
        float best = 1e9f;
        for (const auto& w : wayPoints) best = std::min(best, platform::Distance(w->Position(), p));
        return best;
    };
    // Without this distance the test could not tell the old destination from a new way point, and
    // the half-unit check below would pass for a bot that had kept going where it was.
    ASSERT_GT(nearestWayPoint(elsewhere), 3.0f);
    const std::size_t before = master.engine->Log().Count(engine::RecordingLog::Level::Error, "cannot warp");
    BotWorld::With(master, [&] {
        // A failed assertion inside the lambda leaves only the lambda. Setpos is then skipped and
        // the count of logged errors below fails as well.
        ASSERT_TRUE(BotWorld::Agent(master).SetDestination(elsewhere));
        BotWorld::Control(master).Setpos({0, 50, 0});
    });
    EXPECT_EQ(master.engine->Log().Count(engine::RecordingLog::Level::Error, "cannot warp") - before, 1u);
    // No frame has run since the call, so the way point was drawn inside Setpos itself and not by
    // a later tick. The four seconds after it show that the agent also follows the new path.
    EXPECT_LT(nearestWayPoint(BotWorld::Agent(master).Destination()), 0.5f) << "it picked a way point at once";
    const Vec3 at = BotWorld::Bot(master).Position();
    world.Advance(4);
    EXPECT_GT(platform::Distance(at, BotWorld::Bot(master).Position()), 1.0f);
}

}  // namespace
}  // namespace bottest
