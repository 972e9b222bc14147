// The remote settings built into the program give a new room every match setting they publish.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/ShippedRemoteSettings.h"

namespace {

TEST(ShippedRemoteSettings, EveryMatchSettingIsPublishedAndReachesTheRoom) {
    const auto file = nlohmann::json::parse(content::ShippedRemoteSettingsJson());
    const start::MatchRoomSettings room = content::ShippedMatchSettings();
    const std::pair<const char*, float> published[] = {{"EnemySpeed", room.enemySpeed},
                                                       {"EnemyAiSpeed", room.enemyAiSpeed},
                                                       {"PlayerSpeed", room.playerSpeed},
                                                       {"PlayerAiSpeed", room.playerAiSpeed},
                                                       {"TimeToStart", room.TimeToStart}};
    for (const auto& [key, value] : published) {
        ASSERT_TRUE(file.contains(key)) << key << " is left to the start screen's own value";
        EXPECT_FLOAT_EQ(value, file.at(key).get<float>()) << key;
        EXPECT_GT(value, 0) << key;
    }
    // The start screen takes fetched values only when they name an app version.
    EXPECT_GT(file.value("AppVersion", 0.0), 0.0);
}

}  // namespace
