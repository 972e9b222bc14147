#pragma once
// The survivor's hands: takes a key by touching it, and performs the interactions that need the
// player to face an object and ask (the P key or the interact control):
//
//   tag        condition                          duration  effect
//   "Item"     no interaction running              3 s      pick-up notice; the item goes for all
//   "CageKey"  no interaction running              3 s      rescue notice at the start; at the
//                                                           end the Release event and the feed
//                                                           line "released all"
//   "Door"     shut, and its key held by the side  at once  the door opens for all
//   "ExitDoor" all items held, none running        6 s      the survivor side wins
//
// A timed interaction ends without effect when the player turns away, walks off or the object
// goes: the look ray is cast every frame and must still meet an object of the same tag, in the
// frame after the bar is full too.
//
// Which copies act: the owner's copy alone decides, takes keys, casts the look rays and runs the
// timer; the other peers learn through "RPC_Anim" (the interaction animation), the match
// manager's raised events and the objects' own remote calls. A timed interaction that completes
// after the match is over reports nothing.

#include <string>

#include "platform/Animator.h"
#include "platform/Image.h"
#include "platform/NetworkedComponent.h"
#include "platform/PhysicsWorld.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

namespace survivor {

class PickUpManager : public platform::NetworkedComponent {
public:
    /// World units: how far in front of the pivot the look ray reaches.
    static constexpr float kReach = 1;
    /// Seconds of the timed interactions.
    static constexpr float kItemSeconds = 3;
    static constexpr float kCageKeySeconds = 3;
    static constexpr float kExitSeconds = 6;
    static constexpr int kInteract = platform::Animator::StringToHash("Interact");

    /// What the look ray meets when asked: every layer but "Player" and "Ignore Raycast".
    platform::LayerMask _groundMask = 0;
    /// The object the character faces.
    platform::Handle<platform::SceneObject> _interactedObject;
    /// The progress bar; its object is active only while an interaction runs; set with the template.
    platform::Handle<platform::Image> progressbar;
    /// An interaction is running.
    bool _picking = false;
    /// What the look ray meets while an interaction runs: the layer "Interactable".
    platform::LayerMask _interactMask = 0;

    /// Asks for an interaction with the object in front (owner's copy only).
    void PickUpItem();
    /// Ends a running interaction without effect; harmless when none runs.
    void CancelPickup();
    /// Remote call target: sets the animation flag "Interact".
    void RPC_Anim(bool value);
    /// Reports `msg` through the match manager: id 1 a top notice, anything else a feed line.
    void OnPickUp(const std::string& msg, int id);

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(platform::Collider& other) override;

private:
    /// The interaction's timed routine: `time` seconds facing an object tagged `itag`.
    platform::Routine Timer(float time, std::string itag, platform::LayerMask mask);
    /// The first collider's object within reach in front, against `mask`; absent for none.
    platform::Handle<platform::SceneObject> LookAt(platform::LayerMask mask);
    void Complete(platform::SceneObject& object);
    void StartTimer(float time, const char* itag);
    void ShowProgress(bool shown);
    void SendAnim(bool value);

    platform::Handle<platform::Animator> animator_;
    platform::RoutineHandle timer_;
    bool timerEverStarted_ = false;
};

}  // namespace survivor
