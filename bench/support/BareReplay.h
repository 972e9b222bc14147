#pragma once
// Replays a WorkRecording straight on Bullet and Detour: the same world steps with the bodies'
// states as the engine set them, the same sweeps, rays, overlap and contact tests, the same
// path queries and corridor moves, with nothing of ours in between but a loop over the
// recording. What it costs is the floor under the engine's own frame.

#include <cstddef>
#include <memory>

#include "engine/replay/WorkRecording.h"

namespace bench {

/// How many calls of each kind a stretch of the recording holds.
struct ReplayCounts {
    std::size_t steps = 0, bodyStates = 0, sweeps = 0, rays = 0, overlaps = 0;
    std::size_t contactTests = 0, sceneQueries = 0, navQueries = 0, corridorCalls = 0;
};

/// Where the replay's time goes, in seconds: the world steps (with the states set for them), the
/// character sweeps and overlap tests, the contact tests, the scene queries and navigation.
struct ReplayTimes {
    double steps = 0, character = 0, contacts = 0, sceneQueries = 0, navigation = 0, other = 0;
};

class BareReplay {
public:
    /// The recording must outlive the replay.
    explicit BareReplay(const engine::replay::Recording& recording);
    ~BareReplay();
    BareReplay(const BareReplay&) = delete;
    BareReplay& operator=(const BareReplay&) = delete;

    /// Replays up to the mark of frame `frame` (0: the first mark), from where it stands. With
    /// `times`, each call is timed into its kind (which costs a clock read per call).
    void RunTo(int frame, ReplayTimes* times = nullptr);
    /// Counts the calls between the marks of frames `from` and `to`.
    static ReplayCounts Count(const engine::replay::Recording& recording, int from, int to);
    /// How far, on average, a dynamic body's replayed step left it from where the engine's step
    /// had (the pose the engine set for the next step), in units; the engine's own teleports
    /// count too. Near 0 when the replay makes the same steps.
    double MeanDrift() const;
    /// The dynamic bodies' states MeanDrift compared (none: it says nothing).
    std::size_t DriftSamples() const;
    /// Of the calls replayed so far, the share that met something: a sanity check that the
    /// replay's worlds hold what the engine's did (0 would mean empty worlds).
    struct Hits {
        double sweeps = 0, sceneQueries = 0, contactTests = 0, paths = 0;
    };
    Hits HitShares() const;

private:
    struct Worlds;
    const engine::replay::Recording& recording_;
    std::unique_ptr<Worlds> worlds_;
    std::size_t next_ = 0;  ///< next operation
    int frame_ = -1;        ///< the latest mark passed
};

}  // namespace bench
