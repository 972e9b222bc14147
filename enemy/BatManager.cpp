#include "enemy/BatManager.h"

#include "enemy/BatAttack.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"
#include "survivor/ITakeDamage.h"

namespace enemy {

void BatManager::OnStart() { _source = Object().GetComponent<platform::AudioSource>(); }

void BatManager::OnTriggerEnter(platform::Collider& other) { Touch(other); }
void BatManager::OnTriggerStay(platform::Collider& other) { Touch(other); }

void BatManager::Touch(platform::Collider& other) {
    enemy::BatAttack* swing = BatAttack.Get();
    if (!swing) {
        if (!reportedMissingLink_) Log().Error("bat volume " + Object().Name() + " has no swing to serve; contacts dropped");
        reportedMissingLink_ = true;
        return;
    }
    if (!swing->_isAttacking) return;
    auto target = other.Object().GetComponent<survivor::ITakeDamage>();
    if (other.IsTrigger() && !target) return;
    if (auto* source = _source.Get()) source->Play();
    swing->_isAttacking = false;
    if (auto* hit = target.Get()) hit->TakeDamage();
}

}  // namespace enemy
