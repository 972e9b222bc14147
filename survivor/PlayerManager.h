#pragma once
// The survivor character's identity in the match: its name label, its prisoner flag, its release
// from the jail and the enemy-near warning.
//
// Which copies act:
// - every other peer's copy shows the owner's display name in the name label; the owner's copy
//   hides its own label;
// - the owner's copy alone checks for enemies once a second and plays or stops the warning;
// - every copy hears ReleasePrisoners, but only the owner's copy of a prisoner moves it to a
//   random point of a random release area (and teleports it there on every peer);
// - inPrison is set true by PlayerHealth at the end of a capture, on the owner's copy only.

#include <cstdint>
#include <vector>

#include "match/Notification.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/FixedRateTicker.h"
#include "platform/Math.h"
#include "platform/NetworkedComponent.h"
#include "platform/PhysicsWorld.h"
#include "platform/TextLabel.h"

namespace survivor {

class PlayerManager : public platform::NetworkedComponent {
public:
    /// Seconds between two enemy-near checks.
    static constexpr float kWarningStep = 1;
    /// World units: an enemy collider this near starts (in sight) or keeps the warning.
    static constexpr float kWarningRadius = 10;
    /// World units above both characters' positions (their feet) where the sight line runs: a
    /// line along the floor would pass under the enemy's capsule, rounded at its feet.
    static constexpr float kSightHeight = 1;

    /// The name label of this character; set with the template.
    platform::Handle<platform::TextLabel> text;
    /// The release areas: the collider of every object tagged "Respawn", gathered before the
    /// first frame.
    std::vector<platform::Handle<platform::Collider>> respawnPositions;
    /// The warning: the first audio source on this object.
    platform::Handle<platform::AudioSource> _source;
    platform::FixedRateTicker FU_instance;
    platform::LayerMask _enemyMask = 0;
    /// What blocks the sight line to an enemy: every layer but "Player", "Ignore Raycast", "Jail".
    platform::LayerMask groundMask = 0;
    /// The survivor is a prisoner (owner's copy only).
    bool inPrison = false;

    /// ReleasePrisoners: moves the owner's prisoner out of the jail.
    void SetPos();
    /// A point inside `spawnPoint` (see match::RandomPointIn).
    platform::Vec3 GetSpawnPoint(const platform::Collider& spawnPoint);
    /// The enemy-near check; `dt` is the ticker's step, unused.
    void OnFixedUpdate(float dt);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnFrame() override;

private:
    void ShowOwnersName();
    match::Notification::Subscription release_;
};

}  // namespace survivor
