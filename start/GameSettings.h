#pragma once
// The settings asset: the version text that peers must share and the default display name.

#include <string>

#include "platform/DataAsset.h"

namespace start {

class GameSettings : public platform::DataAsset {
public:
    std::string _gameVersion = "0.0.1";
    std::string _nickName = "zorvi";

    const std::string& GameVersion() const { return _gameVersion; }
    /// A fresh network nickname: the display name, "####" and a number from 1 to 9999 drawn
    /// anew on every call from the current peer's generator.
    std::string NickName() const;
};

/// What is shown of a network nickname: the part before its first "####".
std::string DisplayName(const std::string& nickName);

}  // namespace start
