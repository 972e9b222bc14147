/*
 * Keeps the lobby's rows in step with the service's room updates, matching rows to rooms by name.
 * Updates add or drop single rows, so _listings carries over from one update to the next. Joining
 * a room shows the current-room canvas and throws the rows away.
 */
#include "start/CreateRoomListingMenu.h"

#include <algorithm>
#include <string>

#include "platform/Logger.h"
#include "platform/NetworkService.h"
#include "platform/SceneDirectory.h"
#include "start/CurrentRoomCanvas.h"
#include "start/RoomListing.h"
#include "start/RoomsCanvases.h"

namespace start {

void CreateRoomListingMenu::init(RoomsCanvases& roomsCanvases) {
    _roomsCanvases = platform::Handle<RoomsCanvases>(&roomsCanvases);
}

void CreateRoomListingMenu::OnRoomListUpdate(const std::vector<platform::RoomInfo>& rooms) {
    for (const auto& info : rooms) {
        // Handles that no longer point to a row are skipped, so a room whose row is gone counts as
        // new.
        auto row = std::find_if(_listings.begin(), _listings.end(), [&](const auto& listing) {
            return listing && listing->RoomInfo().name == info.name;
        });
        if (info.removedFromList) {
            if (row == _listings.end()) continue;
            // The object is destroyed before the erase, because `row` is no longer valid
            // afterwards.
            if (auto* listing = row->Get()) Scenes().Destroy(listing->Object());
            _listings.erase(row);
        } else if (row == _listings.end()) {
            auto copy = Scenes().Clone(RoomListing->Object(), Content);
            auto made = copy ? copy->GetComponent<start::RoomListing>() : platform::Handle<start::RoomListing>();
            if (!made) continue;
            // Activated explicitly, so the row does not depend on the template being active.
            copy->SetActive(true);
            made->SetRoomInfo(info);
            _listings.push_back(made);
        }
    }
}

void CreateRoomListingMenu::OnJoinedRoom() {
    _roomsCanvases->CurrentRoomCanvas().Show();
    // The rows go at the end of the frame; the list forgets them now.
    for (const auto& child : Content->Children())
        if (auto* object = child.Get()) Scenes().Destroy(*object);
    _listings.clear();
    Log().Error("joiningteam");
    if (auto team = Network().Teams().TeamOf(Network().LocalPlayer())) Log().Error(std::to_string(team->code));
}

}  // namespace start
