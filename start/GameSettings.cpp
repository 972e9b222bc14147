/*
 * Builds suffixed network nicknames and strips them again for display.
 */
#include "start/GameSettings.h"

#include "platform/Engine.h"

namespace start {

namespace {
constexpr const char* kNickNameSeparator = "####";
}  // namespace

std::string GameSettings::NickName() const {
    const int suffix = platform::CurrentEngine().Random().Range(1, 10000);
    return _nickName + kNickNameSeparator + std::to_string(suffix);
}

// "zorvi####42" gives "zorvi"; without a separator, find returns npos and the whole name stays.
std::string DisplayName(const std::string& nickName) { return nickName.substr(0, nickName.find(kNickNameSeparator)); }

}  // namespace start
