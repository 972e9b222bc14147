#pragma once
// The lobby's create-room form: a named room, open, four seats, no room properties. Runs on every
// peer, for itself.

#include <string>

#include "platform/Handle.h"
#include "platform/NetworkedComponent.h"
#include "platform/TextLabel.h"

namespace start {

class RoomsCanvases;

class CreateRoomMenu : public platform::NetworkedComponent {
public:
    /// Seats of a room made from the form.
    static constexpr int kMaxPlayers = 4;

    /// The room name typed by the player.
    platform::Handle<platform::TextLabel> name;

    void Init(RoomsCanvases& roomsCanvases);
    /// The create button; does nothing while not connected. An empty name lets the service name
    /// the room.
    void OnClick_createRoom();

protected:
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(int code, const std::string& message) override;

private:
    platform::Handle<RoomsCanvases> _roomsCanvases;
};

}  // namespace start
