#pragma once
// A player of the joined room as the local peer knows it: a small value, compared by actor number.
// Actor numbers are given by the room in the order players join and are never reused in a room.

#include <string>

namespace platform {

class NetworkPlayer {
public:
    NetworkPlayer() = default;
    NetworkPlayer(int actorNumber, std::string nickName, bool isLocal)
        : actorNumber_(actorNumber), nickName_(std::move(nickName)), isLocal_(isLocal) {}

    /// 1 for the room's first player, then counting up; 0 for a default-made value.
    int ActorNumber() const { return actorNumber_; }
    /// The nickname the player joined the room with, "####" suffix included.
    const std::string& NickName() const { return nickName_; }
    /// The player of this peer.
    bool IsLocal() const { return isLocal_; }

    bool operator==(const NetworkPlayer& other) const { return actorNumber_ == other.actorNumber_; }
    /// "#2 'nick'": the player's text form in log lines.
    std::string ToString() const { return "#" + std::to_string(actorNumber_) + " '" + nickName_ + "'"; }

private:
    int actorNumber_ = 0;
    std::string nickName_;
    bool isLocal_ = false;
};

}  // namespace platform
