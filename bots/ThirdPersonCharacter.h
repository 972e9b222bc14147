#pragma once
// The animation driver of a bot's body: turns the body towards the velocity its navigation agent
// wants and sets the locomotion parameters of the Animator on the same object; fires the action
// triggers; shares the "Interact" state with every peer. It never moves the body: the agent
// moves the position, and root motion stays off.
//
// Which copies act:
//   Move                  the copy that drives the bot (the master client's), called by the bot's
//                         controller once per frame.
//   the body's motion     every copy, after each frame: "Speed" follows the body's ground speed
//                         as it moved this frame. The copies that do not drive (whose network view
//                         is not theirs) also read "Forward" and "Turn" from that motion, as Move
//                         would from that velocity, so the locomotion cycle and its footfalls
//                         play everywhere with no animation state on the wire: the transform
//                         synchroniser's motion carries it.
//   the four triggers     this peer only, wherever the bot's own calls run them.
//   InteractAnimation     any peer; it sends "RPC_Sync", which runs on every peer, the sender
//                         included, and sets "Interact" there.
//
// The Animator must be on the object before this component is added: it is looked up once, at
// creation. Without one, that lookup writes one error line and the calls leave the animation
// alone (Move still turns the body).
//
// Bad input: a desired velocity with a non-finite component changes nothing and writes one
// error line, once for a run of such frames. A "RPC_Sync" from a peer with a missing or
// wrong-typed argument, or for an object gone on this peer, is dropped by the networking side with
// one error line.

#include "platform/Animator.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/NetworkView.h"
#include "platform/NetworkedComponent.h"

namespace bots {

class ThirdPersonCharacter : public platform::NetworkedComponent {
public:
    /// The locomotion parameters it sets: the forward amount (−1 … 1) and the ground speed
    /// (units per second).
    static constexpr int ForwardId = platform::Animator::StringToHash("Forward");
    static constexpr int SpeedId = platform::Animator::StringToHash("Speed");

    // Editor values.
    float m_MovingTurnSpeed = 360;      ///< degrees per second, turning while at full forward amount
    float m_StationaryTurnSpeed = 180;  ///< degrees per second, turning while not moving forward
    /// Units: length of the ground ray, cast down from 0.1 above the feet. At 0.1 the ray ends
    /// at the feet, so a body standing exactly on the floor is at the edge of its reach and is
    /// seen grounded only now and then; a template wants a little more.
    float m_GroundCheckDistance = 0.1f;

    /// Turns the body towards `move`, the desired velocity in world space (units per second), and
    /// sets "Forward", "Turn" (both damped over 0.1 s) and "OnGround". `crouch` and `jump` are
    /// ignored.
    void Move(platform::Vec3 move, bool crouch = false, bool jump = false);

    void AttackAnimation();  ///< fires "Attack"
    void HurtAnimation();    ///< fires "Hurt"
    void ThrowAnimation();   ///< fires "Throw"
    void Reset();            ///< fires "Timeout"

    /// Units per second: a body that moved faster than this in one frame was put somewhere
    /// (warped, teleported) and did not walk there; that frame leaves the parameters alone.
    static constexpr float kJumpSpeed = 30;

    /// Sends "RPC_Sync"(value) to all peers.
    void InteractAnimation(bool value);
    /// Remote call: sets "Interact" to `value`.
    void RPC_Sync(bool value);

    // The result of the last Move.
    bool IsGrounded() const { return m_IsGrounded; }
    float TurnAmount() const { return m_TurnAmount; }  ///< radians, right of forward positive
    float ForwardAmount() const { return m_ForwardAmount; }  ///< −1 … 1
    /// The ground's normal under the body, straight up when the ray found none.
    platform::Vec3 GroundNormal() const { return m_GroundNormal; }

protected:
    void OnCreate() override;
    void OnLateFrame() override;
    platform::RemoteCallTable RemoteCalls() override;

private:
    /// The ray starts this far above the body's position, so that ground at the feet is hit from
    /// above. Units.
    static constexpr float kRayLift = 0.1f;
    /// Seconds the locomotion parameters take to follow a new value.
    static constexpr float kParameterDamping = 0.1f;

    void CheckGroundStatus();
    void ApplyExtraTurnRotation();
    void UpdateAnimator();
    void Fire(int trigger);
    /// This copy moves the body: its view is its own, or it has none.
    bool Drives() const;

    platform::Handle<platform::Animator> m_Animator;
    bool m_IsGrounded = false;
    float m_TurnAmount = 0;
    float m_ForwardAmount = 0;
    platform::Vec3 m_GroundNormal = platform::Vec3::Up();
    /// A non-finite velocity has been reported and no finite one has come since.
    bool reportedBadMove_ = false;
    bool hasLastPosition_ = false;
    platform::Vec3 lastPosition_;  ///< where the body stood after the last frame
    /// The object's network view, looked up again only while absent.
    mutable platform::Handle<platform::NetworkView> view_;
};

}  // namespace bots
