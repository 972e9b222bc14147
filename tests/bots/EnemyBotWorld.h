#pragma once
// The enemy bot on the default map, on the loopback network: the survivors of a SurvivorWorld
// room (lobby characters from the game's template, with the real PlayerHealth, the match kept
// from starting) and one enemy bot from the game's template that the master client makes as a
// room object, as the match manager fills an enemy seat. Helpers reach any peer's copy of the
// bot and put it somewhere; a stand-in survivor (tagged "Player" on layer "Player", a kinematic
// capsule, no PlayerHealth unless asked) stands where the map has no room for a real one.

#include <string>

#include "bots/AICharacterControl.h"
#include "content/TemplateNames.h"
#include "platform/NavigationAgent.h"
#include "platform/RigidBody.h"
#include "tests/survivor/SurvivorWorld.h"

namespace bottest {

using bots::AICharacterControl;
using nettest::Peer;
using platform::SceneObject;
using platform::Vec3;
using survivortest::Facing;
using survivortest::SurvivorWorld;

struct EnemyBotWorld : SurvivorWorld {
    /// A bot at `at` facing `yaw`, chasing objects tagged `targetTag`; without `patrol` the map
    /// gives it no way points, so it stands and keeps its facing until it chases.
    explicit EnemyBotWorld(int peers = 2, Vec3 at = {-9, 0, -6}, float yaw = 0, std::string targetTag = "Player",
                           bool patrol = true)
        : SurvivorWorld(peers) {
        // Survivors wait in the jail, out of the bot's sight behind its walls, until a test moves them.
        for (int i = 0; i < peers; ++i) Put(i, {-2.0f + 1.3f * static_cast<float>(i), 0, 2}, 0);
        On(0, [&] {
            if (!patrol) MatchWorld::M(P(0)).WayPoints.clear();
            auto made = P(0).Net().InstantiateRoomObject(content::templates::kEnemyBot, at, Facing(yaw));
            if (!made) throw std::runtime_error("no enemy bot made");
            botId = made->GetComponent<platform::NetworkView>()->ViewId();
            // Before its first frame, so its first candidate list already uses it.
            made->GetComponent<AICharacterControl>()->targetTag = targetTag;
        });
        Advance(0.1);
    }

    SceneObject* BotOn(int on) { return P(on).Object(botId); }
    SceneObject& Bot(int on) {
        SceneObject* bot = BotOn(on);
        if (!bot) throw std::runtime_error(P(on).name + " has no copy of the bot");
        return *bot;
    }
    AICharacterControl& Control(int on) { return *Bot(on).GetComponent<AICharacterControl>(); }
    platform::NavigationAgent& Agent(int on) { return *Bot(on).GetComponent<platform::NavigationAgent>(); }
    /// The peer that simulates the bot now.
    int Master() {
        for (int i = 0; i < static_cast<int>(peers.size()); ++i)
            if (P(i).engine && P(i).service->InRoom() && P(i).Net().IsMasterClient()) return i;
        throw std::runtime_error("no master client");
    }
    /// Puts the bot at `at` facing `yaw` on the peer that drives it (the others follow).
    void PlaceBot(Vec3 at, float yaw) {
        const int m = Master();
        On(m, [&] {
            SceneObject& bot = Bot(m);
            bot.SetPosition(at);
            bot.SetRotation(Facing(yaw));
            if (auto* agent = bot.GetComponent<platform::NavigationAgent>().Get(); agent && agent->IsActiveAndEnabled())
                agent->Warp(at);
            bot.GetComponent<platform::TransformSync>()->Teleport();
        });
    }
    /// A stand-in survivor on peer `on`, local to it.
    SceneObject& StandIn(int on, Vec3 at) {
        platform::Engine& engine = *P(on).engine;
        platform::CurrentEngineScope current(engine);
        auto s = engine.Scenes().CreateObject("StandInSurvivor");
        s->SetTag("Player");
        s->SetLayer(engine.Physics().LayerIndex("Player"));
        s->SetPosition(at);
        auto& body = s->AddComponent<platform::RigidBody>();
        body.SetKinematic(true);
        auto& capsule = s->AddComponent<platform::CapsuleCollider>();
        capsule.SetHeight(2);
        capsule.SetRadius(0.5f);
        capsule.SetCenter({0, 1, 0});
        return *s;
    }

    int botId = 0;
};

}  // namespace bottest
