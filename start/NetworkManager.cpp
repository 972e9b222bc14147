/*
 * Each service call here only sends a request, and the matching callback takes the next step: a
 * failed join creates a room, and entering either kind of room runs OnJoinedRoom.
 */
#include "start/NetworkManager.h"

#include "platform/Logger.h"
#include "platform/NetworkService.h"

namespace start {

// With scene sync on, the other peers follow the master client's LoadScene.
void NetworkManager::OnCreate() { Network().SetAutomaticallySyncScene(true); }

void NetworkManager::OnStart() {
    if (!Network().IsConnected()) Network().Connect();
}

void NetworkManager::Play() { Network().JoinRandomRoom(); }

void NetworkManager::OnConnectedToMaster() { Log().Error("Connected to server"); }

void NetworkManager::OnJoinRandomFailed(int, const std::string&) {
    Log().Error("No room to join randomly. Creating");
    platform::RoomOptions options;
    options.maxPlayers = kMaxPlayers;
    Network().CreateRoom(options);
}

void NetworkManager::OnJoinedRoom() {
    if (Network().IsMasterClient()) Network().LoadScene(kNextScene);
}

}  // namespace start
