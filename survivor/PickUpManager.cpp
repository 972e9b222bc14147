/*
 * Turns the P key, the look ray and trigger contact into match events. PickUpItem casts one ray
 * and picks a path by the tag it meets: a door is settled on the spot, the other tags go through
 * StartTimer into the Timer routine. Timer casts the ray again each frame and hands the object to
 * Complete once the bar is full. `_picking` ties the parts together: Timer raises it, Timer's
 * exits and CancelPickup lower it, and no second timer starts while it is up. Keys skip all this
 * and are taken in OnTriggerEnter.
 */
#include "survivor/PickUpManager.h"

#include "match/Colours.h"
#include "match/MatchEvents.h"
#include "match/MyGameManager.h"
#include "platform/Engine.h"
#include "platform/NetworkView.h"
#include "world/DoorManager.h"
#include "world/KeyType.h"

namespace survivor {

using match::MyGameManager;
using platform::Handle;
using platform::SceneObject;

namespace {
/// The notice for a pick-up of `pickUp` by the local player.
std::string PickUpNotice(const MyGameManager& match, const world::KeyType& pickUp, bool isKey) {
    return match::texts::PickedUp(match.PlayerName, std::string(match::ColourWord(pickUp.Type())), isKey);
}
}  // namespace

platform::RemoteCallTable PickUpManager::RemoteCalls() {
    return {platform::RemoteCall("RPC_Anim", this, &PickUpManager::RPC_Anim)};
}

void PickUpManager::OnStart() {
    // This mask is broad and `_interactMask` narrow. An object tagged "Item" but not on the layer
    // "Interactable" would start a timer here, then end it one frame later, because Timer's ray
    // cannot meet it.
    _groundMask = ~Physics().Mask({"Player", "Ignore Raycast"});
    animator_ = Object().GetComponent<platform::Animator>();
    _interactMask = Physics().Mask({"Interactable"});
}

void PickUpManager::OnFrame() {
    if (Input().GetKeyDown(platform::KeyCode::P) && !_picking) PickUpItem();
}

Handle<SceneObject> PickUpManager::LookAt(platform::LayerMask mask) {
    const auto hit = Physics().Raycast(Object().Position(), Object().Forward(), kReach, mask);
    if (!hit || !hit->collider) return {};
    return hit->collider->ObjectHandle();
}

void PickUpManager::PickUpItem() {
    if (!View().IsMine()) return;
    _interactedObject = LookAt(_groundMask);
    auto* object = _interactedObject.Get();
    if (!object) return;
    // A missing match manager matters here only to the two door branches; the other timers start
    // regardless and Complete logs the absence.
    auto* match = MyGameManager::Existing();
    if (object->CompareTag("CageKey") && !_picking) {
        StartTimer(kCageKeySeconds, "CageKey");
    } else if (object->CompareTag("Item") && !_picking) {
        StartTimer(kItemSeconds, "Item");
    } else if (object->CompareTag("Door")) {
        auto door = object->GetComponent<world::DoorManager>();
        if (!door) {
            Log().Error("door " + object->Name() + " has no DoorManager");
            return;
        }
        if (door->isopen || !match) return;
        if (match->IsKeyAvailable(door->DoorType(), false)) door->OpenDoor();
    } else if (object->CompareTag("ExitDoor")) {
        if (match && match->CanEscapeNow() && !_picking) StartTimer(kExitSeconds, "ExitDoor");
    }
}

void PickUpManager::StartTimer(float time, const char* itag) {
    // Remembered so that CancelPickup neither stops a handle that was never assigned nor sends an
    // animation call for nothing.
    timerEverStarted_ = true;
    timer_ = StartRoutine(Timer(time, itag, _interactMask));
}

// `itag` is taken by value because the routine lives on across frames, after the caller's argument
// is gone.
platform::Routine PickUpManager::Timer(float time, std::string itag, platform::LayerMask mask) {
    SendAnim(true);
    if (itag == "CageKey") OnPickUp(match::texts::kRescueStarted, 1);
    _picking = true;
    ShowProgress(true);
    float progress = 0;
    // Share of the bar filled per second: 3 s gives 1/3, so a frame of 0.03 s adds 0.01 and the
    // bar is full after about 100 frames. `time` must be above zero.
    const float rate = 1 / time;
    for (;;) {
        _interactedObject = LookAt(mask);
        progress += Clock().DeltaTime() * rate;
        if (auto* bar = progressbar.Get()) bar->SetFillAmount(progress);
        co_await platform::NextFrame();
        // The handle is resolved again after the wait, since the object may have been destroyed
        // during that frame. This test stands before the one for a full bar, so a full bar alone
        // completes nothing.
        auto* object = _interactedObject.Get();
        if (!object || !object->CompareTag(itag)) {
            SendAnim(false);
            ShowProgress(false);
            _picking = false;
            co_return;
        }
        if (progress >= 1) break;
    }
    SendAnim(false);
    if (auto* object = _interactedObject.Get()) Complete(*object);
    _picking = false;
    ShowProgress(false);
}

void PickUpManager::Complete(SceneObject& object) {
    auto* match = MyGameManager::Existing();
    if (!match) {
        Log().Error("interaction with " + object.Name() + " not reported: no match manager");
        return;
    }
    if (object.CompareTag("CageKey")) {
        match->Release();
        OnPickUp(match::texts::kReleasedAll, 0);
    } else if (object.CompareTag("ExitDoor")) {
        // An exit that completes once the match is over (the clock ran out meanwhile) decides nothing.
        if (match->GameOver) return;
        match->EndGame(match::kSurvivorSide);
        Log().Info("Player won");
    } else if (object.CompareTag("Item")) {
        auto item = object.GetComponent<world::KeyType>();
        if (!item) {
            Log().Error("item " + object.Name() + " has no KeyType");
            return;
        }
        // The notice reads the colour from the item, so it is sent before the item is destroyed.
        OnPickUp(PickUpNotice(*match, *item, false), 1);
        item->NetworkDestroy();
    }
}

void PickUpManager::OnTriggerEnter(platform::Collider& other) {
    SceneObject& key = other.Object();
    if (!key.CompareTag("Key") || !View().IsMine()) return;
    auto type = key.GetComponent<world::KeyType>();
    auto* match = MyGameManager::Existing();
    if (!type || !match) {
        // With both missing, the KeyType is the one reported.
        Log().Error("key " + key.Name() + (type ? " touched without a match manager" : " has no KeyType"));
        return;
    }
    OnPickUp(PickUpNotice(*match, *type, true), 1);
    type->NetworkDestroy();
}

// Stopping the routine skips the clean-up at Timer's own exits, so the flag, the bar and the
// animation are reset here. PlayerHealth calls this when a capture halts the player.
void PickUpManager::CancelPickup() {
    if (!timerEverStarted_) return;
    StopRoutine(timer_);
    _picking = false;
    ShowProgress(false);
    SendAnim(false);
}

void PickUpManager::RPC_Anim(bool value) {
    if (auto* animator = animator_.Get()) animator->SetBool(kInteract, value);
}

void PickUpManager::OnPickUp(const std::string& msg, int id) {
    if (auto* match = MyGameManager::Existing()) {
        match->SendMsg(msg, id);
    } else {
        Log().Error("notice not sent, no match manager: " + msg);
    }
}

// The target All includes this copy, so the local animator is also set through RPC_Anim and not
// here.
void PickUpManager::SendAnim(bool value) { View().CallRemote("RPC_Anim", platform::RemoteTarget::All, value); }

void PickUpManager::ShowProgress(bool shown) {
    if (auto* bar = progressbar.Get()) {
        bar->Object().SetActive(shown);
        if (shown) bar->SetFillAmount(0);
    }
}

}  // namespace survivor
