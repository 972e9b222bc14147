#pragma once
// The human enemy's bat swing: the B key or the attack button asks for it, a remote call plays it
// on every copy, and the swing clip's events arm and disarm the bat that BatManager reads.
//
// Which copies act: every peer's copy plays the swing ("Attack", the swing sound) and is armed by
// its own clip; only the owner's copy reads the key, sends the swing, stops and frees the enemy,
// and runs the attack button's cool-down.

#include <memory>

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Handle.h"
#include "platform/Image.h"
#include "platform/LocomotionController.h"
#include "platform/NetworkedComponent.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

namespace enemy {

class EnemyHealth;

class BatAttack : public platform::NetworkedComponent {
public:
    /// The swing trigger of the animation controller.
    static constexpr int Attack = platform::Animator::StringToHash("Attack");
    /// Length of the attack button's cool-down after each swing, seconds.
    static constexpr float kCoolDownSeconds = 1;

    // Editor links.
    /// The on-screen controls (attack button and bar); shown on the owner's device only.
    platform::Handle<platform::SceneObject> controls;
    platform::Handle<EnemyHealth> myHealth;
    /// The swing sound, played through Source on every copy.
    std::shared_ptr<const platform::AudioClip> _clip;
    platform::Handle<platform::Button> attackButton;
    /// The cool-down bar: active only during the cool-down, filling from 0 to 1.
    platform::Handle<platform::Image> progressbar;

    /// The bat is armed: its first contact is a hit. Set by EnableAttack, cleared by the bat's
    /// first contact (BatManager) or by AttackEvent.
    bool _isAttacking = false;

    /// Asks for a swing: refused unless this copy is the owner's and the enemy is not stunned.
    /// Neither the cool-down nor an armed bat refuses it.
    void initAttack();
    /// Remote call, owner to all: plays the swing; on the owner also stops the enemy and starts
    /// the cool-down.
    void RPC_Bat();
    /// Swing clip event, when the bat starts to hit: arms the bat.
    void EnableAttack();
    /// Swing clip event, at its end: disarms the bat; the owner's enemy walks again at EnemySpeed.
    void AttackEvent();

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnStart() override;
    void OnFrame() override;
    void OnAnimationEvent(platform::AnimationEvent event) override;

private:
    /// The cool-down: the button stays blocked and the bar fills for `time` seconds.
    platform::Routine Timer(float time);
    bool IsOwner() const;

    platform::Handle<platform::LocomotionController> _controller;
    platform::Handle<platform::AudioSource> Source;
    platform::Handle<platform::Animator> animator_;
};

}  // namespace enemy
