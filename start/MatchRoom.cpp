/*
 * Turns the match settings into room options, each setting becoming one 32-bit float property.
 */
#include "start/MatchRoom.h"

namespace start {

platform::RoomOptions MatchRoomOptions(const MatchRoomSettings& settings) {
    using platform::NetworkValue;
    platform::RoomOptions options;
    options.visible = true;
    options.open = true;
    options.maxPlayers = 8;
    // Readers find a value by its exact key string, so renaming one here breaks them without a
    // compile error.
    options.properties = {
        {"enemySpeed", NetworkValue::Float32(settings.enemySpeed)},
        {"enemyAiSpeed", NetworkValue::Float32(settings.enemyAiSpeed)},
        {"playerSpeed", NetworkValue::Float32(settings.playerSpeed)},
        {"playerAiSpeed", NetworkValue::Float32(settings.playerAiSpeed)},
        {"TimeToStart", NetworkValue::Float32(settings.TimeToStart)},
    };
    return options;
}

}  // namespace start
