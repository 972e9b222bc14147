/*
 * Connects when its object starts and joins the lobby from the arrival callback. A disconnect is
 * only logged; nothing here connects again.
 */
#include "start/TestConnect.h"

#include <string>

#include "platform/Logger.h"
#include "platform/NetworkService.h"
#include "start/MasterManager.h"

namespace start {

void TestConnect::OnStart() {
    Log().Info("connecting to server");
    Network().SetAutomaticallySyncScene(true);
    auto settings = MasterManager::GameSettings();
    if (!settings) return;
    // Nickname, game version and region are all set before Connect(), so that the connection is
    // made with them.
    Network().SetNickName(settings->NickName());
    Network().Settings().gameVersion = settings->GameVersion();
    Network().Settings().fixedRegion = kRegion;
    Network().Connect();
}

void TestConnect::OnConnectedToMaster() {
    Log().Info("connected" + Network().Region());
    Log().Info(Network().LocalPlayer().NickName());
    if (!Network().InLobby()) Network().JoinLobby();
}

void TestConnect::OnDisconnected(platform::DisconnectCause cause) { Log().Info(std::string(platform::ToString(cause))); }

}  // namespace start
