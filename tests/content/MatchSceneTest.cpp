// The match scene hands the match manager what the default game is played with: the seats, the
// clock, the map's places each in its own list, and templates of the colours their names say.

#include <gtest/gtest.h>

#include <vector>

#include "content/MatchScene.h"
#include "content/TemplateNames.h"
#include "engine/Engine.h"
#include "match/MyGameManager.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/Image.h"
#include "platform/OutlineMarker.h"
#include "platform/OutlineRenderer.h"
#include "platform/TextLabel.h"
#include "tests/support/TempDir.h"
#include "world/KeyType.h"

namespace {

using platform::Vec3;

struct MatchScene : ::testing::Test {
    testsupport::TempDir profiles;
    std::unique_ptr<engine::Engine> engine;
    match::MyGameManager* manager = nullptr;

    void SetUp() override {
        engine::EngineConfig config = content::GameEngineConfig(content::MakeGameCatalog(content::DefaultMap()), 1);
        config.profileFolder = profiles.Path();
        engine = std::make_unique<engine::Engine>(config);
        platform::CurrentEngineScope current(*engine);
        engine->LoadSceneNow(content::kMatchScene);
        manager = match::MyGameManager::Existing();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        platform::CurrentEngineScope current(*engine);
        engine.reset();
    }
};

std::vector<Vec3> PositionsOf(const std::vector<platform::Handle<platform::SceneObject>>& places) {
    std::vector<Vec3> out;
    for (const auto& p : places) out.push_back(p->Position());
    return out;
}

std::vector<Vec3> CentresOf(const std::vector<platform::Handle<platform::Collider>>& volumes) {
    std::vector<Vec3> out;
    for (const auto& v : volumes) out.push_back(v->WorldBounds().Center());
    return out;
}

std::vector<Vec3> CentresOf(const std::vector<content::MapBox>& boxes) {
    std::vector<Vec3> out;
    for (const auto& b : boxes) out.push_back(b.center);
    return out;
}

// Rooms of eight: two hunters and six survivors, bots filling what people leave empty; a
// countdown of three seconds, a clock of 500, and twenty seconds for people to come in.
TEST_F(MatchScene, TheDefaultGameSeatsEightTwoHuntersAndSixSurvivorsOnAFiveHundredSecondClock) {
    EXPECT_EQ(manager->maxPlayers, 8);
    EXPECT_EQ(manager->EnemymaxPlayers, 2);
    EXPECT_EQ(manager->SurvivormaxPlayers, 6);
    EXPECT_EQ(manager->CountDownTime, 3.0f);
    EXPECT_EQ(manager->GameTime, 500.0f);
    EXPECT_EQ(manager->SecondsBeforeStart, 20.0);
}

// Each list holds the map's own places of its kind: the blue item goes behind the blue door,
// survivors start where survivors start and hunters where hunters do.
TEST_F(MatchScene, EachOfTheManagersPlaceListsHoldsTheMapsPlacesOfItsKind) {
    const content::MapData& map = *content::DefaultMap();
    EXPECT_EQ(PositionsOf(manager->BlueItemSpawnPoints), map.ItemPlaces(1));
    EXPECT_EQ(PositionsOf(manager->RedItemSpawnPoints), map.ItemPlaces(2));
    EXPECT_EQ(PositionsOf(manager->GreenItemSpawnPoints), map.ItemPlaces(3));
    EXPECT_EQ(PositionsOf(manager->WayPoints), map.wayPoints);
    EXPECT_EQ(CentresOf(manager->PlayerSpawnPoints), CentresOf(map.survivorSpawns));
    EXPECT_EQ(CentresOf(manager->EnemySpawnPoints), CentresOf(map.enemySpawns));
    ASSERT_TRUE(manager->LobbySpawnPoint);
    EXPECT_EQ(manager->LobbySpawnPoint->WorldBounds().Center(), map.lobbySpawn.center);
}

// The key and item the manager lays down for a colour are of that colour, and tagged so that a
// survivor's hands take them as a key or an item.
TEST_F(MatchScene, TheKeyAndItemTemplatesOfEachColourAreOfThatColour) {
    struct Case {
        std::string templateName;
        const char* tag;
        int colour;
    };
    const Case cases[] = {{manager->BlueKey, "Key", 1},   {manager->RedKey, "Key", 2},   {manager->GreenKey, "Key", 3},
                          {manager->BlueItem, "Item", 1}, {manager->RedItem, "Item", 2}, {manager->GreenItem, "Item", 3}};
    platform::CurrentEngineScope current(*engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        auto made = engine->Scenes().Instantiate(c.templateName, {}, {});
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->CompareTag(c.tag));
        const auto type = made->GetComponent<world::KeyType>();
        ASSERT_TRUE(type);
        EXPECT_EQ(type->Type(), c.colour);
    }
}

// A character comes with its bars off the screen: the interaction bar and the cool-down bars of
// the throw and the swing show only while what they measure runs.
TEST_F(MatchScene, ACharactersProgressBarsStartHidden) {
    platform::CurrentEngineScope current(*engine);
    for (const char* name : {content::templates::kSurvivor, content::templates::kEnemy}) {
        SCOPED_TRACE(name);
        auto made = engine->Scenes().Instantiate(name, {}, {});
        ASSERT_TRUE(made);
        int bars = 0;
        for (const auto& image : made->GetComponentsInChildren<platform::Image>(true)) {
            const platform::SceneObject& bar = image->Object();
            if (bar.Name().find("Bar") == std::string::npos && bar.Name().find("Progress") == std::string::npos) continue;
            ++bars;
            EXPECT_FALSE(bar.ActiveInHierarchy()) << bar.Name() << " shows before anything runs";
        }
        EXPECT_GE(bars, 1);
    }
}

// What the screen shows before anything is taken: no key, no item of three, nobody jailed; the
// scene itself in view, not behind the fade that only the countdown's end brings; and the exit
// not highlighted until the survivors may leave.
TEST_F(MatchScene, TheMatchBeginsWithEmptyCountsAndTheExitNotHighlighted) {
    ASSERT_TRUE(manager->ItemText && manager->noOfPrisonersText && manager->Keytext);
    EXPECT_EQ(manager->ItemText->Text(), "Items : 0/3");
    EXPECT_EQ(manager->noOfPrisonersText->Text(), "No Of Prisoners : 0");
    EXPECT_EQ(manager->Keytext->Text(), "");
    ASSERT_TRUE(manager->FadeImage);
    EXPECT_EQ(manager->FadeImage->Tint().a, 0) << "the lobby is hidden behind the fade";
    platform::CurrentEngineScope current(*engine);
    const auto exits = engine->Scenes().FindWithTag("ExitDoor");
    ASSERT_EQ(exits.size(), 1u);
    const auto markers = exits.front()->GetComponents<platform::OutlineMarker>();
    ASSERT_FALSE(markers.empty());
    for (const auto& marker : markers) EXPECT_FALSE(marker->Enabled()) << "the exit is highlighted from the start";
    const auto camera = engine->Scenes().MainCamera();
    ASSERT_TRUE(camera);
    const auto renderers = camera->Object().GetComponents<platform::OutlineRenderer>();
    ASSERT_FALSE(renderers.empty());
    for (const auto& renderer : renderers) EXPECT_FALSE(renderer->Enabled()) << "the outline is drawn from the start";
}

}  // namespace
