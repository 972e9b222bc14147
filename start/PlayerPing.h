#pragma once
// What one peer has heard of one room player's ping: the last few values and when the last came.
// Plain data kept by MasterClientMonitor; every peer keeps its own records.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/NetworkPlayer.h"

namespace start {

class PlayerPing {
public:
    static constexpr std::size_t MAXIMUM_RECORDED_PINGS = 6;

    /// A record that holds `firstPing` (ms) and has never been updated (LastUpdatedTime -1).
    /// `player` is absent when no room player had the reported actor number.
    PlayerPing(std::optional<platform::NetworkPlayer> player, std::int32_t firstPing);

    const std::optional<platform::NetworkPlayer>& Player() const { return player_; }
    /// Keeps `value` (ms) as the newest of at most six, dropping the oldest, and stamps `realTime`
    /// (seconds since app start).
    void AddPing(std::int32_t value, double realTime);
    /// The whole-number mean of the pings in ms, or -1 while fewer than six are held.
    std::int64_t ReturnAveragePing() const;
    /// Updated less than `maxAge` seconds before `realTime`.
    bool IsFresh(double realTime, double maxAge) const { return realTime - LastUpdatedTime < maxAge; }

    /// Pings in ms, oldest first.
    std::vector<std::int32_t> _pings;
    /// Real time of the last AddPing, in seconds; -1 when there was none.
    double LastUpdatedTime = -1;

private:
    std::optional<platform::NetworkPlayer> player_;
};

}  // namespace start
