#pragma once
// The lobby screen of the joined room: player list, leave and start buttons. The player list
// lies inside it, so showing the canvas fills the list and hiding it empties it. Runs on every
// peer.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace start {

class RoomsCanvases;
class PlayerListingsMenu;
namespace UI {
class LeaveRoomMenu;
}

class CurrentRoomCanvas : public platform::Component {
public:
    platform::Handle<PlayerListingsMenu> _playerListingsMenu;
    platform::Handle<UI::LeaveRoomMenu> _leaveRoomMenu;

    /// Keeps the root and hands it to the player list and the leave menu.
    void Init(RoomsCanvases& roomsCanvases);
    void Show();
    void Hide();

private:
    platform::Handle<RoomsCanvases> _roomsCanvases;
};

}  // namespace start
