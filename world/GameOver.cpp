/*
 * Picks the victory or defeat panel once, in OnStart, from the match manager's Victory flag.
 */
#include "world/GameOver.h"

#include "match/MyGameManager.h"
#include "platform/Logger.h"

namespace world {

void GameOver::OnStart() {
    const match::MyGameManager* manager = match::MyGameManager::Existing();
    if (!manager) {
        Log().Error("the game-over screen has no match manager to tell victory from defeat");
        // Both panels keep the state they had.
        return;
    }
    victory->SetActive(manager->Victory);
    Defeat->SetActive(!manager->Victory);
}

}  // namespace world
