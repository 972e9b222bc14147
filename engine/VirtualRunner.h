#pragma once
// Advances one or several engines frame by frame in virtual time: no sleeping, so a whole match
// runs as fast as the machine can compute it, the same way every time.
//
// Each engine runs frames of its own target frame rate. The runner always runs the engine whose
// next frame is due first (ties: the order the engines were added), after telling the time
// listeners (the loopback network) the frame's start time.

#include <functional>
#include <vector>

#include "engine/Engine.h"

namespace engine {

class VirtualRunner {
public:
    /// The engine is not owned; it must outlive the runner or be removed first.
    void Add(Engine& engine);
    void Remove(Engine& engine);
    /// Called with the virtual time before every frame, e.g. to deliver network messages due.
    void OnTime(std::function<void(double now)> listener) { listeners_.push_back(std::move(listener)); }

    /// Runs every frame that starts within the next `seconds`.
    void Advance(double seconds);
    /// Runs frames until `done` answers true (checked after each frame) or `limitSeconds` pass;
    /// false when the limit came first.
    bool RunUntil(const std::function<bool()>& done, double limitSeconds);
    double Now() const { return now_; }

private:
    struct Peer {
        Engine* engine;
        double nextFrameAt;
    };
    void RunNextFrame();
    std::vector<Peer> peers_;
    std::vector<std::function<void(double)>> listeners_;
    double now_ = 0;
};

}  // namespace engine
