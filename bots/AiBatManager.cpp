/*
 * Passes each contact of the bat volume to StrikeWithBat, together with the bot's armed flag and
 * the hit sound.
 */
#include "bots/AiBatManager.h"

#include "bots/AICharacterControl.h"
#include "enemy/BatStrike.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"

namespace bots {

void AiBatManager::OnStart() { _source = Object().GetComponent<platform::AudioSource>(); }

void AiBatManager::OnTriggerEnter(platform::Collider& other) { Touch(other); }
void AiBatManager::OnTriggerStay(platform::Collider& other) { Touch(other); }

void AiBatManager::Touch(platform::Collider& other) {
    AICharacterControl* bot = aiCharacterControl.Get();
    if (!bot) {
        if (!reportedMissingLink_) Log().Error("bat volume " + Object().Name() + " has no bot to serve; contacts dropped");
        reportedMissingLink_ = true;
        return;
    }
    // The flag belongs to the bot, so a swing used up here is also over for AICharacterControl.
    enemy::StrikeWithBat(bot->_isAttacking, other, _source.Get());
}

}  // namespace bots
