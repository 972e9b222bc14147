#pragma once
// Connects the lobby: the nickname and game version from the settings asset, the region fixed to
// "in", scene sync on, and the default lobby joined once connected so that room lists arrive.
// Without a loaded MasterManager asset it does not connect (the lookup writes its error). Runs on
// every peer, for itself.

#include "platform/NetworkedComponent.h"

namespace start {

class TestConnect : public platform::NetworkedComponent {
public:
    static constexpr const char* kRegion = "in";

protected:
    void OnStart() override;
    void OnConnectedToMaster() override;
    void OnDisconnected(platform::DisconnectCause cause) override;
};

}  // namespace start
