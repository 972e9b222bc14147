#pragma once
// The game's scenes and its catalog: scene 0 the start scene, scene 1 the match scene assembled
// from a map with the match manager, its labels, feed panel, fade image and game-over screen.

#include <memory>

#include "content/MapData.h"
#include "engine/Catalog.h"
#include "engine/EngineConfig.h"
#include "platform/NetworkRoom.h"
#include "start/MatchRoom.h"

namespace content {

inline constexpr int kStartScene = 0;
inline constexpr int kMatchScene = 1;

/// Scene values of the match scene.
struct MatchSceneValues {
    int maxPlayers = 8;
    int enemySeats = 2;     ///< EnemymaxPlayers
    int survivorSeats = 6;  ///< SurvivormaxPlayers: with the enemy seats, bots fill a room to 8
    float countDownSeconds = 3;
    float gameSeconds = 500;
    double secondsBeforeStart = 20;
};

/// The match settings a quick-play room carries, as the start screen holds them when it creates
/// the room.
using QuickPlaySettings = start::MatchRoomSettings;

/// The room a quick-play player creates when no room is open: visible, open, eight seats, and the
/// match settings as room properties in the start screen's order ("enemySpeed", "enemyAiSpeed",
/// "playerSpeed", "playerAiSpeed", "TimeToStart").
platform::RoomOptions QuickPlayRoomOptions(const QuickPlaySettings& settings = {});

/// Every template and scene of the game, the match scene built on `map`.
std::shared_ptr<engine::Catalog> MakeGameCatalog(std::shared_ptr<const MapData> map, MatchSceneValues values = {});
/// The default map, parsed from the copy built into the program.
std::shared_ptr<const MapData> DefaultMap();
/// An engine configuration for one peer of the game: the game's layers and the catalog.
engine::EngineConfig GameEngineConfig(std::shared_ptr<const engine::Catalog> catalog, std::uint64_t seed);

}  // namespace content
