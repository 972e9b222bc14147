#pragma once
// The object template names of the game, as the match scene hands them to the match manager.

namespace content::templates {

inline constexpr const char* kSurvivor = "Player";
inline constexpr const char* kEnemy = "Enemy";
inline constexpr const char* kSurvivorBot = "PlayerAI";
inline constexpr const char* kEnemyBot = "EnemyAI";
inline constexpr const char* kBlueKey = "BlueKey";
inline constexpr const char* kRedKey = "RedKey";
inline constexpr const char* kGreenKey = "GreenKey";
inline constexpr const char* kBlueItem = "BlueItem";
inline constexpr const char* kRedItem = "RedItem";
inline constexpr const char* kGreenItem = "GreenItem";
/// One line of the match's message feed.
inline constexpr const char* kFeedLine = "FeedLine";

}  // namespace content::templates
