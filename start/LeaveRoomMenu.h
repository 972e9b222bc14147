#pragma once
// The lobby's leave button. Runs on every peer, for itself.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace start {
class RoomsCanvases;
}

namespace start::UI {

class LeaveRoomMenu : public platform::Component {
public:
    void Init(RoomsCanvases& roomsCanvases);
    /// Takes the local player out of its team while the room still carries the news to the
    /// others, leaves the room (kept inactive) and hides the current-room canvas.
    void Onclick_leaveRoom();

private:
    platform::Handle<RoomsCanvases> _roomsCanvases;
};

}  // namespace start::UI
