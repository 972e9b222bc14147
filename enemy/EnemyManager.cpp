/*
 * Settles the name label once at the start, by who owns the network view; with no owner known the
 * text stays as it was.
 */
#include "enemy/EnemyManager.h"

#include "platform/NetworkView.h"
#include "platform/SceneObject.h"
#include "start/GameSettings.h"

namespace enemy {

void EnemyManager::OnStart() {
    auto* label = text.Get();
    if (!label) return;
    if (View().IsMine()) {
        label->Object().SetActive(false);
        return;
    }
    if (auto owner = View().Owner()) label->SetText(start::DisplayName(owner->NickName()));
}

}  // namespace enemy
