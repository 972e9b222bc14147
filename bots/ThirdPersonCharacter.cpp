/*
 * Turns a wanted velocity into body rotation and animator values; it does not move the body
 * itself. Move sets Forward, Turn and OnGround on the copy that is being steered. OnLateFrame
 * measures the real speed from the change in position on every copy, and where the object belongs
 * to another peer it works out Forward and Turn from that movement too. Triggers act on the local
 * animator alone, while the interaction state is sent to all peers.
 */
#include "bots/ThirdPersonCharacter.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "platform/GameClock.h"
#include "platform/Logger.h"
#include "platform/NetworkView.h"
#include "platform/PhysicsWorld.h"
#include "platform/SceneObject.h"

namespace bots {

namespace {

using platform::Animator;
using platform::Quat;
using platform::Vec3;

// The controller's parameters and the one remote call, named once.
constexpr int kForward = ThirdPersonCharacter::ForwardId;
constexpr int kTurn = Animator::StringToHash("Turn");
constexpr int kOnGround = Animator::StringToHash("OnGround");
constexpr int kSpeed = ThirdPersonCharacter::SpeedId;
constexpr int kAttack = Animator::StringToHash("Attack");
constexpr int kHurt = Animator::StringToHash("Hurt");
constexpr int kThrow = Animator::StringToHash("Throw");
constexpr int kTimeout = Animator::StringToHash("Timeout");
constexpr int kInteract = Animator::StringToHash("Interact");
constexpr const char* kSyncCall = "RPC_Sync";

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void ThirdPersonCharacter::OnCreate() {
    m_Animator = Object().GetComponent<Animator>();
    if (!m_Animator) Log().Error("ThirdPersonCharacter on " + Object().Name() + ": no Animator on the object");
}

platform::RemoteCallTable ThirdPersonCharacter::RemoteCalls() {
    return {platform::RemoteCall(kSyncCall, this, &ThirdPersonCharacter::RPC_Sync)};
}

void ThirdPersonCharacter::Move(Vec3 move, bool /*crouch*/, bool /*jump*/) {
    if (!Finite(move)) {
        // The controller calls every frame; one line says it, a line a frame would bury the log.
        if (!reportedBadMove_) {
            std::ostringstream text;
            text << "ThirdPersonCharacter on " << Object().Name() << ": desired velocity " << move
                 << " is not finite; ignored";
            Log().Error(text.str());
        }
        reportedBadMove_ = true;
        return;
    }
    reportedBadMove_ = false;

    // Only long vectors are cut: (0, 0, 3) becomes (0, 0, 1), while (0, 0, 0.4) keeps its length
    // and gives a slow walk.
    if (move.Length() > 1) move = move.Normalized();
    const Quat toLocal = Object().Rotation().Inverse();
    move = toLocal * move;
    CheckGroundStatus();
    // The normal comes from the world; it is turned into the body's frame with the velocity, so
    // that a slope reads the same whichever way the body faces on it.
    const Vec3 normal = toLocal * m_GroundNormal;
    // Takes away the part of the movement along the normal, leaving what runs along the ground.
    // Dividing by the squared length makes this hold for a normal that is not of length 1, and a
    // zero normal is skipped.
    const float normalSquared = normal.SquaredLength();
    if (normalSquared > 0) move -= normal * (Dot(move, normal) / normalSquared);
    // The angle is in radians, 0 straight ahead and positive towards +x: (1, 0, 1) gives 0.785, or
    // 45 degrees.
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;
    ApplyExtraTurnRotation();
    UpdateAnimator();
}

void ThirdPersonCharacter::CheckGroundStatus() {
    // The ray starts above the body's position, so m_GroundCheckDistance has to cover the lift as
    // well as the reach below the feet.
    const Vec3 from = Object().Position() + Vec3::Up() * kRayLift;
    if (auto hit = Physics().Raycast(from, -Vec3::Up(), m_GroundCheckDistance)) {
        m_GroundNormal = hit->normal;
        m_IsGrounded = true;
    } else {
        m_IsGrounded = false;
        m_GroundNormal = Vec3::Up();
    }
    // The agent places the body; motion baked into the clips would fight it.
    if (auto* animator = m_Animator.Get()) animator->applyRootMotion = false;
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
    const float t = std::clamp(m_ForwardAmount, 0.0f, 1.0f);
    // Blends the two turn speeds by forward movement. If they were 180 and 360, a forward amount
    // of 0.5 would give 270. Walking backwards counts as standing.
    const float turnSpeed = m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) * t;
    // Radians times degrees per second, taken as degrees: the turn the animations were tuned to.
    const float degrees = m_TurnAmount * turnSpeed * Clock().DeltaTime();
    if (degrees == 0) return;
    // The turn is about the body's own up axis. Normalising stops rounding errors from piling up
    // over many frames.
    Object().SetRotation((Object().Rotation() * Quat::AngleAxis(degrees, Vec3::Up())).Normalized());
}

void ThirdPersonCharacter::UpdateAnimator() {
    auto* animator = m_Animator.Get();
    if (!animator) return;
    const float dt = Clock().DeltaTime();
    animator->SetFloat(kForward, m_ForwardAmount, kParameterDamping, dt);
    animator->SetFloat(kTurn, m_TurnAmount, kParameterDamping, dt);
    animator->SetBool(kOnGround, m_IsGrounded);
}

// An object without a network view drives itself. The view is looked up on first use and kept.
bool ThirdPersonCharacter::Drives() const {
    if (!view_) view_ = Object().GetComponent<platform::NetworkView>();
    const platform::NetworkView* view = view_.Get();
    return !view || view->IsMine();
}

void ThirdPersonCharacter::OnLateFrame() {
    const Vec3 here = Object().Position();
    const float dt = Clock().DeltaTime();
    const Vec3 last = lastPosition_;
    const bool hadLast = hasLastPosition_;
    // Stored before any early return, so that a skipped frame leaves no old point behind to show
    // up later as a burst of speed.
    lastPosition_ = here;
    hasLastPosition_ = true;
    auto* animator = m_Animator.Get();
    if (!animator || !hadLast || !(dt > 0) || !Finite(here)) return;
    Vec3 velocity = (here - last) / dt;
    velocity.y = 0;  // the stride covers ground, not height
    const float speed = velocity.Length();
    // A step this fast is a warp, such as the one into the cage, and not a walk. A jump of 20
    // units in 0.02 s would read as 1000 units per second, so the animator keeps its values.
    if (speed > kJumpSpeed) return;
    animator->SetFloat(kSpeed, speed, kParameterDamping, dt);
    if (Drives()) return;
    // Capped at length 1 and turned into the body's frame as in Move, so both ways feed the
    // animator the same range.
    Vec3 move = speed > 1 ? velocity / speed : velocity;
    move = Object().Rotation().Inverse() * move;
    animator->SetFloat(kForward, move.z, kParameterDamping, dt);
    animator->SetFloat(kTurn, std::atan2(move.x, move.z), kParameterDamping, dt);
}

void ThirdPersonCharacter::Fire(int trigger) {
    if (auto* animator = m_Animator.Get()) animator->SetTrigger(trigger);
}

void ThirdPersonCharacter::AttackAnimation() { Fire(kAttack); }
void ThirdPersonCharacter::HurtAnimation() { Fire(kHurt); }
void ThirdPersonCharacter::ThrowAnimation() { Fire(kThrow); }
void ThirdPersonCharacter::Reset() { Fire(kTimeout); }

// The local animator is not set here; it changes when RPC_Sync runs, as on the other peers.
void ThirdPersonCharacter::InteractAnimation(bool value) {
    View().CallRemote(kSyncCall, platform::RemoteTarget::All, value);
}

void ThirdPersonCharacter::RPC_Sync(bool value) {
    if (auto* animator = m_Animator.Get()) animator->SetBool(kInteract, value);
}

}  // namespace bots
