/*
 * Opens a door on every peer: OpenDoor sends the remote call, and RPC_OpenDoor changes each peer's
 * own copy. The collider and the bots' path open first, then the turn starts, and its end sets
 * isopen.
 */
#include "world/DoorManager.h"

#include "platform/Engine.h"
#include "platform/NavigationMesh.h"
#include "platform/NetworkView.h"

namespace world {

platform::RemoteCallTable DoorManager::RemoteCalls() {
    return {platform::RemoteCall("RPC_OpenDoor", this, &DoorManager::RPC_OpenDoor)};
}

void DoorManager::OnStart() {
    _collider = Object().GetComponent<platform::Collider>();
    _source = Object().GetComponent<platform::AudioSource>();
    tween_ = Object().GetComponent<platform::Tween>();
}

void DoorManager::OpenDoor() {
    if (isopen) return;
    View().CallRemote("RPC_OpenDoor", platform::RemoteTarget::All);
}

void DoorManager::RPC_OpenDoor() {
    if (isopen) return;
    Log().Info("door " + Object().Name() + " opening");
    // Done before the turn starts, so passing through does not wait for the turn to finish.
    if (auto* panel = _collider.Get()) panel->SetTrigger(true);
    // Bots path through the door from now on; a scene without a navigation mesh has no bots.
    if (auto& paths = GetEngine().Navigation(); paths.HasMesh()) paths.SetDoorOpen(Object(), true);
    if (auto* tween = tween_.Get()) {
        // Opentrue runs as the turn's completion callback, so isopen stays false meanwhile, for
        // 0.5 seconds by default.
        tween->RotateAroundLocalUp(targetRotation, duration, [this] { Opentrue(); });
    } else {
        Log().Error("door " + Object().Name() + " has no tween to turn it; it counts as open at once");
        // Without this call isopen would stay false, and OpenDoor would go on sending.
        Opentrue();
    }
    OpenSound();
}

void DoorManager::Opentrue() {
    isopen = true;
    Log().Info("door " + Object().Name() + " open");
}

void DoorManager::OpenSound() {
    if (auto* source = _source.Get(); source && doorOpen) source->PlayOneShot(doorOpen, 1);
}

}  // namespace world
