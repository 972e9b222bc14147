/*
 * A swing travels from the key or button through a remote call to every copy, and the clip's
 * animation events then open and close the time in which the bat can hit. The owner's enemy is
 * halted when the call arrives and gets its speed back in AttackEvent. The button and the bar
 * recover on a routine of their own, so the two endings do not wait for each other.
 */
#include "enemy/BatAttack.h"

#include "enemy/EnemyHealth.h"
#include "platform/GameClock.h"
#include "platform/InputDevice.h"
#include "platform/NetworkView.h"

namespace enemy {

using platform::AnimationEvent;

platform::RemoteCallTable BatAttack::RemoteCalls() {
    return {platform::RemoteCall("RPC_Bat", this, &BatAttack::RPC_Bat)};
}

bool BatAttack::IsOwner() const {
    auto view = Object().GetComponent<platform::NetworkView>();
    return view && view->IsMine();
}

void BatAttack::OnStart() {
    animator_ = Object().GetComponent<platform::Animator>();
    Source = Object().GetComponent<platform::AudioSource>();
    _controller = Object().GetComponent<platform::LocomotionController>();
    // Other copies leave the controls as they were built, so the template has to keep them
    // inactive.
    if (IsOwner())
        if (auto* canvas = controls.Get()) canvas->SetActive(true);
}

void BatAttack::OnFrame() {
    if (IsOwner() && Input().GetKeyDown(platform::KeyCode::B)) initAttack();
}

void BatAttack::initAttack() {
    if (!IsOwner()) return;
    // myHealth is a template link: when it is missing, reaching through it writes the error line
    // that points at the broken template, rather than swinging past a stun nobody can see.
    if (myHealth->IsHurt()) return;
    View().CallRemote("RPC_Bat", platform::RemoteTarget::All);
}

void BatAttack::RPC_Bat() {
    if (auto* animator = animator_.Get()) animator->SetTrigger(Attack);
    if (auto* source = Source.Get(); source && _clip) source->PlayOneShot(_clip);
    if (!IsOwner()) return;
    if (auto* button = attackButton.Get()) button->SetInteractable(false);
    StartRoutine(Timer(kCoolDownSeconds));
    if (auto* controller = _controller.Get()) controller->SetSpeed(0, 0);
}

platform::Routine BatAttack::Timer(float time) {
    if (auto* bar = progressbar.Get()) bar->Object().SetActive(true);
    float progress = 0;
    // Progress per second: a time of 1 gives a rate of 1, so a frame of 0.25 s fills a quarter of
    // the bar. The time must not be zero.
    const float rate = 1 / time;
    while (true) {
        progress += Clock().DeltaTime() * rate;
        if (auto* bar = progressbar.Get()) bar->SetFillAmount(progress);
        co_await platform::NextFrame();
        // Tested after the wait, so the full bar is kept until the next frame. Frames of 0.4 s
        // give 0.4, 0.8 and 1.2: the last fill may pass 1.
        if (progress >= 1) break;
    }
    if (auto* bar = progressbar.Get()) bar->Object().SetActive(false);
    if (auto* button = attackButton.Get()) button->SetInteractable(true);
}

void BatAttack::EnableAttack() { _isAttacking = true; }

void BatAttack::AttackEvent() {
    // Cleared ahead of the owner test because each copy's own clip armed its flag; a swing that
    // touched nothing ends here.
    _isAttacking = false;
    if (!IsOwner()) return;
    if (auto speed = EnemySpeedOf(*this))
        if (auto* controller = _controller.Get()) controller->SetSpeed(*speed, *speed);
}

void BatAttack::OnAnimationEvent(AnimationEvent event) {
    if (event == AnimationEvent::EnableAttack) EnableAttack();
    if (event == AnimationEvent::AttackEvent) AttackEvent();
}

}  // namespace enemy
