#pragma once
// Holds the MasterManager asset for as long as its scene is loaded, so the asset lookup finds
// it. Runs on every peer; no behaviour beyond holding.

#include <memory>

#include "platform/Component.h"
#include "platform/SceneDirectory.h"
#include "start/MasterManager.h"

namespace start {

class SingletonReferences : public platform::Component {
public:
    std::shared_ptr<MasterManager> mgr;

protected:
    void OnCreate() override {
        if (!mgr) return;
        Scenes().RegisterAsset(mgr);
        if (mgr->_gameSettings) Scenes().RegisterAsset(mgr->_gameSettings);
    }
};

}  // namespace start
