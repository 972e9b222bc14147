#pragma once
// The root of the room lobby's two screens: the room-creator canvas (create form and room list)
// and the current-room canvas (player list, leave and start). When created it hands itself to
// both, which pass it on to their menus. Runs on every peer, for itself.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace start {

class RoomCreatorCanvas;
class CurrentRoomCanvas;

class RoomsCanvases : public platform::Component {
public:
    platform::Handle<start::RoomCreatorCanvas> _roomCreatorCanvas;
    platform::Handle<start::CurrentRoomCanvas> _currentRoomCanvas;

    /// Throw MissingObjectError when the scene left them unset.
    start::RoomCreatorCanvas& RoomCreatorCanvas() const { return *_roomCreatorCanvas; }
    start::CurrentRoomCanvas& CurrentRoomCanvas() const { return *_currentRoomCanvas; }

protected:
    void OnCreate() override;
};

}  // namespace start
