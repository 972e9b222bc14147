// The bots' navigation agents and the default map's mesh agree on how wide a body is, and an
// agent wider than the mesh was built for says so once when it takes its place on it.

#include <gtest/gtest.h>

#include <memory>

#include "content/DefaultMap.h"
#include "content/Layers.h"
#include "content/MapBuilder.h"
#include "content/TemplateParts.h"
#include "engine/Engine.h"
#include "platform/NavigationAgent.h"
#include "tests/bots/EnemyBotWorld.h"
#include "tests/bots/FriendlyAiControlFixture.h"

namespace {

using platform::NavigationAgent;
using platform::Vec3;

// Mesh and agent are each compared with the same character radius, which ties them to one another
// as well. Changing the constant moves both expectations, while changing just one side fails here.
TEST(BotAgentRadius, BothBotsAreAsWideAsTheMeshOfTheMapTheyWalk) {
    bottest::EnemyBotWorld enemy(2);
    const int m = enemy.Master();
    EXPECT_FLOAT_EQ(enemy.P(m).engine->Navigation().AgentRadius(), content::kCharacterRadius);
    EXPECT_FLOAT_EQ(enemy.Agent(m).radius, content::kCharacterRadius);

    bottest::BotWorld survivor;
    nettest::Peer& master = survivor.Master();
    EXPECT_FLOAT_EQ(master.engine->Navigation().AgentRadius(), content::kCharacterRadius);
    EXPECT_FLOAT_EQ(bottest::BotWorld::Agent(master).radius, content::kCharacterRadius);
}

// Both walkers share one engine, map and log, so each case has to be measured against the state it
// started from.
TEST(BotAgentRadius, AnAgentWiderThanTheMeshSaysSoOnceAndStillWalks) {
    engine::EngineConfig config;
    config.layers = content::GameLayers();
    engine::Engine eng(config);
    auto map = content::BuildMap(eng, content::LoadMapData(content::DefaultMapJson()));
    ASSERT_TRUE(content::BuildNavigationMesh(eng, map));
    const Vec3 open{-12, 0, -8};
    struct Case {
        float radius;
        std::size_t errors;
    } cases[] = {{content::kCharacterRadius, 0}, {content::kCharacterRadius + 0.3f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radius));
        // The log keeps errors from earlier cases, so only the growth from this count is compared.
        const std::size_t before = eng.Log().Count(engine::RecordingLog::Level::Error, "clear of walls");
        auto body = eng.Scenes().CreateObject("Walker");
        body->SetPosition(open);
        auto& agent = body->AddComponent<NavigationAgent>();
        // Set before the first frame runs, so the agent already has this width when it is placed
        // on the mesh.
        agent.radius = c.radius;
        for (int i = 0; i < 3; ++i) eng.Frame(1.0f / 60);
        ASSERT_TRUE(agent.SetDestination(open + Vec3{4, 0, 0}));
        // One simulated second. With the three frames above, the agent lives through 63 frames, so
        // an error raised per frame would show as far more than the single one expected.
        for (int i = 0; i < 60; ++i) eng.Frame(1.0f / 60);
        EXPECT_EQ(eng.Log().Count(engine::RecordingLog::Level::Error, "clear of walls") - before, c.errors);
        // Over half of the 4 units to the destination, which shows that the wide agent is reported
        // but not held back.
        EXPECT_GT(platform::Distance(body->Position(), open), 2.0f);
        // Clears the starting point for the next walker, which is created at the same position.
        eng.Scenes().Destroy(*body);
    }
}

}  // namespace
