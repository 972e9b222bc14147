/*
 * Names a survivor bot and takes it into and out of jail. At start-up the master client draws the
 * name and sends it to every peer, while each peer collects the release areas. The capture calls
 * work on the bot through FriendlyAiControl, and SetPos ends the capture when prisoners are
 * released. BecomePrisoner and SetPos share inPrison, which decides whether a release has to move
 * this bot.
 */
#include "bots/AiManager.h"

#include "bots/FriendlyAiControl.h"
#include "match/MyGameManager.h"
#include "platform/Engine.h"
#include "platform/NameGenerator.h"
#include "platform/NetworkView.h"
#include "platform/SceneDirectory.h"
#include "platform/TransformSync.h"

namespace bots {

using match::MyGameManager;

platform::RemoteCallTable AiManager::RemoteCalls() {
    return {platform::RemoteCall("RPC_Name", this, &AiManager::RPC_Name)};
}

// The lambda holds this, so the subscription is kept in release_ for OnDisable to remove.
void AiManager::OnEnable() { release_ = MyGameManager::ReleasePrisoners().Add([this] { SetPos(); }); }

void AiManager::OnDisable() { MyGameManager::ReleasePrisoners().Remove(release_); }

void AiManager::OnStart() {
    if (Network().IsMasterClient()) {
        aiName = GetEngine().Names().PersonName();
        View().CallRemote("RPC_Name", platform::RemoteTarget::All, aiName);
    }
    respawnPositions.clear();
    for (const auto& area : Scenes().FindWithTag("Respawn"))
        if (auto collider = area->GetComponent<platform::Collider>()) respawnPositions.push_back(collider);
    _aiControl = Object().GetComponent<FriendlyAiControl>();
}

FriendlyAiControl* AiManager::Control() {
    // PlayerHealth may run the capture before this component's start-up.
    if (!_aiControl) _aiControl = Object().GetComponent<FriendlyAiControl>();
    return _aiControl.Get();
}

void AiManager::RPC_Name(std::string message) {
    aiName = message;
    if (auto* label = text.Get()) label->SetText(message);
}

void AiManager::SetPos() {
    // Every copy forgets the capture, so a later master client can capture the bot again; the
    // master moves the bot only if it was jailed.
    const bool wasPrisoner = inPrison;
    inPrison = false;
    if (!Network().IsMasterClient() || !wasPrisoner) return;
    if (respawnPositions.empty()) {
        Log().Error("release of " + aiName + ": the scene has no release area (an object tagged \"Respawn\" with a collider)");
        return;
    }
    // The upper bound must be exclusive for the index to fit: three areas give 0, 1 or 2.
    auto* area = respawnPositions[Random().Range(0, static_cast<int>(respawnPositions.size()))].Get();
    if (!area) return;
    const platform::Bounds box = area->WorldBounds();
    const platform::Vec3 point{Random().Range(box.min.x, box.max.x), Random().Range(box.min.y, box.max.y),
                               Random().Range(box.min.z, box.max.z)};
    if (auto* control = Control()) control->Setpos(point);
    if (auto sync = Object().GetComponent<platform::TransformSync>()) sync->Teleport();
}

bool AiManager::DrivesCapture() const { return Network().IsMasterClient(); }

void AiManager::Halt() {
    if (auto* control = Control()) control->SetSpeed(0, false);
}

void AiManager::PutInCage(platform::Vec3 cagePoint) {
    if (auto* control = Control()) control->Setpos(cagePoint);
    if (auto sync = Object().GetComponent<platform::TransformSync>()) sync->Teleport();
}

void AiManager::Resume() {
    auto* match = MyGameManager::Existing();
    // Without a match manager no speed is set, so the bot keeps the 0 that Halt gave it.
    if (auto* control = Control(); control && match) control->SetSpeed(match->PlayerAiSpeed(), true);
}

void AiManager::BecomePrisoner() {
    // isInJail makes the bot wander in its cage, while inPrison is the record SetPos reads. Each
    // is cleared by its own ReleasePrisoners handler.
    if (auto* control = Control()) control->isInJail = true;
    inPrison = true;
}

}  // namespace bots
