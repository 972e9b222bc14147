/*
 * Assembles the match scene and the catalog and configuration an engine starts from.
 * MakeGameCatalog registers the templates and pairs each scene number with a builder; the match
 * builder is a closure that carries the map and the scene values. When run, it builds the map and
 * navigation mesh first, then the camera, canvas and music, and at the end fills in MyGameManager
 * with handles to those objects, template names and numbers. The manager thus depends on
 * everything made before it.
 */
#include "content/MatchScene.h"

#include "content/DefaultMap.h"
#include "content/Layers.h"
#include "content/LobbyScene.h"
#include "content/MapBuilder.h"
#include "content/SceneParts.h"
#include "content/StartScene.h"
#include "content/TemplateNames.h"
#include "content/names/PersonNames.h"
#include "content/Templates.h"
#include "match/MyGameManager.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/CanvasGroup.h"
#include "platform/Image.h"
#include "platform/OutlineRenderer.h"
#include "platform/PointerArea.h"
#include "platform/TextLabel.h"
#include "survivor/Lookpad.h"
#include "world/GameOver.h"

namespace content {

namespace {
using platform::Handle;
using platform::SceneObject;

// The touch look pad over the screen, and the game-over screen's choice between its victory and
// defeat panels (the screen itself stays hidden until the match ends).
void AddLookPadAndGameOverParts(platform::Engine& engine, const Handle<SceneObject>& canvas,
                                const Handle<SceneObject>& gameOver) {
    auto pad = Child(engine, canvas, "TouchPad");
    pad->SetTag("TouchPad");
    pad->AddComponent<platform::PointerArea>();
    pad->AddComponent<platform::CanvasGroup>();
    pad->AddComponent<survivor::Lookpad>();

    auto victory = Child(engine, gameOver, "Victory");
    auto defeat = Child(engine, gameOver, "Defeat");
    // Both panels get their own inactive flag although the screen around them is hidden too;
    // otherwise switching the screen on would show victory and defeat together.
    victory->SetActive(false);
    defeat->SetActive(false);
    auto& screen = gameOver->AddComponent<world::GameOver>();
    screen.victory = victory;
    screen.Defeat = defeat;
}

void BuildMatchScene(platform::Engine& engine, const MapData& map, const MatchSceneValues& values) {
    // Comes first because BuildMap throws when a layer is missing, and then no camera, canvas or
    // manager has been made yet. The result is local: what the manager needs is copied into it as
    // handles further down.
    const BuiltMap built = BuildMap(engine, map);
    // Works from the boxes just built, so it must follow BuildMap. If the mesh cannot be built, an
    // error is logged and the rest of the scene is still assembled.
    BuildNavigationMesh(engine, built);

    auto camera = engine.Scenes().CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<platform::Camera>();
    camera->SetPosition({0, 30, -30});
    camera->SetRotation(platform::Quat::Euler(45, 0, 0));
    camera->AddComponent<platform::OutlineRenderer>().SetEnabled(false);  // the exit door turns it on

    auto canvas = engine.Scenes().CreateObject("Canvas");
    auto msgPanel = Child(engine, canvas, "MessagePanel");
    // The feed's label model stays outside the panel, with no text, so it shows nothing itself.
    auto feedModel = engine.Scenes().Instantiate(templates::kFeedLine, {}, {});
    feedModel->SetName("FeedLine");
    feedModel->SetParent(canvas, false);
    auto& fade = Child(engine, canvas, "Fade")->AddComponent<platform::Image>();
    // Alpha 0 keeps the image invisible at the start, though the object itself is active.
    fade.SetTint({0, 0, 0, 0});
    auto gameOver = Child(engine, canvas, "GameOver");
    gameOver->SetActive(false);
    AddLookPadAndGameOverParts(engine, canvas, gameOver);
    auto music = engine.Scenes().CreateObject("Music");
    auto& musicSource = music->AddComponent<platform::AudioSource>();
    musicSource.SetClip(std::make_shared<platform::AudioClip>(platform::AudioClip{"match", 120.0f}));
    // No call here starts the music; the source is handed to the manager below.
    musicSource.SetLoop(true);

    // The reference is used only to fill in fields during this function. Whatever has to reach the
    // manager later takes a Handle instead, as the quit button does.
    auto& manager = engine.Scenes().CreateObject("MyGameManager")->AddComponent<match::MyGameManager>();
    manager._AudioSource = Handle<platform::AudioSource>(&musicSource);
    manager.PlayerTemplate = templates::kSurvivor;
    manager.EnemyTemplate = templates::kEnemy;
    manager.EnemyAI = templates::kEnemyBot;
    manager.PlayerAI = templates::kSurvivorBot;
    manager.BlueKey = templates::kBlueKey;
    manager.RedKey = templates::kRedKey;
    manager.GreenKey = templates::kGreenKey;
    manager.BlueItem = templates::kBlueItem;
    manager.RedItem = templates::kRedItem;
    manager.GreenItem = templates::kGreenItem;
    manager.noOfPrisonersText = Label(engine, canvas, "Prisoners", "No Of Prisoners : 0");
    manager.Keytext = Label(engine, canvas, "Keys");
    manager.ItemText = Label(engine, canvas, "Items", "Items : 0/3");
    manager.topText = Label(engine, canvas, "TopText");
    manager.startTimer = Label(engine, canvas, "Timer");
    manager.msgPanel = msgPanel;
    manager.textobj = feedModel;
    manager.FadeImage = Handle<platform::Image>(&fade);
    manager.GOCanvas = gameOver;
    // The seat counts are passed on unchecked. With the defaults 2 enemy and 6 survivor seats add
    // up to the 8 players, and a caller that changes one of the three should keep that sum in
    // mind.
    manager.maxPlayers = values.maxPlayers;
    manager.EnemymaxPlayers = values.enemySeats;
    manager.SurvivormaxPlayers = values.survivorSeats;
    manager.CountDownTime = values.countDownSeconds;
    manager.GameTime = values.gameSeconds;
    manager.SecondsBeforeStart = values.secondsBeforeStart;
    manager.WayPoints = built.wayPoints;
    // Colours count from 1 here, so ItemPlaces(1) reads slot 0. A map that came through
    // LoadMapData has at least one place for each colour; a MapData filled in by hand has had no
    // such check.
    manager.BlueItemSpawnPoints = built.ItemPlaces(1);
    manager.RedItemSpawnPoints = built.ItemPlaces(2);
    manager.GreenItemSpawnPoints = built.ItemPlaces(3);
    manager.PlayerSpawnPoints.assign(built.survivorSpawns.begin(), built.survivorSpawns.end());
    manager.EnemySpawnPoints.assign(built.enemySpawns.begin(), built.enemySpawns.end());
    manager.LobbySpawnPoint = built.lobbySpawn;

    // The quit button stays on screen through the match and its game-over screen: it is how a
    // player leaves mid-match, and how everyone goes back to the start screen afterwards.
    auto& quit = Child(engine, canvas, "Quit")->AddComponent<platform::Button>();
    // Captures a handle and not the reference above, so a click that comes after the manager is
    // gone finds null and does nothing.
    quit.AddClickHandler([target = Handle<match::MyGameManager>(&manager)] {
        if (auto* m = target.Get()) m->Quit();
    });
}
}  // namespace

// Forwards to the start screen's code, so the room options are put together in one place and a
// change there applies here too.
platform::RoomOptions QuickPlayRoomOptions(const QuickPlaySettings& settings) { return start::MatchRoomOptions(settings); }

std::shared_ptr<engine::Catalog> MakeGameCatalog(std::shared_ptr<const MapData> map, MatchSceneValues values) {
    auto catalog = std::make_shared<engine::Catalog>();
    RegisterTemplates(*catalog);
    catalog->AddScene(kStartScene, "Start", BuildStartScene);
    // The closure shares ownership of the map and copies the values, so the catalog stays usable
    // after the caller lets go of both. The map is dereferenced only when the scene is built, so a
    // null pointer would not show up here.
    catalog->AddScene(kMatchScene, "Match",
                      [map, values](platform::Engine& engine) { BuildMatchScene(engine, *map, values); });
    AddLobbyScenes(*catalog);
    return catalog;
}

std::shared_ptr<const MapData> DefaultMap() {
    // Parsed on the first call and shared by later ones; the language makes this initialisation
    // thread-safe. If parsing throws, nothing is stored and the next call tries again.
    static const std::shared_ptr<const MapData> parsed = std::make_shared<const MapData>(LoadMapData(DefaultMapJson()));
    return parsed;
}

engine::EngineConfig GameEngineConfig(std::shared_ptr<const engine::Catalog> catalog, std::uint64_t seed) {
    engine::EngineConfig config;
    config.catalog = std::move(catalog);
    config.seed = seed;
    // BuildMap looks for these layers and throws without them, so an engine configured without
    // this line could not build the match scene.
    config.layers = GameLayers();
    config.personNames = DefaultPersonNames();
    return config;
}

}  // namespace content
