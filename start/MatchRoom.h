#pragma once
// The room a player creates to start a match when no room is open: visible, open, eight seats,
// and the match settings as room properties, which the match manager reads when it is created.

#include "platform/NetworkRoom.h"

namespace start {

/// The match settings a new room carries, as 32-bit floats.
struct MatchRoomSettings {
    float enemySpeed = 6;     ///< walk and run speed of a human enemy, world units per second
    float enemyAiSpeed = 2;   ///< navigation speed of the enemy bot, world units per second
    float playerSpeed = 4;    ///< walk and run speed of a human survivor, world units per second
    float playerAiSpeed = 4;  ///< speed of a survivor bot, world units per second
    float TimeToStart = 30;   ///< seconds
};

/// Room properties in this order: "enemySpeed", "enemyAiSpeed", "playerSpeed", "playerAiSpeed",
/// "TimeToStart"; the default lobby, no name (the service gives one).
platform::RoomOptions MatchRoomOptions(const MatchRoomSettings& settings);

}  // namespace start
