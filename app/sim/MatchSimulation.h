#pragma once
// One whole match on the loopback network in virtual time. Every player comes in as a person
// does, through the start screen of its own device profile: its name (typed on a first run of
// the profile, stored afterwards), the connection, quick play (the first player's finds no room
// and creates one with the match settings, the others join it before the start), the match
// scene, and back to the start screen after the match. Bots fill the empty seats. Players may
// quit mid-match through the match scene's quit button, or crash (stop answering). Waits for the
// network scale with the link's delay; a match that starts before every player is in the room
// fails, since its idle players would never play.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/sim/MatchSummary.h"
#include "app/sim/MatchWatcher.h"
#include "engine/Catalog.h"
#include "engine/RecordingLog.h"
#include "start/MatchRoom.h"

namespace engine {
class Engine;
}
namespace net {
class TraceWriter;
}

namespace app {

/// A player who goes before the match ends: the room's actor number (1 for the room's creator,
/// then in the order the room let the others in) and the match time, in seconds after the end
/// of the countdown.
struct Departure {
    int actor = 1;
    double seconds = 0;
};

struct SimulationSettings {
    std::uint64_t seed = 1;
    /// Human players (1 to 8); they join before the start. They give no input of their own: what
    /// plays them (`chase sim`'s autopilot, a test's) attaches through `onMatchScene`.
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
    /// The start screen's match settings on every device, which the room created for the match
    /// carries.
    start::MatchRoomSettings room;
    /// Players who press the match scene's quit button at their time.
    std::vector<Departure> leaves;
    /// Players whose app dies at their time: the peer stops without a word.
    std::vector<Departure> crashes;
    /// How long the room waits for a silent client before it lets it go (seconds). The loopback
    /// room host keeps a silent link open, so the simulation closes it for the host at this time.
    double silentClientTimeoutSeconds = 10;
    /// Where each peer's device profile lives ("p1" to "p8" inside); a profile that holds a
    /// stored name skips the name entry. Empty: a temporary folder of the run, removed after it.
    std::filesystem::path profilesFolder;
    /// Called on a peer's engine, with that engine current, in the first frame of each match
    /// scene it loads; `peerIndex` is 0 for the first player. May be empty.
    std::function<void(engine::Engine& engine, int peerIndex)> onMatchScene;
};

/// What is wrong with `settings` for a match, in one line; empty when nothing is.
std::string Problem(const SimulationSettings& settings);

/// Puts `room` into the start screen of `engine`'s loaded start scene, as the device would have
/// fetched it, so that a room this player creates carries it. Nothing when no start screen is loaded.
void PresetStartScreen(engine::Engine& engine, const start::MatchRoomSettings& room);

/// Thrown when the simulation cannot run a match to its end (matchmaking failed, a player was
/// not in the room when the match started, or the time limit passed first).
class SimulationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MatchSimulation {
public:
    /// `catalog` holds the game's scenes and templates (see content::MakeGameCatalog); throws
    /// std::invalid_argument with the Problem of `settings`, if any.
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
