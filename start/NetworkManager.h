#pragma once
// A minimal road into a room: connects, and its play button joins any open room or makes one of
// four seats; the master client then moves the room on to scene 2. Runs on every peer, for
// itself.

#include <string>

#include "platform/NetworkedComponent.h"

namespace start {

class NetworkManager : public platform::NetworkedComponent {
public:
    static constexpr int kMaxPlayers = 4;
    static constexpr int kNextScene = 2;

    /// The play button.
    void Play();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnConnectedToMaster() override;
    void OnJoinRandomFailed(int code, const std::string& message) override;
    void OnJoinedRoom() override;
};

}  // namespace start
