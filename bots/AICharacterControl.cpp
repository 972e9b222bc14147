/*
 * Runs an enemy bot in two rhythms: a ticker senses for targets, and OnFrame steers the navigation
 * agent from what sensing left in Follows and CurTarget. Without a chase the agent walks from way
 * point to way point. Swings and stuns go out as remote calls, and their handlers and timed
 * routines write the same flags that sensing and driving read. StartUp has to come first, since it
 * fetches the agent, the layer masks and the manager, and it runs again when a peer takes over as
 * master client.
 */
#include "bots/AICharacterControl.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "bots/ThirdPersonCharacter.h"
#include "match/MyGameManager.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameClock.h"
#include "platform/NetworkView.h"
#include "platform/RandomSource.h"
#include "platform/SceneDirectory.h"
#include "survivor/PlayerHealth.h"

namespace bots {

using platform::Handle;
using platform::SceneObject;
using platform::Vec3;
using match::MyGameManager;

namespace {
constexpr float kRadiansToDegrees = 57.29577951308232f;

// Degrees between two vectors. Near-zero lengths give 0, since they have no direction, and the
// clamp keeps rounding such as 1.0000001 from turning acos into NaN.
float AngleBetween(Vec3 a, Vec3 b) {
    const float lengths = a.Length() * b.Length();
    if (lengths < 1e-6f) return 0;
    return std::acos(std::clamp(platform::Dot(a, b) / lengths, -1.0f, 1.0f)) * kRadiansToDegrees;
}

/// The PlayerHealth of a target's object, or absent: a target without one cannot be hit.
Handle<survivor::PlayerHealth> HealthOf(const SceneObject& target) { return target.GetComponent<survivor::PlayerHealth>(); }
}  // namespace

platform::RemoteCallTable AICharacterControl::RemoteCalls() {
    return {platform::RemoteCall("RPC_Bat", this, &AICharacterControl::RPC_Bat),
            platform::RemoteCall("RPC_damage", this, &AICharacterControl::RPC_damage)};
}

void AICharacterControl::OnCreate() {
    FU_instance = platform::FixedRateTicker(kTickSeconds, [this](float step) { OnFixedUpdate(step); });
}

// The subscriptions are kept so that OnDisable can remove exactly these two; both callbacks
// capture this object.
void AICharacterControl::OnEnable() {
    trapped_ = MyGameManager::Trapped().Add([this] { StopFollow(); });
    gameOver_ = MyGameManager::OnGameOver().Add([this] { StopAI(); });
}

void AICharacterControl::OnDisable() {
    MyGameManager::Trapped().Remove(trapped_);
    MyGameManager::OnGameOver().Remove(gameOver_);
}

void AICharacterControl::OnStart() { StartUp(); }

bool AICharacterControl::IsMaster() const { return GetEngine().HasNetwork() && Network().IsMasterClient(); }

ThirdPersonCharacter* AICharacterControl::character() const { return character_.Get(); }

// The manager handle is filled by StartUp on the master client. Without a manager the fallback is
// emptied first, so the caller gets an empty route whatever was written to it before.
std::vector<Handle<SceneObject>>& AICharacterControl::points() {
    if (auto* manager = manager_.Get()) return manager->WayPoints;
    noPoints_.clear();
    return noPoints_;
}

void AICharacterControl::StartUp() {
    character_ = Object().GetComponent<ThirdPersonCharacter>();
    agent = Object().GetComponent<platform::NavigationAgent>();
    // The two handles above are fetched on other peers as well: they need the driver for swing and
    // stun animations and the agent to switch it off.
    if (!IsMaster()) return;
    Log().Info(Object().Name() + " is simulated here");
    auto* navigation = agent.Get();
    if (navigation) {
        navigation->SetEnabled(true);
        navigation->updatePosition = true;
        navigation->updateRotation = false;  // the animation driver turns the body
        navigation->autoBraking = false;
    } else {
        Log().Error(Object().Name() + " has no navigation agent; it cannot walk");
    }
    groundMask = ~Physics().Mask({"Enemy", "Ignore Raycast"});
    PlayerMask = Physics().Mask({"Player"});
    manager_ = Handle<MyGameManager>(MyGameManager::Existing());
    if (navigation && manager_) navigation->speed = manager_->EnemyAiSpeed();
    // Comes after manager_ is set, because points() finds the route through it.
    Shuffle();
    Invoke([this] { GetPlayerTargets(); }, kTargetsDelay);
}

void AICharacterControl::GetPlayerTargets() {
    triggerList.clear();
    for (const auto& target : Scenes().FindWithTag(targetTag)) triggerList.push_back(target);
}

void AICharacterControl::OnPlayerLeftRoom(const platform::NetworkPlayer&) {
    Invoke([this] { GetPlayerTargets(); }, kTargetsDelay);
}

void AICharacterControl::OnMasterClientSwitched(const platform::NetworkPlayer&) {
    if (IsMaster()) StartUp();
}

// Switching off is repeated on each tick, so a peer that loses the master role also drops its
// agent at the next one.
void AICharacterControl::OnFixedUpdate(float) {
    if (IsMaster()) {
        SearchForEnemies();
        return;
    }
    if (auto* navigation = agent.Get(); navigation && navigation->IsActiveAndEnabled()) navigation->SetEnabled(false);
}

void AICharacterControl::SearchForEnemies() {
    if (triggerList.empty()) {
        Follows = false;
        return;
    }
    const Vec3 here = Object().Position();
    const Vec3 eye = here + Vec3::Up() * kSightHeight;
    // During the first chase's lock the target stays. Once switching is allowed, the closest
    // candidate is put to the view test on each tick, even in mid-chase.
    if (!Follows || canSwitchTarget) {
        if (auto closest = GetClosestEnemy(triggerList, here)) GetTarget(*closest);
    }
    // The near check ignores the view cone, so a survivor close behind the bot is noticed too,
    // provided the ray reaches a target first.
    for (const auto& near : Physics().OverlapSphere(here, kNearRadius, PlayerMask)) {
        auto* collider = near.Get();
        if (!collider) continue;
        // The direction runs from feet to feet while the ray starts at eye height, so on level
        // ground it stays parallel to the floor.
        const Vec3 towards = (collider->Object().Position() - here).Normalized();
        const auto hit = Physics().Raycast(eye, towards, kNearRadius, groundMask);
        if (!hit) continue;
        auto* first = hit->collider.Get();
        if (!first || !first->Object().CompareTag(targetTag)) continue;
        auto health = HealthOf(first->Object());
        // The object chased is the one the ray met first, which may differ from the one the
        // overlap found. A survivor already hit is passed over.
        if (health && !health->GotHit() && !Follows) FollowTarget(first->ObjectHandle());
    }
    if (Follows) return;
    const auto candidates = triggerList;  // a chase started here does not change the list, but stay safe
    // The loop does not stop at a success: each visible candidate replaces CurTarget, so the last
    // one in list order is kept.
    for (const auto& candidate : candidates)
        if (auto* c = candidate.Get()) GetTarget(*c);
}

// Compares squared distances, which order the same as real ones and need no root. The strict
// comparison keeps the earlier entry on a tie.
Handle<SceneObject> AICharacterControl::GetClosestEnemy(const std::vector<Handle<SceneObject>>& list, Vec3 from) const {
    Handle<SceneObject> best;
    float bestDistance = 0;
    for (const auto& entry : list) {
        auto* candidate = entry.Get();
        if (!candidate || candidate->IsDestroyed()) continue;
        const float d = (candidate->Position() - from).SquaredLength();
        if (!best || d < bestDistance) {
            best = entry;
            bestDistance = d;
        }
    }
    return best;
}

void AICharacterControl::GetTarget(const SceneObject& candidate) {
    const Vec3 here = Object().Position();
    dirToPlayer = (candidate.Position() - here).Normalized();
    angleToPlayer = AngleBetween(dirToPlayer, Object().Forward());
    // The field of view is a full width: at 200 degrees, a candidate 95 degrees off the facing
    // passes and one at 100 does not.
    if (angleToPlayer >= fieldOfView * 0.5f) return;
    const auto hit = Physics().Raycast(here + Vec3::Up() * kSightHeight, dirToPlayer, kSightRange, groundMask);
    if (!hit) return;
    auto* first = hit->collider.Get();
    if (first && first->Object().CompareTag(targetTag)) FollowTarget(first->ObjectHandle());
}

// Changing target leaves the timer alone; it is started once in the bot's life on this peer, by
// the first chase.
void AICharacterControl::FollowTarget(const Handle<SceneObject>& target) {
    CurTarget = target;
    Follows = true;
    if (!followTimerStarted_) {
        followTimerStarted_ = true;
        followTimer_ = StartRoutine(FollowForSeconds());
    }
}

// With the default values, switching is locked from 0 to 2 s and the chase is dropped at 10 s,
// whichever target is followed by then. canSwitchTarget stays true from 2 s on.
platform::Routine AICharacterControl::FollowForSeconds() {
    canSwitchTarget = false;
    co_await platform::Wait(kSwitchLockSeconds);
    canSwitchTarget = true;
    co_await platform::Wait(WaitForDuration);
    Follows = false;
}

void AICharacterControl::OnFrame() {
    // Advanced before the master check, because the other copies rely on the tick to turn their
    // agent off.
    FU_instance.Advance(static_cast<float>(Clock().DeltaTime()));
    if (!IsMaster() || _isHurt) return;
    Drive();
}

bool AICharacterControl::TargetLost() const {
    auto* target = CurTarget.Get();
    return !target || target->IsDestroyed() || !HealthOf(*target);
}

// A refusal ends the chase and already picks a way point, so the caller must not pick another in
// the same frame.
bool AICharacterControl::Steer(Vec3 target) {
    auto* navigation = agent.Get();
    if (!navigation || !navigation->IsActiveAndEnabled()) return false;
    if (navigation->SetDestination(target)) return true;
    // The agent has said why; a bot that kept asking for the same place would stand for good.
    Follows = false;
    GotoNextPoint();
    return false;
}

void AICharacterControl::Halt() {
    if (auto* navigation = agent.Get(); navigation && navigation->IsActiveAndEnabled())
        navigation->SetDestination(Object().Position());
}

void AICharacterControl::Drive() {
    auto* navigation = agent.Get();
    if (!navigation || !navigation->IsActiveAndEnabled()) return;
    if (Follows && TargetLost()) {
        Log().Info(Object().Name() + " lost its target");
        Follows = false;
    }
    // Set when a way point was chosen in this frame. Without it the patrol step below could call
    // GotoNextPoint again and skip a point.
    bool rerouted = false;
    if (Follows) {
        const Vec3 quarry = CurTarget->Position();
        CurTargetDistance = platform::Distance(quarry, Object().Position());
        if (!Steer(quarry)) {
            rerouted = true;
        } else if (!navigation->PathPending() && navigation->PathStatus() == platform::NavPathStatus::Invalid) {
            // The agent has said why; the chase cannot go on from here.
            Follows = false;
            GotoNextPoint();
            rerouted = true;
        } else if (!navigation->PathPending() && CurTargetDistance <= kReach) {
            Halt();
            // A chase can be picked up again while the last swing cools down; the bot then waits
            // here, halted, and the driver gets no Move this frame.
            if (CanAttack) return;
            // The dereference relies on TargetLost having found PlayerHealth earlier in this
            // frame.
            if (!CurTarget->GetComponent<survivor::PlayerHealth>()->GotHit()) {
                Attack();
                // The cool-down counts from the order, not from the end of the swing clip.
                StartRoutine(resetsec());
            }
        }
    }
    if (!Follows && !rerouted && !navigation->PathPending() &&
        (navigation->RemainingDistance() <= kWayPointReached || navigation->PathStatus() == platform::NavPathStatus::Invalid))
        GotoNextPoint();
    if (auto* driver = character_.Get()) {
        // Inside the stopping distance the driver gets a zero vector, so the body comes to rest
        // instead of following leftover velocity.
        const bool walking = navigation->RemainingDistance() > navigation->stoppingDistance;
        driver->Move(walking ? navigation->DesiredVelocity() : Vec3::Zero(), false, false);
    }
}

void AICharacterControl::Attack() { View().CallRemote("RPC_Bat", platform::RemoteTarget::All); }

// Arms the bat and plays the swing on the copy that receives the call. The master client also
// blocks further swings, stops its agent and ends the chase; CurTarget is kept, and is used here
// to face the survivor.
void AICharacterControl::RPC_Bat() {
    if (auto* swing = SwingAudioSrc.Get()) swing->Play();
    if (IsMaster()) {
        CanAttack = true;
        if (auto* navigation = agent.Get(); navigation && navigation->IsActiveAndEnabled()) navigation->SetStopped(true);
        Follows = false;
        // A peer that has just taken the bot over may never have had the target its old master
        // swung at.
        if (auto* target = CurTarget.Get()) {
            const Vec3 towards = target->Position() - Object().Position();
            // Below about 0.0001 units apart there is no usable direction to look along, so the
            // rotation is left as it is.
            if (towards.SquaredLength() > 1e-8f) Object().SetRotation(platform::Quat::LookRotation(towards));
        }
    }
    _isAttacking = true;
    if (auto* driver = character_.Get()) driver->AttackAnimation();
}

void AICharacterControl::AttackEvent() {
    _isAttacking = false;
    if (!IsMaster()) return;
    // The destination is moved to the bot's own position before the agent is released, so it does
    // not set off towards the place it had before the swing.
    Halt();
    if (auto* navigation = agent.Get(); navigation && navigation->IsActiveAndEnabled()) navigation->SetStopped(false);
}

platform::Routine AICharacterControl::resetsec() {
    co_await platform::Wait(kCoolDownSeconds);
    CanAttack = false;
}

void AICharacterControl::TakeDamage() { View().CallRemote("RPC_damage", platform::RemoteTarget::All); }

void AICharacterControl::RPC_damage() {
    // A second stone during the stun is ignored and does not lengthen it.
    if (!_isHurt) StartRoutine(HurtRoutine());
}

// Speed 0 holds the agent, and _isHurt keeps OnFrame from driving until the end. The master role
// is tested again after the wait, as it may have moved to another peer meanwhile.
platform::Routine AICharacterControl::HurtRoutine() {
    Follows = false;
    _isHurt = true;
    // The stun's clip cuts the swing short, so its end event will not come to disarm the bat.
    _isAttacking = false;
    if (auto* driver = character_.Get()) driver->HurtAnimation();
    if (IsMaster()) {
        Halt();
        if (auto* navigation = agent.Get()) navigation->speed = 0;
    }
    co_await platform::Wait(kStunSeconds);
    if (IsMaster()) {
        if (auto* navigation = agent.Get()) {
            if (auto* manager = MyGameManager::Existing()) navigation->speed = manager->EnemyAiSpeed();
            // A swing the stun cut short never reached the event that lets the agent walk again.
            if (navigation->IsActiveAndEnabled()) navigation->SetStopped(false);
        }
    }
    if (auto* driver = character_.Get()) driver->Reset();
    _isHurt = false;
}

// Fisher-Yates shuffle: with 4 points, slot 0 swaps with one of 0 to 3, slot 1 with one of 1 to 3,
// slot 2 with 2 or 3. The route belongs to the manager, so the new order applies to the other bots
// too.
void AICharacterControl::Shuffle() {
    auto& route = points();
    const int count = static_cast<int>(route.size());
    for (int i = 0; i < count - 1; ++i) {
        const int r = Random().Range(i, count);
        std::swap(route[static_cast<std::size_t>(i)], route[static_cast<std::size_t>(r)]);
    }
}

void AICharacterControl::GotoNextPoint() {
    auto& route = points();
    const int count = static_cast<int>(route.size());
    if (count == 0) return;
    auto* navigation = agent.Get();
    if (!navigation || !navigation->IsActiveAndEnabled()) return;
    // A way point gone from the scene is passed over; one pass over the route at most.
    for (int tried = 0; tried < count; ++tried) {
        // The route can differ in length from the one the index was set for, so the index is
        // checked before use. With 4 points, index 3 is walked to and 0 comes next.
        if (destPoint < 0 || destPoint >= count) destPoint = 0;
        auto* point = route[static_cast<std::size_t>(destPoint)].Get();
        destPoint = (destPoint + 1) % count;
        if (!point) continue;
        navigation->SetDestination(point->Position());
        return;
    }
}

void AICharacterControl::PlayFootStepAudio() {
    auto* source = FootAudioSrc.Get();
    if (!source || m_FootstepSounds.empty()) return;
    const float volume = Random().Range(minVolume, maxVolume);
    if (m_FootstepSounds.size() == 1) {
        source->PlayOneShot(m_FootstepSounds.front(), volume);
        return;
    }
    // Drawing starts at 1 to leave out slot 0, the clip played last. With 3 clips n is 1 or 2, and
    // the swap below moves the chosen clip to slot 0.
    const int n = Random().Range(1, static_cast<int>(m_FootstepSounds.size()));
    source->PlayOneShot(m_FootstepSounds[static_cast<std::size_t>(n)], volume);
    std::swap(m_FootstepSounds[static_cast<std::size_t>(n)], m_FootstepSounds.front());
}

void AICharacterControl::OnAnimationEvent(platform::AnimationEvent event) {
    if (event == platform::AnimationEvent::AttackEvent) AttackEvent();
    if (event == platform::AnimationEvent::PlayFootStepAudio) PlayFootStepAudio();
}

void AICharacterControl::StopFollow() { Follows = false; }

void AICharacterControl::StopAI() {
    // The flag is set before the destroy call, so a repeated notification does not ask for it
    // twice.
    if (!IsMaster() || destroyRequested_) return;
    destroyRequested_ = true;
    Log().Info(Object().Name() + " leaves with the match");
    Network().Destroy(Object());
}

}  // namespace bots
