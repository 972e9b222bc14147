#pragma once
// Footstep sounds of a character: a step every `distanceBetweenSteps` walked on the ground, by
// its rigid body's speed, and one when it lands after being off the ground. The clip just
// played is never the next one.
//
// Which copies act: every peer's, for every character that carries it (not networked).

#include <memory>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/PhysicsWorld.h"
#include "platform/RigidBody.h"

namespace survivor {

class FootSteps : public platform::Component {
public:
    platform::Handle<platform::AudioSource> FootAudioSrc;  ///< plays the steps
    /// The step sounds, two or more. Slot 0 holds the clip played last.
    std::vector<std::shared_ptr<const platform::AudioClip>> m_FootstepSounds;
    float groundCheckHeight = 0.5f;    ///< start of the ground test above the character, world units
    float groundCheckRadius = 0.5f;    ///< radius of the ground test's sphere, world units
    float groundCheckDistance = 0.3f;  ///< how far down the sphere is swept, world units
    platform::LayerMask groundLayers = 1;  ///< layers that count as ground; empty means the first layer
    float distanceBetweenSteps = 1.8f;     ///< world units walked between two steps
    /// The body whose speed drives the steps; the one on this object when not set.
    platform::Handle<platform::RigidBody> body;
    float stepCycleProgress = 0;  ///< world units walked since the last step
    bool previouslyGrounded = false;
    bool isGrounded = false;

    /// The ground test; plays the landing step when the character touches ground again.
    void CheckGround();
    /// Plays a clip other than the last one, and remembers it in slot 0.
    void PlayFootstep();

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    /// The first test only finds out where the character stands; it is no landing.
    bool checkedOnce_ = false;
};

}  // namespace survivor
