#pragma once
// The lobby's list of open rooms: one row per listed room, kept up to date from the service's
// room-list updates, emptied when a room is joined. Runs on every peer, for itself.

#include <vector>

#include "platform/Handle.h"
#include "platform/NetworkedComponent.h"
#include "platform/SceneObject.h"

namespace start {

class RoomsCanvases;
class RoomListing;

class CreateRoomListingMenu : public platform::NetworkedComponent {
public:
    /// Where the rows go.
    platform::Handle<platform::SceneObject> Content;
    /// The row template, copied once per room.
    platform::Handle<start::RoomListing> RoomListing;

    void init(RoomsCanvases& roomsCanvases);
    /// The rows, in the order their rooms were first listed.
    const std::vector<platform::Handle<start::RoomListing>>& Listings() const { return _listings; }

protected:
    /// Removed entries drop their row; new rooms get one; a room with a row keeps it unchanged.
    void OnRoomListUpdate(const std::vector<platform::RoomInfo>& rooms) override;
    void OnJoinedRoom() override;

private:
    std::vector<platform::Handle<start::RoomListing>> _listings;
    platform::Handle<RoomsCanvases> _roomsCanvases;
};

}  // namespace start
