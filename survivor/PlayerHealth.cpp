/*
 * Plays a capture as two routines started by one remote call: Respawn steps through the fall, the
 * move to the cage and the report, while Hit_Reset holds off repeats. What differs between a human
 * and a bot sits behind CaptureMode and is reached through Mode(), which may be null.
 * KnownPrisoner joins the mode's own flag with `jailed_` and gates both TakeDamage and Respawn.
 * The release event clears `jailed_`.
 */
#include "survivor/PlayerHealth.h"

#include <memory>

#include "match/MyGameManager.h"
#include "match/SpawnVolume.h"
#include "platform/Engine.h"
#include "platform/NetworkView.h"
#include "platform/SceneObject.h"
#include "platform/TransformSync.h"
#include "survivor/PickUpManager.h"
#include "survivor/PlayerManager.h"

namespace survivor {

using match::MyGameManager;

/// The human survivor: its owner drives the capture; the prisoner flag is the owner's
/// PlayerManager's.
class PlayerHealth::HumanMode final : public CaptureMode {
public:
    explicit HumanMode(PlayerHealth& health) : health_(health) {}

    // True on the owner's copy at most, as BecomePrisoner sets the flag only there; the other
    // copies rely on `jailed_`.
    bool IsPrisoner() const override {
        auto* manager = health_._playerManager.Get();
        return manager && manager->inPrison;
    }
    bool DrivesCapture() const override { return health_.View().IsMine(); }
    void Halt() override {
        if (auto* controller = health_._controller.Get()) controller->SetSpeed(0, 0);
        // Without this, an interaction begun before the hit would keep running during the capture.
        if (auto pickUp = health_.Object().GetComponent<PickUpManager>()) pickUp->CancelPickup();
    }
    void PutInCage(platform::Vec3 cagePoint) override {
        health_.Object().SetPosition(cagePoint);
        // Teleport takes no target, so the position has to be set before it.
        if (auto sync = health_.Object().GetComponent<platform::TransformSync>()) sync->Teleport();
    }
    void Resume() override { health_.ApplyRoomSpeed(); }
    std::string PrisonerName() const override {
        auto* match = MyGameManager::Existing();
        return match ? match->PlayerName : std::string();
    }
    // Respawn calls this on every copy, hence the test for the driving one.
    void BecomePrisoner() override {
        if (!DrivesCapture()) return;
        if (auto* manager = health_._playerManager.Get()) manager->inPrison = true;
    }

private:
    PlayerHealth& health_;
};

platform::RemoteCallTable PlayerHealth::RemoteCalls() {
    return {platform::RemoteCall("RPC_GotHit", this, &PlayerHealth::RPC_GotHit)};
}

void PlayerHealth::OnEnable() {
    // The handler captures `this`, so OnDisable must remove it. It clears only this copy's memory;
    // `inPrison` is cleared by PlayerManager's own handler.
    release_ = MyGameManager::ReleasePrisoners().Add([this] { jailed_ = false; });
}

void PlayerHealth::OnDisable() { MyGameManager::ReleasePrisoners().Remove(release_); }

void PlayerHealth::OnStart() {
    if (!isAI) {
        _controller = Object().GetComponent<platform::LocomotionController>();
        _playerManager = Object().GetComponent<PlayerManager>();
        human_ = std::make_shared<HumanMode>(*this);
        ApplyRoomSpeed();
    } else {
        // The scan does not stop at a match, so with several CaptureMode components the last one
        // wins.
        for (const auto& component : Object().ComponentList())
            if (dynamic_cast<CaptureMode*>(component.get())) botMode_ = platform::Handle<platform::Component>(component);
        if (!botMode_) Log().Error("PlayerHealth in bot mode on " + Object().Name() + " finds no CaptureMode; hits are ignored");
        // The bot walks at the room's survivor-bot speed from the start.
        if (auto* mode = Mode()) mode->Resume();
    }
    animator_ = Object().GetComponent<platform::Animator>();
    _visuals.clear();
    // Renderers that are off at the start are left out, so that showing the survivor again does
    // not switch them on.
    for (const auto& renderer : Object().GetComponentsInChildren<platform::Renderer>())
        if (renderer->Enabled()) _visuals.push_back(renderer);
    const auto cages = Scenes().FindWithTag("CageSpawn");
    if (!cages.empty()) _cageSpawn = cages.front()->GetComponent<platform::BoxCollider>();
}

void PlayerHealth::ApplyRoomSpeed() {
    auto* controller = _controller.Get();
    auto* match = MyGameManager::Existing();
    if (controller && match) controller->SetSpeed(match->PlayerSpeed(), match->PlayerSpeed());
}

// Null before OnStart, and in bot mode when the component was not found or is gone. Respawn
// therefore asks again after its waits.
CaptureMode* PlayerHealth::Mode() const {
    if (!isAI) return human_.get();
    return dynamic_cast<CaptureMode*>(botMode_.Get());
}

bool PlayerHealth::KnownPrisoner() const {
    CaptureMode* mode = Mode();
    return jailed_ || (mode && mode->IsPrisoner());
}

void PlayerHealth::TakeDamage() {
    if (!Mode() || KnownPrisoner()) return;
    View().CallRemote("RPC_GotHit", platform::RemoteTarget::All);
}

void PlayerHealth::RPC_GotHit() {
    // Respawn has to start first: it begins by testing `_gotHit`, which Hit_Reset raises. In the
    // other order each capture would take itself for a duplicate.
    StartRoutine(Respawn());
    StartRoutine(Hit_Reset());
}

platform::Routine PlayerHealth::Hit_Reset() {
    _gotHit = true;
    // Matches the length of Respawn, 1 + 1 + 0.5 = 2.5 s, after which `jailed_` takes over. If
    // Respawn's waits grew and this did not, a hit in the gap could start a second capture.
    co_await platform::Wait(kHitGuardSeconds);
    _gotHit = false;
}

platform::Routine PlayerHealth::Respawn() {
    // A duplicate of a capture being handled, or a survivor this copy already knows is jailed.
    if (_gotHit || KnownPrisoner() || !Mode()) co_return;
    Log().Info(Object().Name() + " captured");
    if (Mode()->DrivesCapture()) Mode()->Halt();
    if (auto* animator = animator_.Get()) animator->SetTrigger(kDeath);
    co_await platform::Wait(1);

    if (auto* animator = animator_.Get()) animator->SetTrigger(kTimeout);
    SetRenderers(false);
    co_await platform::Wait(1);

    // Asked afresh, because the mode may have gone during the wait. With no cage area the error is
    // logged and the capture still runs on: the survivor is reported from where it fell.
    if (Mode() && Mode()->DrivesCapture()) {
        if (auto* cage = _cageSpawn.Get()) {
            Mode()->PutInCage(GetSpawnPoint(*cage));
        } else {
            Log().Error("capture: the scene has no cage area (an object tagged \"CageSpawn\" with a box collider)");
        }
    }
    co_await platform::Wait(0.5);

    // Comes before the exit for a missing mode, so the survivor does not stay invisible.
    SetRenderers(true);
    CaptureMode* mode = Mode();
    if (!mode) co_return;
    if (mode->DrivesCapture()) {
        mode->Resume();
        auto* match = MyGameManager::Existing();
        if (!match) {
            Log().Error("capture of " + Object().Name() + " not reported: no match manager");
        } else if (!match->GameOver) {
            match->AddPrisoner(mode->PrisonerName());
        }
    }
    mode->BecomePrisoner();
    // Set on every copy that gets this far, driving or not, so that each can refuse later hits by
    // itself.
    jailed_ = true;
}

void PlayerHealth::SetRenderers(bool state) {
    for (const auto& renderer : _visuals)
        if (auto* r = renderer.Get()) r->SetEnabled(state);
}

platform::Vec3 PlayerHealth::GetSpawnPoint(const platform::Collider& spawnPoint) {
    return match::RandomPointIn(spawnPoint, Random(), Log());
}

}  // namespace survivor
