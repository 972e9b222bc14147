#pragma once
// One whole match on the loopback network in virtual time: the peers connect, the first creates
// a room with the match settings, the others join it before the start, every peer loads the
// match scene, and the match runs to its first game-over event. Bots fill the empty seats.
// Waits for the network scale with the link's delay; a match that starts before every player is
// in the room fails, since its idle players would never play.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/sim/MatchSummary.h"
#include "app/sim/MatchWatcher.h"
#include "engine/Catalog.h"
#include "engine/RecordingLog.h"

namespace net {
class TraceWriter;
}

namespace app {

struct SimulationSettings {
    std::uint64_t seed = 1;
    /// Human players (1 to 8); they join before the start and give no input.
    int peers = 1;
    double latencySeconds = 0.03;  ///< one way, every link
    double jitterSeconds = 0;      ///< further delay drawn per message from [0, jitter]
    /// Where the network's messages are written; not owned, may be null.
    net::TraceWriter* trace = nullptr;
    /// Receives every line of every peer's log (`who` is "p1" to "p8") and of the room host's
    /// ("host"), whatever the game's switch that silences a log's output; may be empty.
    std::function<void(const std::string& who, const engine::RecordingLog::Line& line)> log;
    /// Virtual seconds after which a match that has not ended counts as stuck.
    double timeLimitSeconds = 3600;
};

/// Thrown when the simulation cannot run a match to its end (matchmaking failed, a player was
/// not in the room when the match started, or the time limit passed first).
class SimulationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MatchSimulation {
public:
    /// `catalog` holds the game's scenes and templates (see content::MakeGameCatalog).
    MatchSimulation(SimulationSettings settings, std::shared_ptr<const engine::Catalog> catalog);
    ~MatchSimulation();

    /// Plays the match, reporting to `watcher` as it goes; throws SimulationError.
    MatchSummary Run(MatchWatcher& watcher);

private:
    struct World;
    SimulationSettings settings_;
    std::shared_ptr<const engine::Catalog> catalog_;
};

}  // namespace app
