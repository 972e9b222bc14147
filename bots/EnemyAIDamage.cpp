/*
 * Passes a stone's entry into the trigger volume on to the linked bot as damage, on the master
 * client alone, and logs an error if no bot is linked.
 */
#include "bots/EnemyAIDamage.h"

#include "bots/AICharacterControl.h"
#include "platform/Engine.h"
#include "platform/NetworkService.h"
#include "platform/SceneObject.h"

namespace bots {

void EnemyAIDamage::OnTriggerEnter(platform::Collider& other) {
    if (!GetEngine().HasNetwork() || !Network().IsMasterClient()) return;
    if (!other.Object().CompareTag("Stone")) return;
    if (auto* bot = ai.Get()) {
        bot->TakeDamage();
    } else {
        Log().Error("stone-hit volume " + Object().Name() + " has no bot to stun");
    }
}

}  // namespace bots
