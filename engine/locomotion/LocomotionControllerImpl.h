#pragma once
// The engine's locomotion controller (platform/LocomotionController.h): input and view on the
// frame, the capsule's move on the physics step (CapsuleMover), both on the driving copy only.

#include <cstdint>
#include <memory>

#include "engine/locomotion/MoverSettings.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/LocomotionController.h"
#include "platform/LookInputSource.h"
#include "platform/NetworkView.h"
#include "platform/RigidBody.h"

namespace engine {

class CapsuleMover;
class ColliderLink;

/// Distances in world units, angles in degrees, speeds per second.
struct LocomotionSettings {
    /// The capsule's walk: skin, ledges, slopes, falling.
    MoverSettings mover;
    /// Turn of the view at a look axis's full deflection, degrees per second.
    float lookSpeed = 120;
    /// How fast the character turns to face where it walks, with a main camera.
    float turnSpeed = 720;
    /// The camera's place: this far from the point it looks at, which is this high above the
    /// character's position.
    float cameraDistance = 4;
    float cameraHeight = 1.6f;
    /// The camera's pitch, positive looking down: where it starts, and its limits.
    float startPitch = 15;
    float minPitch = -30;
    float maxPitch = 60;
};

class LocomotionControllerImpl final : public platform::LocomotionController {
public:
    LocomotionControllerImpl();
    ~LocomotionControllerImpl() override;

    void SetSpeed(float walk, float run) override;
    float WalkSpeed() const override { return walk_; }
    float RunSpeed() const override { return run_; }
    platform::Vec3 Velocity() const override;
    bool IsGrounded() const override { return state_.grounded; }
    bool TouchLook() const override { return touchLook_; }
    void SetTouchLook(bool on) override;

    // Engine side.
    /// Read at every step and frame.
    LocomotionSettings settings;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnLateFrame() override;

private:
    /// This copy moves the character (see the platform header).
    bool Drives() const;
    void MakeBodyKinematic();
    void FindLookPad();
    /// The scene's main camera, or nullptr.
    platform::Camera* MainCamera() const;
    /// The wanted walk, a horizontal vector of length 0 to 1, from the move axes and the view.
    platform::Vec3 WalkDirection() const;
    /// Turns the character towards `direction` by at most `degrees`.
    void TurnTowards(platform::Vec3 direction, float degrees);

    float walk_ = 2;
    float run_ = 6;
    bool touchLook_ = false;
    bool started_ = false;
    platform::Handle<platform::CapsuleCollider> capsule_;
    /// The engine's side of capsule_, found once and read while capsule_ says it lives: a cast
    /// on every step cost more than the rest of the step's set-up.
    const ColliderLink* capsuleLink_ = nullptr;
    platform::Handle<platform::RigidBody> body_;
    platform::Handle<platform::NetworkView> view_;
    platform::Handle<platform::LookInputSource> lookPad_;
    mutable platform::Handle<platform::Camera> camera_;
    mutable std::int64_t cameraFrame_ = -1;
    std::unique_ptr<CapsuleMover> mover_;
    MoverState state_;
    platform::Vec3 velocity_;  ///< driving copy: the last step's motion
    // Other copies: how the object moved over the last frame.
    platform::Vec3 seenVelocity_;
    platform::Vec3 seenPosition_;
    bool seenOnce_ = false;
    /// The view's heading and pitch, in degrees (see LocomotionSettings).
    float viewYaw_ = 0;
    float viewPitch_ = 0;
    /// The camera's turn for the view it was last worked out for (see OnLateFrame).
    struct Look {
        bool known = false;
        float pitch = 0, yaw = 0;
        platform::Quat turn;
    };
    Look look_;
};

}  // namespace engine
