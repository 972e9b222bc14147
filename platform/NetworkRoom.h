#pragma once
// The room the local peer has joined, and the descriptions of rooms used to create and list them.
// Changes asked for here go through the room: every peer of the room, the asking one included,
// sees them once they come back from it, in the same order.

#include <optional>
#include <string>
#include <vector>

#include "platform/NetworkPlayer.h"
#include "platform/NetworkValue.h"

namespace platform {

/// How a new room is made.
struct RoomOptions {
    /// None: the service gives the room a unique name.
    std::optional<std::string> name;
    /// Listed in the lobby's room list.
    bool visible = true;
    /// Others may join.
    bool open = true;
    /// 0 for no limit.
    int maxPlayers = 0;
    /// The room properties it starts with, in this order.
    NetworkTable properties;
    /// "" for the default lobby.
    std::string lobby;
    /// User ids for whom a seat is held until they join.
    std::vector<std::string> expectedUsers;
};

/// One entry of the lobby's room list. Updates name only the rooms that changed; a room that
/// closed, hid or emptied comes once more with `removedFromList` set.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    bool removedFromList = false;
};

class NetworkRoom {
public:
    virtual ~NetworkRoom() = default;

    virtual const std::string& Name() const = 0;
    /// Every player, in actor-number order, the local one included.
    virtual std::vector<NetworkPlayer> Players() const = 0;
    virtual int PlayerCount() const = 0;
    /// The room's player with this actor number, or none.
    virtual std::optional<NetworkPlayer> FindPlayer(int actorNumber) const = 0;
    /// 0 for no limit.
    virtual int MaxPlayers() const = 0;

    virtual const NetworkTable& Properties() const = 0;
    /// Merges `changes` into the room's properties (no expected-value check); every peer then
    /// gets OnRoomPropertiesUpdate with the changed keys.
    virtual void SetProperties(const NetworkTable& changes) = 0;

    virtual bool IsOpen() const = 0;
    virtual void SetOpen(bool open) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
};

}  // namespace platform
