#pragma once
// The enemy bot: patrols the map's way points, spots survivors (objects tagged targetTag, human
// or bot), chases the one it picked, swings its bat once within reach, and is stunned for two
// seconds by a stone.
//
// Which copies act:
// - the master client's copy alone simulates: it senses on a 0.5 s tick, decides, drives the
//   navigation agent and feeds the animation driver; it sends "RPC_Bat" and "RPC_damage";
// - every copy plays what those calls tell it: the swing (sound, "Attack", the armed bat that
//   AiBatManager reads) and the stun ("Hurt", then "Timeout" two seconds later);
// - the other copies keep their navigation agent off (from their first tick) and show the bot
//   where the transform synchroniser puts it. A peer that becomes master client runs the
//   start-up again and takes the bot over where it stands.
//
// A chase ends, besides by a swing, a stun, a capture anywhere or the first chase's timer, when
// its target is lost: destroyed, gone with its player, or without PlayerHealth. A destination the
// agent cannot take (off the mesh) or a path it cannot find is the agent's logged error; the bot
// then walks on to its next way point instead of standing. A stun that cuts a swing short
// disarms the bat, and the agent walks again when the stun ends. On game over the master client
// destroys the bot once.

#include <memory>
#include <vector>

#include "match/Notification.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/FixedRateTicker.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/NavigationAgent.h"
#include "platform/NetworkedComponent.h"
#include "platform/PhysicsWorld.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

namespace match {
class MyGameManager;
}

namespace bots {

class ThirdPersonCharacter;

class AICharacterControl : public platform::NetworkedComponent {
public:
    static constexpr float kTickSeconds = 0.5f;      ///< between two senses
    static constexpr float kNearRadius = 10;         ///< units: the near check's sphere and ray
    static constexpr float kSightRange = 90;         ///< units: the view test's ray
    /// Units above the feet of the bot (and of its quarry, by the ray's direction) where sight
    /// rays run: at the feet a ray runs along the floor's face and grazes a body's lowest point.
    static constexpr float kSightHeight = 1;
    static constexpr float kReach = 1;               ///< units: the bot halts and swings this near
    static constexpr float kWayPointReached = 0.5f;  ///< units left to a way point that count as there
    static constexpr double kTargetsDelay = 0.5;     ///< seconds from start-up or a departure to the candidate list
    static constexpr double kSwitchLockSeconds = 2;  ///< seconds the first chase keeps its target
    static constexpr double kCoolDownSeconds = 3;    ///< seconds from an ordered swing to the next
    static constexpr double kStunSeconds = 2;
    /// The animation driver's triggers, as the bot's calls fire them.
    static constexpr int AttackId = platform::Animator::StringToHash("Attack");
    static constexpr int HurtId = platform::Animator::StringToHash("Hurt");
    static constexpr int TimeoutId = platform::Animator::StringToHash("Timeout");

    /// Calls OnFixedUpdate every kTickSeconds of game time.
    platform::FixedRateTicker FU_instance;
    /// The swing is armed: set on every copy by "RPC_Bat", cleared by the bat's first contact
    /// (AiBatManager), by AttackEvent or by a stun.
    bool _isAttacking = false;
    /// Index of the next way point to walk to.
    int destPoint = 0;
    platform::Handle<platform::NavigationAgent> agent;
    /// The survivor being chased.
    platform::Handle<platform::SceneObject> CurTarget;
    // Editor values.
    std::string targetTag = "Player";
    float fieldOfView = 200;    ///< degrees, full width of the view cone
    float WaitForDuration = 8;  ///< seconds the first chase goes on once it may switch targets
    /// Footstep clips, two or more; slot 0 holds the one played last.
    std::vector<std::shared_ptr<const platform::AudioClip>> m_FootstepSounds;
    float minVolume = 0.7f;  ///< footstep volume range, 0 to 1
    float maxVolume = 1.0f;
    platform::Handle<platform::AudioSource> FootAudioSrc;
    platform::Handle<platform::AudioSource> SwingAudioSrc;

    // State, as the last tick and frame left it.
    platform::Vec3 dirToPlayer;
    float angleToPlayer = 0;  ///< degrees
    bool Follows = false;     ///< chasing CurTarget
    float CurTargetDistance = 0;
    /// A swing is under way or cooling down (master client): no new swing is ordered.
    bool CanAttack = false;
    /// Every layer but "Enemy" and "Ignore Raycast": what sight rays stop at.
    platform::LayerMask groundMask = 0;
    /// The layer "Player": the near check's overlap.
    platform::LayerMask PlayerMask = 0;
    /// The bot may pick a new target while chasing: false before the first chase and in its
    /// first 2 s.
    bool canSwitchTarget = false;
    bool _isHurt = false;
    /// Candidate targets: every object tagged targetTag when the list was last gathered.
    std::vector<platform::Handle<platform::SceneObject>> triggerList;

    /// The animation driver on this object.
    ThirdPersonCharacter* character() const;
    /// The route: the match manager's way points (shared by every bot, shuffled in place).
    std::vector<platform::Handle<platform::SceneObject>>& points();

    /// A stone hit the bot (master client): sends "RPC_damage" to all.
    void TakeDamage();
    /// Remote call: starts the stun unless the bot is stunned already.
    void RPC_damage();
    /// Remote call: plays the swing; on the master client also stops and turns the bot.
    void RPC_Bat();
    /// Swing clip event at its end: disarms the bat; the master client's agent walks again.
    void AttackEvent();
    /// Footfall event: plays a clip other than the last one.
    void PlayFootStepAudio();

    /// One sense (master client), or on another peer the agent switched off.
    void OnFixedUpdate(float step);
    void SearchForEnemies();
    /// The live entry nearest `from`; on a tie the earlier one.
    platform::Handle<platform::SceneObject> GetClosestEnemy(const std::vector<platform::Handle<platform::SceneObject>>& list,
                                                            platform::Vec3 from) const;
    /// The view test: chases `candidate` when it stands in the cone with a clear ray.
    void GetTarget(const platform::SceneObject& candidate);
    void FollowTarget(const platform::Handle<platform::SceneObject>& target);
    void GetPlayerTargets();
    /// Shuffles the route in place.
    void Shuffle();
    void GotoNextPoint();
    /// Trapped: a capture anywhere ends the chase.
    void StopFollow();
    /// OnGameOver: the master client destroys the bot, once.
    void StopAI();

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnFrame() override;
    void OnAnimationEvent(platform::AnimationEvent event) override;
    void OnMasterClientSwitched(const platform::NetworkPlayer& newMaster) override;
    void OnPlayerLeftRoom(const platform::NetworkPlayer& player) override;

private:
    bool IsMaster() const;
    /// Before the first frame, and on a peer that becomes master client.
    void StartUp();
    void Drive();
    /// The chase's target is gone or cannot be hit: it is no longer chased.
    bool TargetLost() const;
    /// Sends the agent to `target`; on failure (logged by the agent) walks on to the next way
    /// point. False then.
    bool Steer(platform::Vec3 target);
    /// Sets the destination to where the bot stands.
    void Halt();
    /// Orders a swing (master client): sends "RPC_Bat" to all.
    void Attack();
    platform::Routine FollowForSeconds();
    platform::Routine resetsec();
    platform::Routine HurtRoutine();

    platform::Handle<ThirdPersonCharacter> character_;
    platform::Handle<match::MyGameManager> manager_;
    bool followTimerStarted_ = false;
    platform::RoutineHandle followTimer_;
    bool destroyRequested_ = false;
    /// The route when there is no match manager.
    std::vector<platform::Handle<platform::SceneObject>> noPoints_;
    match::Notification::Subscription trapped_;
    match::Notification::Subscription gameOver_;
};

}  // namespace bots
