/*
 * Sends the create-room request from the form and, once the service confirms the room, switches to
 * the current-room canvas.
 */
#include "start/CreateRoomMenu.h"

#include "platform/Logger.h"
#include "platform/NetworkService.h"
#include "start/CurrentRoomCanvas.h"
#include "start/RoomsCanvases.h"

namespace start {

void CreateRoomMenu::Init(RoomsCanvases& roomsCanvases) { _roomsCanvases = platform::Handle<RoomsCanvases>(&roomsCanvases); }

void CreateRoomMenu::OnClick_createRoom() {
    if (!Network().IsConnected()) return;
    platform::RoomOptions options;
    // A missing label counts as an empty name, and options.name then keeps its default.
    const std::string typed = name ? name->Text() : std::string();
    if (!typed.empty()) options.name = typed;
    options.open = true;
    options.maxPlayers = kMaxPlayers;
    Network().CreateRoom(options);
}

void CreateRoomMenu::OnCreatedRoom() {
    Log().Error("Room Creation success");
    _roomsCanvases->CurrentRoomCanvas().Show();
}

void CreateRoomMenu::OnCreateRoomFailed(int, const std::string& message) { Log().Error("Room Creation failed" + message); }

}  // namespace start
