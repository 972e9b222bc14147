/*
 * A stone's contact on the owner's copy becomes a remote call that starts the stun on every copy,
 * and a routine on each copy ends it. The owner's isHurt flag gates both the sending and the
 * arrival of that call. EnemySpeedOf supplies the speed at the start and again after a stun.
 */
#include "enemy/EnemyHealth.h"

#include "match/MyGameManager.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"

namespace enemy {

std::optional<float> EnemySpeedOf(platform::Component& asking) {
    if (auto* manager = match::MyGameManager::Existing()) return manager->EnemySpeed();
    asking.Log().Error(asking.Object().Name() + ": no match manager to give the enemy's speed; speeds kept");
    return std::nullopt;
}

platform::RemoteCallTable EnemyHealth::RemoteCalls() {
    return {platform::RemoteCall("RPC_StoneHit", this, &EnemyHealth::RPC_StoneHit)};
}

void EnemyHealth::OnStart() {
    view = Object().GetComponent<platform::NetworkView>();
    _controller = Object().GetComponent<platform::LocomotionController>();
    if (auto speed = EnemySpeedOf(*this))
        if (auto* controller = _controller.Get()) controller->SetSpeed(*speed, *speed);
    animator_ = Object().GetComponent<platform::Animator>();
}

void EnemyHealth::OnTriggerEnter(platform::Collider& other) {
    auto* own = view.Get();
    if (own && own->IsMine() && other.Object().CompareTag("Stone")) TakeDamage();
}

void EnemyHealth::TakeDamage() {
    if (isHurt) return;
    View().CallRemote("RPC_StoneHit", platform::RemoteTarget::All);
}

void EnemyHealth::RPC_StoneHit() {
    // On the owner, a second call sent before the first one arrived is dropped here, so the stun
    // keeps its first end time.
    if (isHurt) return;
    if (auto* animator = animator_.Get()) animator->SetTrigger(Hurt);
    if (auto* own = view.Get(); own && own->IsMine()) {
        isHurt = true;
        if (auto* controller = _controller.Get()) controller->SetSpeed(0, 0);
    }
    StartRoutine(resetSpeed());
}

platform::Routine EnemyHealth::resetSpeed() {
    co_await platform::Wait(kStunSeconds);
    // Runs on every copy, though only the owner's was halted. Without a speed the lines below
    // still run, so the stun ends all the same.
    if (auto speed = EnemySpeedOf(*this))
        if (auto* controller = _controller.Get()) controller->SetSpeed(*speed, *speed);
    if (auto* animator = animator_.Get()) animator->SetTrigger(Timeout);
    isHurt = false;
}

}  // namespace enemy
