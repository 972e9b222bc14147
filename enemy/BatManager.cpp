/*
 * Hands the contacts of the bat's volume to the shared strike rule, together with a reference to
 * the swing's armed flag.
 */
#include "enemy/BatManager.h"

#include "enemy/BatAttack.h"
#include "enemy/BatStrike.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"

namespace enemy {

void BatManager::OnStart() { _source = Object().GetComponent<platform::AudioSource>(); }

void BatManager::OnTriggerEnter(platform::Collider& other) { Touch(other); }
// Needed when the bat already overlaps something as it is armed: the enter came while it was
// disarmed and had no effect.
void BatManager::OnTriggerStay(platform::Collider& other) { Touch(other); }

void BatManager::Touch(platform::Collider& other) {
    enemy::BatAttack* swing = BatAttack.Get();
    if (!swing) {
        if (!reportedMissingLink_) Log().Error("bat volume " + Object().Name() + " has no swing to serve; contacts dropped");
        reportedMissingLink_ = true;
        return;
    }
    enemy::StrikeWithBat(swing->_isAttacking, other, _source.Get());
}

}  // namespace enemy
