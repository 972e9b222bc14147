#include "start/RoomsCanvases.h"

#include "platform/NetworkService.h"
#include "platform/SceneDirectory.h"
#include "start/CreateRoomListingMenu.h"
#include "start/CreateRoomMenu.h"
#include "start/CurrentRoomCanvas.h"
#include "start/LeaveRoomMenu.h"
#include "start/PlayerListingsMenu.h"
#include "start/RoomCreatorCanvas.h"

namespace start {

void RoomsCanvases::OnCreate() {
    RoomCreatorCanvas().Init(*this);
    CurrentRoomCanvas().Init(*this);
}

void RoomCreatorCanvas::Init(RoomsCanvases& roomsCanvases) {
    _roomsCanvases = platform::Handle<RoomsCanvases>(&roomsCanvases);
    _createRoomMenu->Init(roomsCanvases);
    _CreateRoomListingMenu->init(roomsCanvases);
}

void CurrentRoomCanvas::Init(RoomsCanvases& roomsCanvases) {
    _roomsCanvases = platform::Handle<RoomsCanvases>(&roomsCanvases);
    _playerListingsMenu->Init(roomsCanvases);
    _leaveRoomMenu->Init(roomsCanvases);
}

void CurrentRoomCanvas::Show() { Object().SetActive(true); }
void CurrentRoomCanvas::Hide() { Object().SetActive(false); }

namespace UI {

void LeaveRoomMenu::Init(RoomsCanvases& roomsCanvases) { _roomsCanvases = platform::Handle<RoomsCanvases>(&roomsCanvases); }

void LeaveRoomMenu::Onclick_leaveRoom() {
    // Once the room is left the team can no longer be left, and the player list, hidden below,
    // hears no more news; so the team goes first, ahead of the leave on the same ordered link.
    if (Network().InRoom() && Network().Teams().TeamOf(Network().LocalPlayer())) Network().Teams().LeaveCurrentTeam();
    Network().LeaveRoom(true);
    _roomsCanvases->CurrentRoomCanvas().Hide();
}

}  // namespace UI
}  // namespace start
