#pragma once
// The lobby's list of the joined room's players, and its start button. It fills itself from the
// room when enabled and empties itself when disabled, so it follows the current-room canvas it
// lies in. While enabled it reports the team plug-in's join and leave notices. It never assigns a
// team. Runs on every peer, for itself; only the master client's start button acts.

#include <vector>

#include "platform/Handle.h"
#include "platform/NetworkedComponent.h"
#include "platform/SceneObject.h"

namespace start {

class RoomsCanvases;
class PlayerListing;

class PlayerListingsMenu : public platform::NetworkedComponent {
public:
    /// The scene the start button moves the room on to.
    static constexpr int kNextScene = 2;

    platform::Handle<platform::SceneObject> Content;
    /// The row template, copied once per player.
    platform::Handle<start::PlayerListing> PlayerListing;

    void Init(RoomsCanvases& roomsCanvases);
    /// The start button: on the master client, loads the next scene for the whole room.
    void OnClickStartGame();
    const std::vector<platform::Handle<start::PlayerListing>>& Listings() const { return _listings; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnPlayerEnteredRoom(const platform::NetworkPlayer& player) override;
    void OnPlayerLeftRoom(const platform::NetworkPlayer& player) override;
    void OnPlayerJoinedTeam(const platform::NetworkPlayer& player, const platform::NetworkTeam& team) override;
    void OnPlayerLeftTeam(const platform::NetworkPlayer& player, const platform::NetworkTeam& team) override;

private:
    /// Refills the player's row, or adds one.
    void AddPlayerListing(const platform::NetworkPlayer& player);

    std::vector<platform::Handle<start::PlayerListing>> _listings;
    platform::Handle<RoomsCanvases> _roomsCanvases;
};

}  // namespace start
