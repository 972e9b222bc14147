/*
 * Saves the raised open count before checking for a prompt, so the open counts either way.
 */
#include "start/GameManager.h"

#include <limits>

#include "platform/Logger.h"
#include "platform/SceneObject.h"
#include "platform/StoredSettings.h"

namespace start {

void GameManager::Init() {
    const int stored = Settings().GetInt(OpenCounterKey, 0);
    // Stops at the largest int, since adding one there would overflow.
    const int opens = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
    Settings().SetInt(OpenCounterKey, opens);
    if (!rateGame) {
        Log().Error("GameManager on " + Object().Name() + " has no rating prompt");
        return;
    }
    rateGame->Start(opens);
}

}  // namespace start
