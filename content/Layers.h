#pragma once
// The game's named layers, for EngineConfig::layers. Every engine that runs the game needs them
// before a map is built, since the map puts its doors, keys and jail on them.

#include <map>
#include <string>

namespace content {

/// Index → name: 8 "Player", 9 "Enemy", 10 "Interactable", 11 "Jail".
std::map<int, std::string> GameLayers();

}  // namespace content
