#pragma once
// The survivor bot's behaviour: senses the enemy, keys, items and doors every 2 s, and each frame
// chooses what to do in priority order (flee, wander in jail, rescue, go for a target, patrol);
// throws stones at a close enemy in front, takes keys and items, opens doors, frees prisoners.
//
// Which copies act:
// - the master client alone senses, decides and moves the bot (its navigation agent is enabled
//   there only); a peer that becomes master client runs the start-up again and takes the bot
//   over where it stands, with the flags its own copy holds;
// - every peer: the ticker (a non-master disables its agent), "RPC_Shoot" (sound and throw
//   animation), ThrowEvent (each peer throws its own local stone), footsteps, and the match
//   notification handlers (Rescue, Rescued, StopAI), whose flags steer the bot only where it
//   is master;
// - routines started as master (the interaction timer, the throw's stop) stop acting once this
//   peer is no longer master, so one rescue releases once; an old master's look ends without a
//   word on the wire (the new master clears the shared "Interact"). A bot that has freed the
//   prisoners is done rescuing at once, not only when its own release comes back to it.
//
// Bad input is logged, never fatal: a way point off the mesh or a path that cannot be made
// leaves the agent without a path, and the patrol picks another way point on the next frame.

#include <memory>
#include <string>
#include <vector>

#include "match/Notification.h"
#include "platform/AudioSource.h"
#include "platform/FixedRateTicker.h"
#include "platform/NavigationAgent.h"
#include "platform/NetworkedComponent.h"
#include "platform/PhysicsWorld.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

namespace bots {

class ThirdPersonCharacter;

class FriendlyAiControl : public platform::NetworkedComponent {
public:
    using Clip = std::shared_ptr<const platform::AudioClip>;

    // Tunables.
    static constexpr float kSenseSeconds = 2.0f;      ///< seconds between senses
    static constexpr float kEnemySenseRange = 10.0f;  ///< units, enemy overlap and sight ray
    static constexpr float kThrowAngle = 40.0f;       ///< degrees off forward, a throw below it
    static constexpr float kThrowRange = 5.0f;        ///< units, a throw below it
    static constexpr float kTargetRange = 30.0f;      ///< units, pick-up target overlap
    static constexpr double kEscapeSeconds = 15.0;    ///< a flight's length
    static constexpr double kPickupGiveUpSeconds = 10.0;
    static constexpr double kThrowCoolDownSeconds = 5.0;
    static constexpr float kReachDistance = 2.0f;      ///< units from a target to act on it
    static constexpr double kInteractSeconds = 3.0;    ///< seconds of looking to take or free
    static constexpr float kLookLength = 4.0f;         ///< units, interaction ray
    static constexpr float kLookLift = 0.15f;          ///< units above the feet, interaction ray
    static constexpr float kJailWanderRadius = 4.0f;   ///< units
    static constexpr float kStoneImpulse = 10.0f;
    /// Units above the feet of both ends of the sight ray, so the ray runs clear of the floor.
    static constexpr float kEyeHeight = 1.0f;

    // Editor values.
    std::vector<Clip> m_FootstepSounds;  ///< at least two
    Clip ThrowSound;
    float minVolume = 0.3f, maxVolume = 0.5f;
    platform::Handle<platform::SceneObject> _objTransform;  ///< stones' launch point
    std::string stoneTemplate;
    platform::Handle<platform::AudioSource> AudioSrc;

    // State.
    bool Escaping = false;
    bool canThrow = true;
    bool rescue = false;
    bool interacting = false;
    bool isInJail = false;
    platform::Vec3 rescueTarget;
    platform::Handle<platform::SceneObject> interactedObject;
    platform::Handle<platform::SceneObject> pickupTarget;
    bool pickupableTarget = false;
    platform::LayerMask _interactMask = 0, _enemyMask = 0, groundMask = 0;
    /// The match manager's way points themselves (shared by all bots); null before start-up.
    std::vector<platform::Handle<platform::SceneObject>>* points = nullptr;
    platform::Handle<platform::NavigationAgent> agent;

    ThirdPersonCharacter* character() const;

    /// Agent speed, units per second; `stop` is ignored.
    void SetSpeed(float speed, bool stop);
    /// Warps the agent to `pos` (master client).
    void Setpos(platform::Vec3 pos);
    void PlayFootStepAudio();
    /// Sends `text` as a top message.
    void OnAiPickUp(const std::string& text);
    void GotoNextPoint();
    void BeginPickup();
    void BeginRescue();
    void Rescue();   ///< Trapped handler
    void Rescued();  ///< ReleasePrisoners handler
    void StopAI();   ///< OnGameOver handler
    /// Remote call target, no arguments: the throw's sound and animation.
    void RPC_Shoot();
    void ThrowEvent();
    /// The sense tick's work (master client).
    void SearchForObjs();

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnMasterClientSwitched(const platform::NetworkPlayer& newMaster) override;
    void OnAnimationEvent(platform::AnimationEvent event) override;

private:
    void StartUp();
    void OnFixedUpdate();
    void Shuffle();
    bool IsMaster() const;
    /// Agent has arrived within `distance` with no path pending.
    bool Arrived(float distance) const;
    void SetDestination(platform::Vec3 target);
    void Halt();
    void Face(platform::Vec3 target);
    platform::Vec3 RandomNavmeshLocation(float radius);
    platform::Routine Escape();
    platform::Routine PickupReset();
    platform::Routine iniThrow();
    platform::Routine Timer(double time, std::string itag, platform::LayerMask mask);
    void EndInteraction();

    platform::FixedRateTicker FU_instance;
    platform::Handle<ThirdPersonCharacter> character_;
    bool hasRescueTarget_ = false;
    bool destroySent_ = false;
    platform::RoutineHandle interactTimer_;
    match::Notification::Subscription released_, trapped_, gameOver_;
};

}  // namespace bots
