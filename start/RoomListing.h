#pragma once
// One row of the lobby's room list: shows a listed room's name; its join button joins that room.
// A local copy of the list's row template. Runs on every peer, for itself.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/NetworkRoom.h"
#include "platform/NetworkService.h"
#include "platform/TextLabel.h"

namespace start {

class RoomListing : public platform::Component {
public:
    platform::Handle<platform::TextLabel> _text;

    /// Keeps the entry and shows the room's name.
    void SetRoomInfo(const platform::RoomInfo& info) {
        _RoomInfo = info;
        if (_text) _text->SetText(info.name);
    }
    const platform::RoomInfo& RoomInfo() const { return _RoomInfo; }
    /// The row's join button: joins the room by the kept entry's name.
    void Onclick_CreateBtn() { Network().JoinRoom(_RoomInfo.name); }

private:
    platform::RoomInfo _RoomInfo;
};

}  // namespace start
