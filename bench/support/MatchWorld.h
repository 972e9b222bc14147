#pragma once
// One peer of the game, master client of its own room, playing the match scene with the bots in
// the seven empty seats, on the loopback network in virtual time: what a frame benchmark steps.
// It comes in as `chase sim --peers 1` does (the start screen, quick play) and an autopilot plays
// its character unless `idle`.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/Catalog.h"

namespace engine {
class Engine;
class WorkRecorder;
}  // namespace engine

namespace bench {

struct MatchWorldOptions {
    std::uint64_t seed = 1;
    bool idle = false;
    /// Attached to the engine before its first scene loads; not owned, may be null.
    engine::WorkRecorder* recorder = nullptr;
};

class MatchWorld {
public:
    MatchWorld(MatchWorldOptions options, std::shared_ptr<const engine::Catalog> catalog);
    ~MatchWorld();
    MatchWorld(const MatchWorld&) = delete;
    MatchWorld& operator=(const MatchWorld&) = delete;

    /// Runs frames until the match clock runs; throws std::runtime_error when it does not within
    /// `limitSeconds` of virtual time.
    void RunToMatchStart(double limitSeconds = 120);
    /// One frame of the peer (with the network's deliveries due before it); the recorder, if
    /// any, has the frame marked.
    void Frame();
    /// The match has a winner on this peer.
    bool MatchOver();
    /// Frames run since the world was made.
    std::int64_t Frames() const { return frames_; }
    engine::Engine& Engine();

    /// The game's catalog on the default map, made once per process.
    static std::shared_ptr<const engine::Catalog> GameCatalog();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    MatchWorldOptions options_;
    std::int64_t frames_ = 0;
};

}  // namespace bench
