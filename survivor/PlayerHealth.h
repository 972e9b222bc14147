#pragma once
// A survivor's capture: one bat hit takes it, it falls, vanishes, reappears in the jail's cage
// area and is reported as a prisoner to every peer. Also gives the human survivor its walk and
// run speed from the room's settings.
//
// Which copies act:
// - TakeDamage runs on whichever peer's copy the bat touched; it sends "RPC_GotHit" to all;
// - every copy runs the capture for the first "RPC_GotHit" it receives (fall, vanish, show) and
//   ignores the others for 2.5 s;
// - the driving copy alone (the owner for a human survivor, the master client for a bot) stops
//   and moves the character, restores its speed and reports the capture, so the prisoner count
//   rises once per capture.
// Every copy also remembers a capture it ran to its end until the next release: a copy that
// knows the survivor is jailed neither sends nor runs another capture for it, so a jailed
// survivor, or a hit report that comes after the 2.5 s guard, is not captured and counted again.
// A capture that ends after the match is over reports nothing.
//
// Capture timeline on each copy, from the first "RPC_GotHit": 0 s fall ("Death") and stop;
// 1 s vanish ("Timeout"); 2 s put in the cage area; 2.5 s visible again, speed back, reported.
//
// Modes (isAI): a human survivor (false) uses its PlayerManager's prisoner flag, its locomotion
// controller and its PickUpManager; a survivor bot (true) needs a component on its object that
// implements CaptureMode (the bot's identity), found before the first frame.

#include <vector>

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/LocomotionController.h"
#include "platform/NetworkedComponent.h"
#include "platform/Renderer.h"
#include "platform/Routine.h"
#include "match/Notification.h"
#include "survivor/CaptureMode.h"
#include "survivor/ITakeDamage.h"

namespace survivor {

class PlayerManager;
class PickUpManager;

class PlayerHealth final : public platform::NetworkedComponent, public ITakeDamage {
public:
    /// Seconds in which further hits are ignored after the first.
    static constexpr double kHitGuardSeconds = 2.5;
    static constexpr int kDeath = platform::Animator::StringToHash("Death");
    static constexpr int kTimeout = platform::Animator::StringToHash("Timeout");

    /// Every active renderer of the object and its children, gathered before the first frame.
    std::vector<platform::Handle<platform::Renderer>> _visuals;
    /// Bot mode; set with the template.
    bool isAI = false;
    /// The cage area: the box collider of the first object tagged "CageSpawn".
    platform::Handle<platform::BoxCollider> _cageSpawn;
    platform::Handle<platform::LocomotionController> _controller;  ///< human mode
    platform::Handle<PlayerManager> _playerManager;                 ///< human mode

    /// A bat hit this copy: sends "RPC_GotHit" to all, unless the survivor is a prisoner.
    void TakeDamage() override;
    /// Remote call target, no arguments: runs the capture on this copy.
    void RPC_GotHit();
    /// A hit was taken within the last 2.5 s.
    bool GotHit() const { return _gotHit; }
    /// A point inside `spawnPoint` (see match::RandomPointIn).
    platform::Vec3 GetSpawnPoint(const platform::Collider& spawnPoint);
    void SetRenderers(bool state);

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    class HumanMode;
    /// This copy's mode, or nullptr when bot mode found no CaptureMode.
    CaptureMode* Mode() const;
    /// This copy knows the survivor is a prisoner.
    bool KnownPrisoner() const;
    /// Human mode: walk = run = the room's survivor speed.
    void ApplyRoomSpeed();
    platform::Routine Respawn();
    platform::Routine Hit_Reset();

    bool _gotHit = false;
    /// This copy ran a capture to its end since the last release.
    bool jailed_ = false;
    platform::Handle<platform::Animator> animator_;
    std::shared_ptr<HumanMode> human_;
    /// Bot mode: the component on this object that implements CaptureMode.
    platform::Handle<platform::Component> botMode_;
    match::Notification::Subscription release_;
};

}  // namespace survivor
