#pragma once
// The lobby screen with the create-room form and the list of open rooms. Runs on every peer.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace start {

class RoomsCanvases;
class CreateRoomMenu;
class CreateRoomListingMenu;

class RoomCreatorCanvas : public platform::Component {
public:
    platform::Handle<CreateRoomMenu> _createRoomMenu;
    platform::Handle<CreateRoomListingMenu> _CreateRoomListingMenu;

    /// Keeps the root and hands it to the form and the list.
    void Init(RoomsCanvases& roomsCanvases);

private:
    platform::Handle<RoomsCanvases> _roomsCanvases;
};

}  // namespace start
