#pragma once
// The human enemy's stun and its walking speed. A stone that reaches the enemy on its owner's
// device stuns it for two seconds: it stands still and cannot swing. Stones are local objects
// every peer makes for itself, so only the owner's stones count.
//
// Which copies act: the owner's copy judges stone contacts, sends the stun and holds isHurt;
// every copy plays the stun ("Hurt", then "Timeout" 2 s later) from the remote call.

#include <optional>

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Handle.h"
#include "platform/LocomotionController.h"
#include "platform/NetworkView.h"
#include "platform/NetworkedComponent.h"
#include "platform/Routine.h"

namespace enemy {

class EnemyHealth : public platform::NetworkedComponent {
public:
    static constexpr int Hurt = platform::Animator::StringToHash("Hurt");
    static constexpr int Timeout = platform::Animator::StringToHash("Timeout");
    /// How long a stun lasts, seconds.
    static constexpr double kStunSeconds = 2;

    /// Stunned; only ever set on the owner's copy.
    bool IsHurt() const { return isHurt; }

    /// A stone hit the enemy: sends the stun unless one is running.
    void TakeDamage();
    /// Remote call, owner to all: runs the stun on every copy; one running is not extended.
    void RPC_StoneHit();

    bool isHurt = false;

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnStart() override;
    /// A stone's contact, with the character or the bat it carries; judged on the owner only.
    void OnTriggerEnter(platform::Collider& other) override;

private:
    /// Ends the stun: speeds back to EnemySpeed, "Timeout", isHurt cleared.
    platform::Routine resetSpeed();

    platform::Handle<platform::LocomotionController> _controller;
    platform::Handle<platform::Animator> animator_;
    platform::Handle<platform::NetworkView> view;
};

/// The human enemy's walk and run speed, world units per second: the room's "enemySpeed" as the
/// match manager holds it. Without a match manager, one error line and none.
std::optional<float> EnemySpeedOf(platform::Component& asking);

}  // namespace enemy
