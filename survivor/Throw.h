#pragma once
// A survivor's stones: the throw button and the E key ask for a throw; the throw is a remote
// call, so every peer plays the throw animation, and when the animation lets go of the stone
// (its ThrowEvent) every peer launches a local, unnetworked stone of its own towards the aim
// point. Only the stone on the peer that judges the enemy can stun it; the others are seen.
//
// Which copies act: the owner's copy counts the stones, reads the button and the E key, runs
// the cool-down and chooses the standing throw; every peer's copy plays the sound and the
// animation and launches its own stone.

#include <cstdint>
#include <string>

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/NetworkedComponent.h"
#include "platform/RigidBody.h"

namespace survivor {

class Throw : public platform::NetworkedComponent {
public:
    /// The animation triggers: throw while moving, and while standing (the owner adds it).
    static constexpr int ThrowId = platform::Animator::StringToHash("Throw");
    static constexpr int StandingThrowId = platform::Animator::StringToHash("StandingThrow");
    /// Below this speed (world units per second) the thrower counts as standing.
    static constexpr float kStandingSpeed = 0.1f;
    /// How long the button stays blocked after a throw, seconds.
    static constexpr float kCoolDownSeconds = 3;

    // Set with the character.
    platform::Handle<platform::SceneObject> controlsCanvas;  ///< button and bar; shown to the owner only
    platform::Handle<platform::SceneObject> _objTransform;   ///< launch point: a new stone's pose
    std::string stoneTemplate;                               ///< the stone's object template
    platform::Handle<platform::Animator> animator;           ///< looked up before the first frame
    platform::Handle<platform::RigidBody> _rb;               ///< the owner's own body; its speed picks the clip
    std::int32_t maxStones = 100;                            ///< stones left (the owner's copy counts)
    platform::Handle<platform::Button> throwButton;
    platform::Handle<platform::Image> progressbar;  ///< cool-down bar, shown only during it; fill 0 to 1
    platform::Handle<platform::AudioSource> Source;  ///< its clip is the throw sound
    platform::Handle<platform::SceneObject> crosshair;  ///< aim point on the character
    platform::Handle<platform::SceneObject> crossImage;  ///< the crosshair on the owner's screen
    std::int32_t ThrowForce = 8;  ///< launch impulse, newton seconds (kg × world units per second)

    /// Asks for a throw: only the owner's copy, and only while stones are left. The cool-down
    /// blocks the button, not this call, so the E key can throw during it.
    void iniThrow();
    /// Remote call to all peers, no arguments: plays the throw on every copy.
    void RPC_Shoot();
    /// The stone leaves the hand (the throw clips' animation event): launches a local stone.
    void ThrowEvent();
    /// The cool-down of `time` seconds: fills the bar, then lets the button be pressed again.
    platform::Routine Timer(float time);

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnStart() override;
    void OnFrame() override;
    void OnAnimationEvent(platform::AnimationEvent event) override;

private:
    bool IsOwner() const;
};

}  // namespace survivor
