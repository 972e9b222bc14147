/*
 * Checks, in simulated multi-peer matches, where the survivor bot stands and which prison flags it
 * carries when it is captured and when the jail is released. A capture starts with HitOn damaging
 * one peer's copy of the bot; time is then advanced, and the flags and positions are read back
 * from the peers' own copies. Releases are called on the master, and the tests stop the agent
 * there first when the landing spot matters. InsideTagged and InsideJail turn scene colliders into
 * ground-plane areas, so the position checks ignore height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "survivor/PlayerHealth.h"
#include "tests/bots/FriendlyAiControlFixture.h"

namespace bottest {
namespace {

bool InsideTagged(Peer& peer, const char* tag, Vec3 p) {
    for (const auto& object : peer.engine->Scenes().FindWithTag(tag)) {
        auto collider = object->GetComponent<platform::Collider>();
        // Tagged objects without a collider have no area and are passed over, so if none has one
        // the answer is false.
        if (!collider) continue;
        const platform::Bounds box = collider->WorldBounds();
        // Edges count as inside. The bounds are aligned to the world axes, so a rotated collider
        // covers more ground here than its own shape does.
        if (p.x >= box.min.x && p.x <= box.max.x && p.z >= box.min.z && p.z <= box.max.z) return true;
    }
    return false;
}

// Within the box the jail's walls enclose (the cage area and the room around it).
bool InsideJail(Peer& peer, Vec3 p) {
    // The walls are found as siblings of the first CageSpawn object, so this relies on both
    // sharing one parent; without a cage or a parent no point counts as inside.
    const auto cage = peer.engine->Scenes().FindWithTag("CageSpawn");
    if (cage.empty() || !cage.front()->Parent()) return false;
    const int jailLayer = peer.engine->Physics().LayerIndex("Jail");
    bool any = false;
    platform::Bounds box{};
    for (const auto& wall : cage.front()->Parent()->Children()) {
        auto collider = wall->GetComponent<platform::Collider>();
        if (!collider || wall->Layer() != jailLayer) continue;
        const platform::Bounds b = collider->WorldBounds();
        // The first wall seeds the box. Growing from the zeroed box instead would pull the world
        // origin into the jail. With walls spanning x 10 to 11 and 20 to 21, the result runs from
        // 10 to 21, wall thickness included.
        if (!any) box = b;
        box.min.x = std::min(box.min.x, b.min.x), box.min.z = std::min(box.min.z, b.min.z);
        box.max.x = std::max(box.max.x, b.max.x), box.max.z = std::max(box.max.z, b.max.z);
        any = true;
    }
    // With no wall on the Jail layer the box means nothing, so the answer is false.
    return any && p.x > box.min.x && p.x < box.max.x && p.z > box.min.z && p.z < box.max.z;
}

// Damages only the given peer's copy; whatever the other peers show afterwards has to reach them
// through the match itself, which is why callers advance time before checking.
void HitOn(Peer& peer) {
    BotWorld::With(peer, [&] { BotWorld::Bot(peer).GetComponent<survivor::PlayerHealth>()->TakeDamage(); });
}

TEST(SurvivorBotIdentity, IsJailedOnEveryPeerByNameAndReleasedForAnyLaterCapture) {
    BotWorld world;
    Peer& master = world.Master();
    Peer& other = *world.peers.back();
    ASSERT_NE(&master, &other);
    const std::string name = BotWorld::Identity(master).AIName();
    ASSERT_FALSE(name.empty());
    for (auto& p : world.peers) {
        EXPECT_EQ(BotWorld::Identity(*p).AIName(), name) << p->name;
        EXPECT_EQ(BotWorld::Identity(*p).text->Text(), name) << p->name;
    }

    // The second pass shows that a release leaves the bot able to be caught again.
    for (int capture = 1; capture <= 2; ++capture) {
        SCOPED_TRACE("capture " + std::to_string(capture));
        HitOn(other);  // the bat touched the copy on a peer that does not drive the bot
        world.Advance(3);
        for (auto& p : world.peers) {
            SCOPED_TRACE(p->name);
            EXPECT_TRUE(BotWorld::Identity(*p).inPrison);
            EXPECT_TRUE(BotWorld::Control(*p).isInJail);
            // Jailed bots wander within the jail, so after a few seconds it may have left the cage area.
            EXPECT_TRUE(InsideJail(*p, BotWorld::Bot(*p).Position()));
            const auto lines = MatchWorld::Events(*p, match::MyGameManager::BottomMessageEventCode);
            // The event list is not cleared between passes, so it holds one line after the first
            // capture and two after the second. Stopping here on a mismatch also keeps back() off
            // an empty list.
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(capture));
            EXPECT_NE(lines.back().payload.at(0).AsString().find(name), std::string::npos);
        }
        BotWorld::With(master, [&] {
            BotWorld::Agent(master).SetStopped(true);  // so it stands where the release puts it
            MatchWorld::M(master).Release();
        });
        world.Advance(1);
        for (auto& p : world.peers) {
            SCOPED_TRACE(p->name);
            EXPECT_FALSE(BotWorld::Identity(*p).inPrison);
            EXPECT_FALSE(BotWorld::Control(*p).isInJail);
            EXPECT_TRUE(InsideTagged(*p, "Respawn", BotWorld::Bot(*p).Position()));
        }
        // Undoes the stop so that the next capture begins with a bot that can move.
        BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    }
}

TEST(SurvivorBotIdentity, EachReleasePutsItAtOnceOnEveryPeerAtARandomPointOfARandomReleaseArea) {
    BotWorld world;
    Peer& master = world.Master();
    Peer& other = *world.peers.back();
    ASSERT_NE(&master, &other);
    const std::size_t areas = master.engine->Scenes().FindWithTag("Respawn").size();
    // With a single area the check that different ones get used could not pass.
    ASSERT_GE(areas, 2u);
    std::vector<Vec3> landed;
    std::vector<std::size_t> areasUsed;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("release " + std::to_string(round + 1));
        // The capture, too, puts it in the jail at once: the other peer never shows it on the way.
        const Vec3 caught = BotWorld::Bot(other).Position();
        bool slid = false;
        HitOn(master);
        // The condition returns false throughout, so this runs the full half second and serves as
        // a sampler of what the other peer shows. A position counts as sliding when it is over 1
        // unit from the capture point and still outside the jail.
        world.Until([&] {
            const Vec3 p = BotWorld::Bot(other).Position();
            slid = slid || (platform::Distance(p, caught) > 1.0f && !InsideJail(other, p));
            return false;
        }, 0.5);
        EXPECT_EQ(BotWorld::Agent(master).speed, 0) << "a hit bot stands until it is caged";
        // Keeps sampling through the rest of the capture, 3 seconds in total, so that a late slide
        // is caught too.
        world.Until([&] {
            const Vec3 p = BotWorld::Bot(other).Position();
            slid = slid || (platform::Distance(p, caught) > 1.0f && !InsideJail(other, p));
            return false;
        }, 2.5);
        EXPECT_FALSE(slid) << "shown between where it was caught and the jail";
        ASSERT_TRUE(BotWorld::Identity(master).inPrison);
        EXPECT_EQ(BotWorld::Agent(master).speed, MatchWorld::M(master).PlayerAiSpeed()) << "and walks again in the jail";
        BotWorld::With(master, [&] {
            BotWorld::Agent(master).SetStopped(true);  // so it stands where the release puts it
            MatchWorld::M(master).Release();
        });
        // The other peer shows it in the jail until the teleport arrives, then where the master
        // put it: never on the way between.
        std::vector<Vec3> shown;
        world.Until([&] {
            shown.push_back(BotWorld::Bot(other).Position());
            return false;
        }, 1);
        // Read after the sampling; the agent is stopped, so this is still the spot where the
        // release put it.
        const Vec3 at = BotWorld::Bot(master).Position();
        for (const Vec3& p : shown) {
            // The 0.05 on each axis allows for small differences between the peers' copies.
            const bool there = std::abs(p.x - at.x) < 0.05f && std::abs(p.z - at.z) < 0.05f;
            if (!InsideJail(other, p) && !there) {
                ADD_FAILURE() << "shown at " << p << " on the way to " << at;
                break;
            }
        }
        landed.push_back(at);
        const auto release = master.engine->Scenes().FindWithTag("Respawn");
        for (std::size_t i = 0; i < release.size(); ++i) {
            const platform::Bounds box = release[i]->GetComponent<platform::Collider>()->WorldBounds();
            if (at.x >= box.min.x && at.x <= box.max.x && at.z >= box.min.z && at.z <= box.max.z) areasUsed.push_back(i);
        }
        BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    }
    // std::unique drops only neighbouring repeats, so the indices must be sorted first: 1, 0, 1
    // becomes 0, 1, 1 and then two distinct areas.
    std::sort(areasUsed.begin(), areasUsed.end());
    EXPECT_GT(std::unique(areasUsed.begin(), areasUsed.end()) - areasUsed.begin(), 1) << "the area is drawn each time";
    // Compares each pair of the six landings, 15 in all, so a repeated point shows up even between
    // rounds far apart.
    for (std::size_t i = 0; i < landed.size(); ++i)
        for (std::size_t j = i + 1; j < landed.size(); ++j)
            EXPECT_GT(platform::Distance(landed[i], landed[j]), 0.01f) << "and so is the point in it: " << i << ", " << j;
}

// A release frees whoever is in the jail; a bot that is out on the map is not one of them and
// stays where it is, on every peer.
TEST(SurvivorBotIdentity, AReleaseLeavesABotThatIsNotAPrisonerWhereItStands) {
    BotWorld world;
    world.PlaceBot(kOpenFloor);
    Peer& master = world.Master();
    const Vec3 at = BotWorld::Bot(master).Position();
    BotWorld::With(master, [&] {
        // Gives the release a prisoner who is not the bot, so the jail is not empty when it is
        // called.
        MatchWorld::M(master).AddPrisoner("someone");
        MatchWorld::M(master).Release();
    });
    world.Advance(1);
    for (auto& p : world.peers) {
        SCOPED_TRACE(p->name);
        EXPECT_FALSE(BotWorld::Identity(*p).inPrison);
        // Each peer's copy is measured against the master's position from before the release, with
        // 0.3 units of slack.
        EXPECT_LT(platform::Distance(BotWorld::Bot(*p).Position(), at), 0.3f);
        EXPECT_FALSE(InsideTagged(*p, "Respawn", BotWorld::Bot(*p).Position()));
    }
}

}  // namespace
}  // namespace bottest
