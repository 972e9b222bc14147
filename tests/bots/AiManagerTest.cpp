#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "survivor/PlayerHealth.h"
#include "tests/bots/FriendlyAiControlFixture.h"

namespace bottest {
namespace {

bool InsideTagged(Peer& peer, const char* tag, Vec3 p) {
    for (const auto& object : peer.engine->Scenes().FindWithTag(tag)) {
        auto collider = object->GetComponent<platform::Collider>();
        if (!collider) continue;
        const platform::Bounds box = collider->WorldBounds();
        if (p.x >= box.min.x && p.x <= box.max.x && p.z >= box.min.z && p.z <= box.max.z) return true;
    }
    return false;
}

// Within the box the jail's walls enclose (the cage area and the room around it).
bool InsideJail(Peer& peer, Vec3 p) {
    const auto cage = peer.engine->Scenes().FindWithTag("CageSpawn");
    if (cage.empty() || !cage.front()->Parent()) return false;
    const int jailLayer = peer.engine->Physics().LayerIndex("Jail");
    bool any = false;
    platform::Bounds box{};
    for (const auto& wall : cage.front()->Parent()->Children()) {
        auto collider = wall->GetComponent<platform::Collider>();
        if (!collider || wall->Layer() != jailLayer) continue;
        const platform::Bounds b = collider->WorldBounds();
        if (!any) box = b;
        box.min.x = std::min(box.min.x, b.min.x), box.min.z = std::min(box.min.z, b.min.z);
        box.max.x = std::max(box.max.x, b.max.x), box.max.z = std::max(box.max.z, b.max.z);
        any = true;
    }
    return any && p.x > box.min.x && p.x < box.max.x && p.z > box.min.z && p.z < box.max.z;
}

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
        BotWorld::With(master, [&] { BotWorld::Agent(master).SetStopped(false); });
    }
}

}  // namespace
}  // namespace bottest
