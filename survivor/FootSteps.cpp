/*
 * Turns body speed into step sounds, frame by frame. The ground test runs first; distance then
 * adds up only while grounded, and progress made before a jump is kept through the air.
 */
#include "survivor/FootSteps.h"

#include <utility>

#include "platform/GameClock.h"
#include "platform/RandomSource.h"
#include "platform/SceneObject.h"

namespace survivor {

void FootSteps::OnStart() {
    if (groundLayers == 0) groundLayers = 1;
    if (!body) body = Object().GetComponent<platform::RigidBody>();
}

void FootSteps::OnFrame() {
    CheckGround();
    const float speed = body->Velocity().Length();
    if (!isGrounded) return;
    stepCycleProgress += speed * Clock().DeltaTime();
    // At 3.6 units per second and the default spacing of 1.8, a step comes about every half
    // second.
    if (stepCycleProgress > distanceBetweenSteps) {
        stepCycleProgress = 0;
        PlayFootstep();
    }
}

void FootSteps::CheckGround() {
    previouslyGrounded = isGrounded;
    // With the defaults the sphere's bottom starts level with the object's position and is swept
    // to 0.3 below it.
    const platform::Vec3 from = Object().Position() + platform::Vec3::Up() * groundCheckHeight;
    isGrounded = Physics()
                     .SphereCast(from, groundCheckRadius, -platform::Vec3::Up(), groundCheckDistance, groundLayers,
                                 platform::TriggerQuery::Ignore)
                     .has_value();
    const bool first = !checkedOnce_;
    checkedOnce_ = true;
    if (!first && !previouslyGrounded && isGrounded) PlayFootstep();
}

void FootSteps::PlayFootstep() {
    auto& clips = m_FootstepSounds;
    // With one clip there is nothing else to choose; with none there is nothing to play.
    if (clips.empty()) return;
    if (clips.size() == 1) {
        FootAudioSrc->PlayOneShot(clips[0], 1);
        return;
    }
    // Slot 0, the last clip, is left out of the draw: three clips give 1 or 2. The swap then moves
    // the new clip into slot 0.
    const int n = Random().Range(1, static_cast<int>(clips.size()));
    FootAudioSrc->PlayOneShot(clips[n], 1);
    std::swap(clips[n], clips[0]);
}

}  // namespace survivor
