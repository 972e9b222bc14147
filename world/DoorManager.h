#pragma once
// A coloured door: turns open on every peer when someone holding its key opens it.
//
// Which copies act: OpenDoor is called by the peer whose survivor (or, on the master client, a
// bot) opens the door; "RPC_OpenDoor" then runs on every peer, each turning its own copy.
// Whether the key is held is decided by the caller, not here.
//
// States: closed → opening (from the first handled "RPC_OpenDoor" until the turn ends) → open
// (isopen). A second "RPC_OpenDoor" while opening starts a second turn from where the door
// stands: two peers opening a closed door at once turn it twice.

#include <cstdint>
#include <memory>

#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/NetworkedComponent.h"
#include "platform/Tween.h"

namespace world {

class DoorManager : public platform::NetworkedComponent {
public:
    /// Degrees the door turns about its local up axis as it opens.
    float targetRotation = 90;
    /// Seconds the opening turn takes.
    float duration = 0.5f;
    /// Played once as the door opens.
    std::shared_ptr<const platform::AudioClip> doorOpen;
    /// The door's colour number: 1 Blue, 2 Red, 3 Green.
    std::int32_t doorType = 0;
    /// The door has finished opening.
    bool isopen = false;

    std::int32_t DoorType() const { return doorType; }
    /// Sends "RPC_OpenDoor" to every peer, unless the door is open.
    void OpenDoor();
    /// Remote call target, no arguments: makes the panel passable, turns it, plays the sound.
    void RPC_OpenDoor();

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnStart() override;

private:
    void Opentrue();
    void OpenSound();
    platform::Handle<platform::Collider> _collider;
    platform::Handle<platform::AudioSource> _source;
    platform::Handle<platform::Tween> tween_;
};

}  // namespace world
