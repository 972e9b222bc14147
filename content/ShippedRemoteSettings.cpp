/*
 * Lays the numbers of the built-in settings text over a default MatchRoomSettings, using a table
 * that pairs each JSON key with the field it fills.
 */
#include "content/ShippedRemoteSettings.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace content {

start::MatchRoomSettings ShippedMatchSettings() {
    // Parsing with exceptions off yields a discarded value on bad syntax, which is not an object,
    // so the next line catches that case too.
    const nlohmann::json values = nlohmann::json::parse(ShippedRemoteSettingsJson(), nullptr, false);
    if (!values.is_object()) throw std::runtime_error("content/remote-settings.json: not a JSON object");
    start::MatchRoomSettings room;
    // The pointers lead into the local room, so the loop writes straight into the result. Keys
    // outside this table are ignored.
    const std::pair<const char*, float*> fields[] = {{"EnemySpeed", &room.enemySpeed},
                                                     {"EnemyAiSpeed", &room.enemyAiSpeed},
                                                     {"PlayerSpeed", &room.playerSpeed},
                                                     {"PlayerAiSpeed", &room.playerAiSpeed},
                                                     {"TimeToStart", &room.TimeToStart}};
    for (const auto& [key, field] : fields) {
        const auto it = values.find(key);
        if (it == values.end()) continue;
        if (!it->is_number())
            throw std::runtime_error(std::string("content/remote-settings.json: ") + key + ": not a number");
        *field = it->get<float>();
    }
    return room;
}

}  // namespace content
