#pragma once
// A running match on the default map with human peers and one survivor bot. The human enemy is
// switched off on every peer, so only the stand-ins a test places are seen as the enemy, and the
// map's keys and items can be cleared so that only what a test places is there to take.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/AiManager.h"
#include "bots/FriendlyAiControl.h"
#include "content/TemplateNames.h"
#include "platform/Collider.h"
#include "platform/NavigationAgent.h"
#include "platform/RigidBody.h"
#include "platform/TransformSync.h"
#include "tests/match/MatchFixture.h"
#include "world/KeyType.h"

namespace bottest {

using bots::AiManager;
using bots::FriendlyAiControl;
using matchtest::MatchWorld;
using nettest::Peer;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;

/// Open floor, clear of walls, the jail and the map's volumes.
inline constexpr Vec3 kOpenFloor{-12, 0, -8};

/// `humans` human peers (one of them the enemy) and one survivor bot.
inline content::MatchSceneValues OneBot(int humans) {
    content::MatchSceneValues values = matchtest::QuickMatch(400);
    values.maxPlayers = humans + 1;
    values.enemySeats = 1;
    values.survivorSeats = humans;  // humans - 1 human survivors and one bot
    return values;
}

class BotWorld : public MatchWorld {
public:
    explicit BotWorld(int humans = 2, std::uint64_t seed = 1) : MatchWorld(OneBot(humans), seed) {
        Room(humans);
        EXPECT_TRUE(UntilRunning(15));
        for (auto& p : peers)
            for (const auto& view : p->engine->Scenes().FindComponentsOfType<platform::NetworkView>())
                if (auto* v = view.Get(); v && v->Object().Name() == content::templates::kEnemy) v->Object().SetActive(false);
        Advance(0.1);
    }

    Peer& Master() {
        for (auto& p : peers)
            if (p->engine && p->Net().InRoom() && p->Net().IsMasterClient()) return *p;
        throw std::runtime_error("no master client");
    }
    static SceneObject& Bot(Peer& peer) {
        for (const auto& view : peer.engine->Scenes().FindComponentsOfType<platform::NetworkView>())
            if (auto* v = view.Get(); v && v->Object().Name() == content::templates::kSurvivorBot) return v->Object();
        throw std::runtime_error(peer.name + " has no survivor bot");
    }
    static FriendlyAiControl& Control(Peer& peer) { return *Bot(peer).GetComponent<FriendlyAiControl>(); }
    static AiManager& Identity(Peer& peer) { return *Bot(peer).GetComponent<AiManager>(); }
    static platform::NavigationAgent& Agent(Peer& peer) { return *Bot(peer).GetComponent<platform::NavigationAgent>(); }

    /// Runs `call` with the peer's engine current.
    template <class F>
    static decltype(auto) With(Peer& peer, F&& call) {
        platform::CurrentEngineScope current(*peer.engine);
        return call();
    }

    /// The master puts the bot at `position` facing `yaw` degrees, standing (agent stopped).
    void PlaceBot(Vec3 position, float yaw = 0) {
        Peer& master = Master();
        With(master, [&] {
            auto& agent = Agent(master);
            agent.Warp(position);
            agent.SetStopped(true);
            Bot(master).SetRotation(Quat::Euler(0, yaw, 0));
            Bot(master).GetComponent<platform::TransformSync>()->Teleport();
        });
        Advance(0.1);
    }

    /// A stand-in for the enemy on the master, `distance` units from the bot at `angle` degrees
    /// right of its forward direction.
    SceneObject& EnemyStandIn(float distance, float angle) {
        Peer& master = Master();
        return With(master, [&]() -> SceneObject& {
            SceneObject& bot = Bot(master);
            const Vec3 direction = Quat::AngleAxis(angle, Vec3::Up()) * bot.Forward();
            auto enemy = master.engine->Scenes().CreateObject("EnemyStandIn");
            enemy->SetTag("Enemy");
            enemy->SetLayer(master.engine->Physics().LayerIndex("Enemy"));
            enemy->SetPosition(bot.Position() + direction * distance);
            enemy->AddComponent<platform::RigidBody>().SetKinematic(true);
            auto& capsule = enemy->AddComponent<platform::CapsuleCollider>();
            capsule.SetHeight(2);
            capsule.SetRadius(0.5f);
            capsule.SetCenter({0, 1, 0});
            return *enemy;
        });
    }

    /// The master destroys every key and item of the map.
    void ClearPickUps() {
        Peer& master = Master();
        With(master, [&] {
            for (const auto& key : master.engine->Scenes().FindComponentsOfType<world::KeyType>())
                if (auto* k = key.Get()) master.Net().Destroy(k->Object());
        });
        Advance(0.3);
    }
    /// A room-owned key or item made by the master at `position`.
    platform::Handle<SceneObject> PlacePickUp(const char* templateName, Vec3 position) {
        Peer& master = Master();
        auto made = With(master, [&] { return master.Net().InstantiateRoomObject(templateName, position, Quat::Identity()); });
        Advance(0.3);
        return made;
    }
    /// The bot alone on the open floor, its side holding the red key, and the red item `ahead`
    /// units in front of it, the only pick-up of the map: what the bot's look may choose.
    platform::Handle<SceneObject> RedItemAheadOfTheBot(float ahead) {
        ClearPickUps();
        PlaceBot(kOpenFloor);
        Peer& master = Master();
        With(master, [&] { MatchWorld::M(master).SendMsg("<color=#FF0000>x</color> has picked up Red key", 1); });
        return PlacePickUp(content::templates::kRedItem, kOpenFloor + Vec3{0, 0, ahead});
    }
    /// The master's bot senses, walks to what it chose and begins its timed look at it.
    ::testing::AssertionResult SensesAndBeginsTheLook() {
        Peer& master = Master();
        Sense();
        if (!Control(master).pickupableTarget) return ::testing::AssertionFailure() << "it chose nothing to take";
        With(master, [&] { Agent(master).SetStopped(false); });
        if (!Until([&] { return Control(master).interacting; }, 5))
            return ::testing::AssertionFailure() << "its look did not begin within 5 s";
        return ::testing::AssertionSuccess();
    }
    static int CountPickUps(Peer& peer, const char* templateName) { return CountObjects(peer, templateName, true); }

    /// The master's bot senses now, as its 2-second tick does.
    void Sense() {
        Peer& master = Master();
        With(master, [&] { Control(master).SearchForObjs(); });
    }
};

}  // namespace bottest
