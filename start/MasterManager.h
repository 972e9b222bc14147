#pragma once
// The asset through which the settings asset is found.

#include <memory>

#include "start/GameSettings.h"
#include "start/ScriptableObjectSingleton.h"

namespace start {

class MasterManager : public ScriptableObjectSingleton<MasterManager> {
public:
    std::shared_ptr<start::GameSettings> _gameSettings;

    /// The settings of the loaded MasterManager; nullptr when it is not loaded (the lookup has
    /// written its error line).
    static std::shared_ptr<start::GameSettings> GameSettings() {
        auto manager = Instance();
        return manager ? manager->_gameSettings : nullptr;
    }
};

}  // namespace start
