/*
 * Keeps a sliding window of pings and gives a mean only once the window is full.
 */
#include "start/PlayerPing.h"

namespace start {

PlayerPing::PlayerPing(std::optional<platform::NetworkPlayer> player, std::int32_t firstPing)
    : _pings{firstPing}, player_(std::move(player)) {}

void PlayerPing::AddPing(std::int32_t value, double realTime) {
    // Dropping the oldest first holds the size at six: 1 to 6 plus 7 becomes 2 to 7.
    if (_pings.size() >= MAXIMUM_RECORDED_PINGS) _pings.erase(_pings.begin());
    _pings.push_back(value);
    LastUpdatedTime = realTime;
}

std::int64_t PlayerPing::ReturnAveragePing() const {
    // The constructor's ping counts, so five AddPing calls fill the window.
    if (_pings.size() < MAXIMUM_RECORDED_PINGS) return -1;
    // Six pings near the 32-bit limit would overflow a 32-bit sum.
    std::int64_t sum = 0;
    for (std::int32_t ping : _pings) sum += ping;
    return sum / static_cast<std::int64_t>(_pings.size());
}

}  // namespace start
