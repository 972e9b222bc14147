#include "start/GameSettings.h"

#include "platform/Engine.h"

namespace start {

std::string GameSettings::NickName() const {
    const int suffix = platform::CurrentEngine().Random().Range(1, 10000);
    return _nickName + "####" + std::to_string(suffix);
}

}  // namespace start
