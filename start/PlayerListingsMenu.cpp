/*
 * Keeps one row object per room player, with `_listings` holding the handles. Enabling fills the
 * list from the room, the enter and leave callbacks then adjust it, and disabling destroys the
 * rows. The first fill and later arrivals share AddPlayerListing, which looks the player up first,
 * so a player reported twice still has one row.
 */
#include "start/PlayerListingsMenu.h"

#include <algorithm>

#include "platform/Logger.h"
#include "platform/NetworkService.h"
#include "platform/SceneDirectory.h"
#include "start/PlayerListing.h"
#include "start/RoomsCanvases.h"

namespace start {

void PlayerListingsMenu::Init(RoomsCanvases& roomsCanvases) {
    _roomsCanvases = platform::Handle<RoomsCanvases>(&roomsCanvases);
}

void PlayerListingsMenu::OnEnable() {
    if (!Network().IsConnected() || !Network().InRoom()) return;
    for (const auto& player : Network().Room().Players()) AddPlayerListing(player);
}

void PlayerListingsMenu::OnDisable() {
    // A handle may have lost its row already, so each is tested before its object is destroyed.
    // Clearing afterwards lets the next OnEnable start from an empty list.
    for (const auto& listing : _listings)
        if (auto* row = listing.Get()) Scenes().Destroy(row->Object());
    _listings.clear();
}

void PlayerListingsMenu::AddPlayerListing(const platform::NetworkPlayer& player) {
    // The handle is tested before `Player` is read, so a row that no longer exists is passed over.
    auto row = std::find_if(_listings.begin(), _listings.end(),
                            [&](const auto& listing) { return listing && listing->Player == player; });
    if (row != _listings.end()) {
        (*row)->SetPlayerInfo(player);
        return;
    }
    auto copy = Scenes().Clone(PlayerListing->Object(), Content);
    auto made = copy ? copy->GetComponent<start::PlayerListing>() : platform::Handle<start::PlayerListing>();
    // Only a copy that carries the row component enters the list.
    if (!made) return;
    copy->SetActive(true);
    made->SetPlayerInfo(player);
    _listings.push_back(made);
}

void PlayerListingsMenu::OnPlayerEnteredRoom(const platform::NetworkPlayer& player) { AddPlayerListing(player); }

void PlayerListingsMenu::OnPlayerLeftRoom(const platform::NetworkPlayer& player) {
    auto row = std::find_if(_listings.begin(), _listings.end(),
                            [&](const auto& listing) { return listing && listing->Player == player; });
    // A player without a row ends here, since erasing end() is undefined.
    if (row == _listings.end()) return;
    if (auto* listing = row->Get()) Scenes().Destroy(listing->Object());
    // Erasing comes last because it invalidates `row`, through which the listing was reached.
    _listings.erase(row);
}

void PlayerListingsMenu::OnPlayerJoinedTeam(const platform::NetworkPlayer& player, const platform::NetworkTeam& team) {
    Log().Error("Player " + player.ToString() + " joined team " + team.ToString());
}

void PlayerListingsMenu::OnPlayerLeftTeam(const platform::NetworkPlayer& player, const platform::NetworkTeam& team) {
    Log().Error("Player " + player.ToString() + " left team " + team.ToString());
}

void PlayerListingsMenu::OnClickStartGame() {
    if (Network().IsMasterClient()) Network().LoadScene(kNextScene);
}

}  // namespace start
