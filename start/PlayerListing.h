#pragma once
// One row of the lobby's player list: shows a room player's nickname as the service holds it,
// "####" suffix included. A local copy of the list's row template. Runs on every peer.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/NetworkPlayer.h"
#include "platform/TextLabel.h"

namespace start {

class PlayerListing : public platform::Component {
public:
    platform::Handle<platform::TextLabel> _text;
    /// The room player the row shows.
    platform::NetworkPlayer Player;

    void SetPlayerInfo(const platform::NetworkPlayer& player) {
        Player = player;
        if (_text) _text->SetText(player.NickName());
    }
};

}  // namespace start
