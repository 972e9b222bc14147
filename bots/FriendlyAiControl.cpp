/*
 * Runs a survivor bot on the master client through two loops. A slow sense tick looks for enemies
 * and targets, sets flags and starts routines. The per-frame step reads those flags in a fixed
 * order, gives the navigation agent a destination and hands its desired velocity to
 * ThirdPersonCharacter. Flights, looks and throws are timed by routines that reset the flags when
 * they end. Match notifications set the rescue and jail flags on every peer, so a peer that
 * becomes master client can run StartUp again and carry on.
 */
#include "bots/FriendlyAiControl.h"

#include <cmath>
#include <numbers>

#include "bots/AiManager.h"
#include "bots/ThirdPersonCharacter.h"
#include "match/Colours.h"
#include "platform/Animator.h"
#include "match/MyGameManager.h"
#include "platform/Engine.h"
#include "platform/GameClock.h"
#include "platform/NavigationMesh.h"
#include "platform/NetworkView.h"
#include "platform/RigidBody.h"
#include "platform/SceneDirectory.h"
#include "world/DoorManager.h"
#include "world/KeyType.h"

namespace bots {

using match::MyGameManager;
using platform::Vec3;

namespace {
const char* kRescueMessage = "<color=#FF0000>Someone is trying to rescue Prisoners</color>";

// Gives the angle in degrees, from 0 to 180. A zero-length vector gives 0 instead of a division by
// zero, and the clamp stops a rounded cosine such as 1.0000001 from making acos return NaN.
float AngleBetween(Vec3 a, Vec3 b) {
    const float lengths = a.Length() * b.Length();
    if (lengths <= 0) return 0;
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, platform::Dot(a, b) / lengths));
    return std::acos(cosine) * 180.0f / std::numbers::pi_v<float>;
}

// An object without a KeyType counts as colour 0.
int ColourOf(const platform::SceneObject& object) {
    auto key = object.GetComponent<world::KeyType>();
    return key ? key->Type() : 0;
}

/// Still there to be taken: not destroyed, and for a key or an item, not asked to go by whoever
/// took it (a destroyed object keeps its tag until the frame ends, but no longer its KeyType).
bool StillThere(const platform::SceneObject& object) {
    if (object.IsDestroyed()) return false;
    if (!object.CompareTag("Key") && !object.CompareTag("Item")) return true;
    auto key = object.GetComponent<world::KeyType>();
    return key && !key->DestroyRequested();
}
}  // namespace

platform::RemoteCallTable FriendlyAiControl::RemoteCalls() {
    return {platform::RemoteCall("RPC_Shoot", this, &FriendlyAiControl::RPC_Shoot)};
}

void FriendlyAiControl::OnCreate() {
    FU_instance = platform::FixedRateTicker(kSenseSeconds, [this](float) { OnFixedUpdate(); });
}

void FriendlyAiControl::OnEnable() {
    // The handlers capture this, so each subscription is kept and taken back in OnDisable.
    released_ = MyGameManager::ReleasePrisoners().Add([this] { Rescued(); });
    trapped_ = MyGameManager::Trapped().Add([this] { Rescue(); });
    gameOver_ = MyGameManager::OnGameOver().Add([this] { StopAI(); });
}

void FriendlyAiControl::OnDisable() {
    MyGameManager::ReleasePrisoners().Remove(released_);
    MyGameManager::Trapped().Remove(trapped_);
    MyGameManager::OnGameOver().Remove(gameOver_);
}

void FriendlyAiControl::OnStart() { StartUp(); }

bool FriendlyAiControl::IsMaster() const { return Network().IsMasterClient(); }

ThirdPersonCharacter* FriendlyAiControl::character() const { return character_.Get(); }

// Runs at start and again when this peer becomes master client, so each step must bear repeating.
// The two component links come before the master check because other peers use them too: RPC_Shoot
// animates through character_, and OnFixedUpdate switches the agent off.
void FriendlyAiControl::StartUp() {
    character_ = Object().GetComponent<ThirdPersonCharacter>();
    agent = Object().GetComponent<platform::NavigationAgent>();
    if (!IsMaster()) return;
    if (auto* a = agent.Get()) {
        a->SetEnabled(true);
        a->updatePosition = true;
        // ThirdPersonCharacter turns the body in Move, so the agent must not turn it as well.
        a->updateRotation = false;
        a->autoBraking = false;
    } else {
        Log().Error(Object().Name() + " has no navigation agent; the bot cannot move");
    }
    auto& physics = Physics();
    // Every layer except these four can stop the sight ray. The enemy's layer has to stay in,
    // because SearchForObjs accepts a sighting only when the first thing hit is tagged Enemy.
    groundMask = ~physics.Mask({"Player", "Ignore Raycast", "Interactable", "Jail"});
    _interactMask = physics.Mask({"Interactable"});
    _enemyMask = physics.Mask({"Enemy"});
    const auto cageKeys = Scenes().FindWithTag("CageKey");
    hasRescueTarget_ = !cageKeys.empty();
    if (hasRescueTarget_) {
        // The position is read once here, so BeginRescue walks to where the first cage key stood
        // at start-up.
        rescueTarget = cageKeys.front()->Position();
    } else {
        Log().Error(Object().Name() + ": the scene has no cage key (an object tagged \"CageKey\"); the bot never rescues");
    }
    auto* match = MyGameManager::Existing();
    if (!match) {
        Log().Error(Object().Name() + ": no match manager; the bot has no way points");
        return;
    }
    points = &match->WayPoints;
    SetSpeed(match->PlayerAiSpeed(), true);
    Shuffle();
}

// Swaps each slot with a random one from itself to the end, which makes every order equally
// likely. With four points the last step is i = 2, choosing between slots 2 and 3. The list
// belongs to the match manager, so the new order is seen by all who read it.
void FriendlyAiControl::Shuffle() {
    if (!points) return;
    auto& list = *points;
    const int count = static_cast<int>(list.size());
    for (int i = 0; i + 1 < count; ++i) std::swap(list[i], list[Random().Range(i, count)]);
}

void FriendlyAiControl::OnFixedUpdate() {
    if (IsMaster()) {
        SearchForObjs();
    } else if (auto* a = agent.Get(); a && a->IsActiveAndEnabled()) {
        // Testing on each tick also catches a peer that has just lost the master role: its agent
        // goes off at the next tick.
        a->SetEnabled(false);
    }
}

// Deals with enemies first, then picks at most one target. An enemy in sight can set off both a
// throw and a flight in the same tick.
void FriendlyAiControl::SearchForObjs() {
    const Vec3 here = Object().Position();
    const Vec3 eye{0, kEyeHeight, 0};
    for (const auto& collider : Physics().OverlapSphere(here, kEnemySenseRange, _enemyMask)) {
        auto* enemy = collider.Get();
        if (!enemy) continue;
        const Vec3 toEnemy = enemy->Object().Position() - here;
        // The start is raised to eye height while the direction comes from the unraised positions,
        // so the whole ray is lifted evenly. A wall that is hit first hides the enemy.
        auto hit = Physics().Raycast(here + eye, toEnemy, kEnemySenseRange, groundMask);
        if (!hit || !hit->collider || !hit->collider->Object().CompareTag("Enemy")) continue;
        const platform::SceneObject& seen = hit->collider->Object();
        const float angle = AngleBetween(seen.Position() - here, Object().Forward());
        const float distance = platform::Distance(seen.Position(), here);
        // An enemy 4 units away and 30 degrees off forward draws a stone. At 6 units, or at
        // exactly 40 degrees, it only causes a flight.
        if (angle < kThrowAngle && distance < kThrowRange && canThrow) StartRoutine(iniThrow());
        // One flight runs at a time. An enemy that stays in sight does not lengthen it; a new one
        // can start at a sense after Escape has cleared the flag.
        if (!Escaping) {
            Escaping = true;
            GotoNextPoint();
            StartRoutine(Escape());
        }
    }
    // While a target is held no other is looked for, even a nearer one.
    if (pickupableTarget) return;

    auto* match = MyGameManager::Existing();
    for (const auto& collider : Physics().OverlapSphere(here, kTargetRange, _interactMask)) {
        auto* c = collider.Get();
        if (!c) continue;
        platform::SceneObject& object = c->Object();
        if (!StillThere(object)) continue;
        bool qualifies = false;
        if (object.CompareTag("Item")) {
            // Items and closed doors are worth the walk only when the match reports the key of
            // their colour as available. A key qualifies without that test.
            qualifies = match && match->IsKeyAvailable(ColourOf(object), true);
        } else if (object.CompareTag("Key")) {
            qualifies = true;
        } else if (object.CompareTag("Door")) {
            auto door = object.GetComponent<world::DoorManager>();
            qualifies = door && !door->isopen && match && match->IsKeyAvailable(door->DoorType(), true);
        }
        if (!qualifies) continue;
        // The first collider that qualifies wins, in the order the overlap returns them; distances
        // are not compared.
        pickupableTarget = true;
        pickupTarget = c->ObjectHandle();
        StartRoutine(PickupReset());
        return;
    }
}

platform::Routine FriendlyAiControl::Escape() {
    co_await platform::Wait(kEscapeSeconds);
    Escaping = false;
}

// Started together with the choice of a target. Ten seconds later it clears the flag, so a target
// that cannot be reached does not block the next sense from choosing again.
platform::Routine FriendlyAiControl::PickupReset() {
    co_await platform::Wait(kPickupGiveUpSeconds);
    pickupableTarget = false;
}

// The pending test keeps a fresh request from counting as arrival before its path is ready.
// Without an agent the answer is false.
bool FriendlyAiControl::Arrived(float distance) const {
    auto* a = agent.Get();
    return a && a->RemainingDistance() <= distance && !a->PathPending();
}

void FriendlyAiControl::OnFrame() {
    // Comes before the master check because other peers need the tick as well, to switch their
    // agent off.
    FU_instance.Advance(static_cast<float>(Clock().DeltaTime()));
    if (!IsMaster()) return;
    if (Escaping) {
        if (Arrived(1.0f)) GotoNextPoint();
    } else if (isInJail) {
        if (Arrived(0.5f)) SetDestination(RandomNavmeshLocation(kJailWanderRadius));
    } else if (rescue && hasRescueTarget_) {
        // On a rescue, an item that was already chosen is still fetched first. A key or a door
        // does not hold the bot up, and it heads for the cage key.
        auto* target = pickupTarget.Get();
        if (target && target->CompareTag("Item")) {
            if (!interacting) BeginPickup();
        } else if (!interacting) {
            BeginRescue();
        }
    } else if (pickupableTarget) {
        if (!interacting) BeginPickup();
    } else if (Arrived(0.5f)) {
        GotoNextPoint();
    }
    auto* driver = character_.Get();
    auto* a = agent.Get();
    if (driver && a && a->IsActiveAndEnabled())
        driver->Move(a->RemainingDistance() > a->stoppingDistance ? a->DesiredVelocity() : Vec3::Zero(), false, false);
}

void FriendlyAiControl::SetDestination(Vec3 target) {
    if (auto* a = agent.Get(); a && a->IsActiveAndEnabled()) a->SetDestination(target);
}

// Draws from the whole list each time, so the same point can come up twice running. If the drawn
// point no longer exists, the old destination stays.
void FriendlyAiControl::GotoNextPoint() {
    if (!points || points->empty()) return;
    auto& point = (*points)[Random().Range(0, static_cast<int>(points->size()))];
    if (auto* p = point.Get()) SetDestination(p->Position());
}

// Draws points in a cube until one lies inside the unit sphere, which spreads them evenly: (1, 1,
// 0) has length 1.41 and is drawn again, (0.5, 0.5, 0) has 0.71 and is kept. The kept offset is
// scaled by the radius and moved to the nearest walkable mesh; if there is none within the radius,
// the result is the world origin.
Vec3 FriendlyAiControl::RandomNavmeshLocation(float radius) {
    Vec3 offset;
    do {
        offset = {Random().Range(-1.0f, 1.0f), Random().Range(-1.0f, 1.0f), Random().Range(-1.0f, 1.0f)};
    } while (offset.Length() > 1.0f);
    const Vec3 point = Object().Position() + offset * radius;
    auto hit = GetEngine().Navigation().NearestPoint(point, radius, platform::NavAreaBit(platform::NavArea::Walkable));
    return hit ? hit->position : Vec3::Zero();
}

// Makes the bot's own position its destination. The agent is not stopped, so the next
// SetDestination sets it walking again.
void FriendlyAiControl::Halt() { SetDestination(Object().Position()); }

// Turns the body in height too, so that the ray Timer casts along Forward can meet a target above
// or below. EndInteraction levels it again. A target at the bot's own position gives no direction
// and is skipped.
void FriendlyAiControl::Face(Vec3 target) {
    const Vec3 direction = target - Object().Position();
    if (direction.Length() > 0) Object().SetRotation(platform::Quat::LookRotation(direction));
}

// Called every frame while a target is wanted and no look is running. Beyond 2 units it just
// renews the destination. Within reach an item starts a look of three seconds, while a door is
// opened at once.
void FriendlyAiControl::BeginPickup() {
    platform::SceneObject* target = pickupTarget.Get();
    if (!target || !StillThere(*target)) {
        pickupableTarget = false;
        return;
    }
    if (platform::Distance(target->Position(), Object().Position()) > kReachDistance) {
        SetDestination(target->Position());
        return;
    }
    if (target->CompareTag("Item")) {
        Halt();
        Face(target->Position());
        // Item and cage key looks share this handle. The earlier one is stopped so that two never
        // write interacting and interactedObject at once.
        if (interactTimer_) StopRoutine(interactTimer_);
        interactTimer_ = StartRoutine(Timer(kInteractSeconds, "Item", _interactMask));
    } else if (target->CompareTag("Door")) {
        Halt();
        Face(target->Position());
        auto door = target->GetComponent<world::DoorManager>();
        auto* match = MyGameManager::Existing();
        // The door is tested again on arrival, since it may have been opened during the walk. The
        // target is dropped either way.
        if (door && !door->isopen && match && match->IsKeyAvailable(door->DoorType(), true)) door->OpenDoor();
        pickupableTarget = false;
    }
    // A key: the bot walks on into it and takes it on contact.
}

void FriendlyAiControl::BeginRescue() {
    if (platform::Distance(rescueTarget, Object().Position()) > kReachDistance) {
        SetDestination(rescueTarget);
        return;
    }
    if (interacting) return;
    Halt();
    Face(rescueTarget);
    if (interactTimer_) StopRoutine(interactTimer_);
    interactTimer_ = StartRoutine(Timer(kInteractSeconds, "CageKey", _interactMask));
}

void FriendlyAiControl::EndInteraction() {
    // InteractAnimation sets a lasting state on every peer, so the true sent at the start of Timer
    // has to be matched by this false.
    if (auto* driver = character_.Get()) driver->InteractAnimation(false);
    interacting = false;
    // The look turned the bot fully towards its target; it walks on upright.
    const Vec3 forward = Object().Forward();
    // A forward of (0.6, -0.8, 0) becomes (0.6, 0, 0). Looking straight up or down leaves no level
    // part, and the rotation is kept.
    if (Vec3 level{forward.x, 0, forward.z}; level.Length() > 0) Object().SetRotation(platform::Quat::LookRotation(level));
}

// Looks at a target for the given seconds and acts on it at the end. Each frame's ray must hit an
// object with the wanted tag; one miss ends the look, and the next starts from zero.
platform::Routine FriendlyAiControl::Timer(double time, std::string itag, platform::LayerMask mask) {
    interacting = true;
    // A rescue is announced as the look begins, an item only once it has been taken.
    if (itag == "CageKey") OnAiPickUp(kRescueMessage);
    if (auto* driver = character_.Get()) driver->InteractAnimation(true);
    double progress = 0;
    // Progress runs from 0 to 1. With 3 seconds and frames of 0.02 s each frame adds about 0.0067,
    // so the look takes about 150 frames.
    const double rate = 1.0 / time;
    while (true) {
        const Vec3 origin = Object().Position() + Object().Up() * kLookLift;
        auto hit = Physics().Raycast(origin, Object().Forward(), kLookLength, mask);
        interactedObject = hit && hit->collider ? hit->collider->ObjectHandle() : platform::Handle<platform::SceneObject>();
        progress += Clock().DeltaTime() * rate;
        co_await platform::NextFrame();
        // A master client that handed the bot on leaves the task to the new one, which clears
        // the shared "Interact" when it takes over; a peer that has left could not send it.
        if (!IsMaster()) {
            interacting = false;
            co_return;
        }
        // Someone else may have taken the item meanwhile, even earlier in this frame.
        if (!interactedObject || !StillThere(*interactedObject) || !interactedObject->CompareTag(itag)) {
            EndInteraction();
            co_return;
        }
        if (progress >= 1) break;
    }
    // The handle was tested after the last wait and nothing suspends in between, so it can be
    // dereferenced here.
    platform::SceneObject& done = *interactedObject;
    if (done.CompareTag("CageKey")) {
        if (auto* match = MyGameManager::Existing()) match->Release();
        // This bot's rescue is done. The release comes back to this peer only after a round
        // trip, and until then a rescue still wanted would start a second look and a second
        // release.
        rescue = false;
    } else if (done.CompareTag("Item")) {
        auto* identity = Object().GetComponent<AiManager>().Get();
        const std::string name = identity ? identity->AIName() : std::string();
        // The colour is read before the destroy request, because a destroyed object no longer has
        // its KeyType.
        OnAiPickUp("<color=#FF0000>" + name + "</color> has picked up " + std::string(match::ColourWord(ColourOf(done))) + " item");
        if (auto key = done.GetComponent<world::KeyType>()) key->NetworkDestroy();
        pickupableTarget = false;
    }
    GotoNextPoint();
    EndInteraction();
}

void FriendlyAiControl::OnTriggerEnter(platform::Collider& other) {
    if (!IsMaster()) return;
    platform::SceneObject& object = other.Object();
    if (object.CompareTag("Key")) {
        auto key = object.GetComponent<world::KeyType>();
        // The key can be touched again before its removal takes effect. This test keeps it from
        // being announced and taken twice.
        if (!key || key->DestroyRequested()) return;
        auto* identity = Object().GetComponent<AiManager>().Get();
        const std::string name = identity ? identity->AIName() : std::string();
        OnAiPickUp("<color=#FF0000>" + name + "</color> has picked up " + std::string(match::ColourWord(key->Type())) + " key");
        key->NetworkDestroy();
    } else if (object.CompareTag("Door")) {
        auto door = object.GetComponent<world::DoorManager>();
        if (!door) return;
        auto* match = MyGameManager::Existing();
        if (door->isopen) {
            pickupableTarget = false;
        } else if (match && match->IsKeyAvailable(door->DoorType(), true)) {
            door->OpenDoor();
        }
    }
}

void FriendlyAiControl::OnAiPickUp(const std::string& text) {
    if (auto* match = MyGameManager::Existing()) match->SendMsg(text, 1);
}

// With exactly four prisoners the bot always goes; otherwise a draw of 0.7 sends it and 0.3 does
// not. Every peer draws for its own copy, so the copies may disagree.
void FriendlyAiControl::Rescue() {
    auto* match = MyGameManager::Existing();
    if (match && match->PrisonerNo() == 4) {
        rescue = true;
    } else {
        rescue = Random().Range(0.0f, 1.0f) > 0.5f;
    }
}

void FriendlyAiControl::Rescued() {
    isInJail = false;
    rescue = false;
    if (interacting)
        if (auto* driver = character_.Get()) driver->Reset();
    // Drops the destination left over from the jail or the rescue; once the bot counts as arrived,
    // the patrol picks a way point.
    if (IsMaster()) Halt();
}

void FriendlyAiControl::StopAI() {
    // A match can hear more than one game-over; the bot goes once.
    if (!IsMaster() || destroySent_) return;
    destroySent_ = true;
    Network().Destroy(Object());
}

// The agent stands still until ThrowEvent, raised by the animation, lets it go. canThrow stays
// false for 5 seconds, so with a sense every 2 seconds the next stone can come about 6 seconds
// after the last.
platform::Routine FriendlyAiControl::iniThrow() {
    canThrow = false;
    if (IsMaster()) {
        if (auto* a = agent.Get()) a->SetStopped(true);
        View().CallRemote("RPC_Shoot", platform::RemoteTarget::All);
    }
    co_await platform::Wait(kThrowCoolDownSeconds);
    canThrow = true;
    // A capture can cut the throw short before its release moment lets the agent go.
    if (IsMaster())
        if (auto* a = agent.Get()) a->SetStopped(false);
}

void FriendlyAiControl::RPC_Shoot() {
    if (auto* source = AudioSrc.Get(); source && ThrowSound) source->PlayOneShot(ThrowSound, 1.0f);
    if (auto* driver = character_.Get()) driver->ThrowAnimation();
}

void FriendlyAiControl::ThrowEvent() {
    if (auto* hand = _objTransform.Get()) {
        // The stone takes the hand's rotation and is pushed along its own forward, so the pose of
        // the hand sets the aim.
        auto stone = Scenes().Instantiate(stoneTemplate, hand->Position(), hand->Rotation());
        if (stone)
            if (auto body = stone->GetComponent<platform::RigidBody>())
                body->AddForce(stone->Forward() * kStoneImpulse, platform::ForceMode::Impulse);
    }
    if (IsMaster())
        if (auto* a = agent.Get()) a->SetStopped(false);
}

// Slot 0 holds the clip played last and the draw starts at 1, so no slot is played twice running.
// From A, B, C a draw of 2 plays C and leaves C, B, A; the next draw is between B and A. With
// fewer than two clips there is nothing to draw, and no step sounds.
void FriendlyAiControl::PlayFootStepAudio() {
    auto* source = AudioSrc.Get();
    const int count = static_cast<int>(m_FootstepSounds.size());
    if (!source || count < 2) return;
    const int n = Random().Range(1, count);
    source->PlayOneShot(m_FootstepSounds[n], Random().Range(minVolume, maxVolume));
    std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

void FriendlyAiControl::OnAnimationEvent(platform::AnimationEvent event) {
    if (event == platform::AnimationEvent::ThrowEvent) ThrowEvent();
    if (event == platform::AnimationEvent::PlayFootStepAudio) PlayFootStepAudio();
}

void FriendlyAiControl::OnMasterClientSwitched(const platform::NetworkPlayer&) {
    // The old master's interaction ends with it. Every peer holds the shared "Interact" state,
    // so the new master alone clears it, and only when it is on.
    if (IsMaster())
        if (auto* driver = character_.Get())
            if (auto animator = Object().GetComponent<platform::Animator>();
                animator && animator->GetBool(platform::Animator::StringToHash("Interact")))
                driver->InteractAnimation(false);
    if (!IsMaster()) {
        // The look is cut off without EndInteraction, which would send a remote call from a peer
        // that no longer steers the bot.
        if (interactTimer_) StopRoutine(interactTimer_);
        interacting = false;
        return;
    }
    StartUp();
}

void FriendlyAiControl::SetSpeed(float speed, bool) {
    // PlayerHealth sets the speed from its own start-up, which may come before this one's.
    if (!agent) agent = Object().GetComponent<platform::NavigationAgent>();
    if (auto* a = agent.Get()) a->speed = speed;
}

void FriendlyAiControl::Setpos(Vec3 pos) {
    auto* a = agent.Get();
    if (!a || !a->IsActiveAndEnabled()) {
        Log().Error(Object().Name() + ": cannot move the bot without an active navigation agent");
        return;
    }
    // A point with no mesh near it is logged by the agent; the bot stays and walks on.
    if (!a->Warp(pos)) GotoNextPoint();
}

}  // namespace bots
