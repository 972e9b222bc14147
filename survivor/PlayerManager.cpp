/*
 * Handles a survivor's name label, its enemy warning and its way out of jail. OnFrame feeds frame
 * time to a ticker on the owner's copy, and the ticker calls OnFixedUpdate at its fixed step. The
 * release event reaches SetPos, which acts on the `inPrison` flag that PlayerHealth's human mode
 * raises. OnStart gathers the masks, the audio source and the release areas that these two paths
 * use.
 */
#include "survivor/PlayerManager.h"

#include <string>

#include "match/MyGameManager.h"
#include "match/SpawnVolume.h"
#include "platform/Engine.h"
#include "platform/NetworkView.h"
#include "platform/SceneObject.h"
#include "platform/TransformSync.h"
#include "start/GameSettings.h"

namespace survivor {

using platform::Vec3;

void PlayerManager::OnCreate() {
    FU_instance = platform::FixedRateTicker(kWarningStep, [this](float dt) { OnFixedUpdate(dt); });
}

// The handler captures `this`, so it must be removed in OnDisable; a disabled copy hears no
// release.
void PlayerManager::OnEnable() { release_ = match::MyGameManager::ReleasePrisoners().Add([this] { SetPos(); }); }

void PlayerManager::OnDisable() { match::MyGameManager::ReleasePrisoners().Remove(release_); }

void PlayerManager::OnStart() {
    auto& physics = Physics();
    groundMask = ~physics.Mask({"Player", "Ignore Raycast", "Jail"});
    _enemyMask = physics.Mask({"Enemy"});
    ShowOwnersName();
    _source = Object().GetComponent<platform::AudioSource>();
    respawnPositions.clear();
    for (const auto& area : Scenes().FindWithTag("Respawn"))
        if (auto collider = area->GetComponent<platform::Collider>()) respawnPositions.push_back(collider);
}

void PlayerManager::ShowOwnersName() {
    auto* label = text.Get();
    if (!label) return;
    if (View().IsMine()) {
        label->Object().SetActive(false);
        return;
    }
    const auto owner = View().Owner();
    // A character without an owner gets an empty label.
    label->SetText(owner ? start::DisplayName(owner->NickName()) : std::string());
}

void PlayerManager::OnFrame() {
    if (View().IsMine()) FU_instance.Advance(static_cast<float>(Clock().DeltaTime()));
}

void PlayerManager::OnFixedUpdate(float) {
    const Vec3 here = Object().Position();
    const auto enemies = Physics().OverlapSphere(here, kWarningRadius, _enemyMask);
    auto* source = _source.Get();
    for (const auto& enemy : enemies) {
        auto* collider = enemy.Get();
        if (!collider) continue;
        // Runs from position to position, then is cast from one unit higher, so the ray stays
        // parallel to that line. With the survivor at the origin and an enemy at (3, 0, 4), the
        // direction is (0.6, 0, 0.8) and the ray passes (3, 1, 4).
        const Vec3 towards = (collider->Object().Position() - here).Normalized();
        const Vec3 eyes = here + Vec3{0, kSightHeight, 0};
        const auto hit = Physics().Raycast(eyes, towards, kWarningRadius, groundMask);
        if (!hit) continue;
        auto* first = hit->collider.Get();
        // The first collider on the line must be the enemy's, so a wall between them prevents a
        // start. A warning already playing is not restarted at each check.
        if (first && first->Object().CompareTag("Enemy") && source && !source->IsPlaying()) source->Play();
    }
    // Only an empty sphere stops the sound; an enemy that slips behind a wall within the radius
    // does not.
    if (enemies.empty() && source) source->Stop();
}

void PlayerManager::SetPos() {
    if (!inPrison || !View().IsMine()) return;
    // Areas destroyed since the start are dropped first, so the random index picks among live ones
    // only.
    std::vector<platform::Collider*> areas;
    for (const auto& area : respawnPositions)
        if (auto* a = area.Get()) areas.push_back(a);
    if (areas.empty()) {
        // The prisoner stays a prisoner, so a later release with an area can still free it.
        Log().Error("release: the scene has no release area (an object tagged \"Respawn\" with a collider)");
        return;
    }
    Log().Info("release");
    inPrison = false;
    auto* area = areas[static_cast<std::size_t>(Random().Range(0, static_cast<int>(areas.size())))];
    Object().SetPosition(GetSpawnPoint(*area));
    if (auto sync = Object().GetComponent<platform::TransformSync>()) sync->Teleport();
}

Vec3 PlayerManager::GetSpawnPoint(const platform::Collider& spawnPoint) {
    return match::RandomPointIn(spawnPoint, Random(), Log());
}

}  // namespace survivor
