#pragma once
// The team plug-in: a player belongs to at most one team, named and coded by the service's
// team list. Joining and leaving reach every peer of the room, the changer included, as the
// joined-team and left-team callbacks of NetworkedComponent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/NetworkPlayer.h"

namespace platform {

struct NetworkTeam {
    std::string name;
    /// 1 to 255; 0 means no team on the wire.
    std::uint8_t code = 0;

    bool operator==(const NetworkTeam&) const = default;
    /// "Blue [1]": the team's text form in log lines.
    std::string ToString() const { return name + " [" + std::to_string(code) + "]"; }
};

class NetworkTeams {
public:
    virtual ~NetworkTeams() = default;

    /// The teams players may join, as set up with the connection settings.
    virtual const std::vector<NetworkTeam>& Teams() const = 0;
    /// The team of a room player, or none.
    virtual std::optional<NetworkTeam> TeamOf(const NetworkPlayer& player) const = 0;
    /// Puts the local player into the team with this code (leaving its current one). False, with
    /// an error line, when not in a room or no team has the code.
    virtual bool JoinTeam(std::uint8_t code) = 0;
    /// Takes the local player out of its team; false when it is in none or not in a room.
    virtual bool LeaveCurrentTeam() = 0;
};

}  // namespace platform
