#include "bots/AiBatManager.h"

#include "bots/AICharacterControl.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"
#include "survivor/ITakeDamage.h"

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
    if (!bot->_isAttacking) return;
    auto target = other.Object().GetComponent<survivor::ITakeDamage>();
    if (other.IsTrigger() && !target) return;
    if (auto* source = _source.Get()) source->Play();
    bot->_isAttacking = false;
    if (auto* hit = target.Get()) hit->TakeDamage();
}

}  // namespace bots
