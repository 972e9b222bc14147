#include "survivor/Throw.h"

#include <limits>

#include "platform/GameClock.h"
#include "platform/InputDevice.h"
#include "platform/NetworkView.h"
#include "platform/SceneDirectory.h"

namespace survivor {

using platform::Handle;

platform::RemoteCallTable Throw::RemoteCalls() { return {platform::RemoteCall("RPC_Shoot", this, &Throw::RPC_Shoot)}; }

bool Throw::IsOwner() const { return View().IsMine(); }

void Throw::OnStart() {
    animator = Object().GetComponent<platform::Animator>();
    if (!IsOwner()) return;
    _rb = Object().GetComponent<platform::RigidBody>();
    controlsCanvas->SetActive(true);
    // The button lives under the character, but a handler must not outlive what it calls.
    Handle<Throw> self(this);
    throwButton->AddClickHandler([self] {
        if (Throw* t = self.Get()) t->iniThrow();
    });
    crossImage->SetActive(true);
}

void Throw::OnFrame() {
    if (IsOwner() && Input().GetKeyDown(platform::KeyCode::E)) iniThrow();
}

void Throw::iniThrow() {
    if (!IsOwner() || maxStones <= 0) return;
    View().CallRemote("RPC_Shoot", platform::RemoteTarget::All);
}

void Throw::RPC_Shoot() {
    Source->Play();
    animator->SetTrigger(ThrowId);
    if (!IsOwner()) return;
    maxStones -= 1;
    throwButton->SetInteractable(false);
    StartRoutine(Timer(kCoolDownSeconds));
    const float speed = _rb->Velocity().Length();
    // The animation controller gets both triggers for a standing thrower and picks the clip.
    animator->SetTrigger(speed < kStandingSpeed ? StandingThrowId : ThrowId);
}

platform::Routine Throw::Timer(float time) {
    progressbar->Object().SetActive(true);
    float progress = 0;
    // A cool-down of no length ends at its first step instead of never.
    const float rate = time > 0 ? 1 / time : std::numeric_limits<float>::infinity();
    do {
        progress += Clock().DeltaTime() * rate;
        progressbar->SetFillAmount(progress);
        co_await platform::NextFrame();
    } while (progress < 1);
    progressbar->Object().SetActive(false);
    throwButton->SetInteractable(true);
}

void Throw::OnAnimationEvent(platform::AnimationEvent event) {
    if (event == platform::AnimationEvent::ThrowEvent) ThrowEvent();
}

void Throw::ThrowEvent() {
    const platform::SceneObject& hand = *_objTransform;
    auto stone = Scenes().Instantiate(stoneTemplate, hand.Position(), hand.Rotation());
    if (!stone) return;  // the unknown template has been reported
    const platform::Vec3 direction = (crosshair->Position() - stone->Position()).Normalized();
    stone->GetComponent<platform::RigidBody>()->AddForce(direction * static_cast<float>(ThrowForce),
                                                         platform::ForceMode::Impulse);
}

}  // namespace survivor
