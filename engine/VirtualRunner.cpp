/*
 * Keeps one virtual clock and a due time for each engine; Advance and RunUntil compare the
 * earliest due time with their end, and RunNextFrame then picks that engine again and runs it.
 */
#include "engine/VirtualRunner.h"

#include <algorithm>

namespace engine {

// The first frame is due at the current time, so an engine added late has no earlier frames to
// catch up on.
void VirtualRunner::Add(Engine& engine) { peers_.push_back({&engine, now_}); }

void VirtualRunner::Remove(Engine& engine) {
    std::erase_if(peers_, [&](const Peer& p) { return p.engine == &engine; });
}

// Needs at least one peer, since the minimum is dereferenced.
void VirtualRunner::RunNextFrame() {
    auto next = std::min_element(peers_.begin(), peers_.end(),
                                 [](const Peer& a, const Peer& b) { return a.nextFrameAt < b.nextFrameAt; });
    // Advance may leave the clock up to 1e-9 past a due frame; the maximum keeps time from running
    // backwards.
    now_ = std::max(now_, next->nextFrameAt);
    for (const auto& listener : listeners_) listener(now_);
    const double frame = 1.0 / std::max(1, next->engine->Clock().TargetFrameRate());
    next->engine->Frame(static_cast<float>(frame));
    // Stepped from its own due time in double, so the float rounding passed to Frame never builds
    // up in the schedule.
    next->nextFrameAt += frame;
}

void VirtualRunner::Advance(double seconds) {
    const double end = now_ + seconds;
    if (peers_.empty()) {
        now_ = end;
        for (const auto& listener : listeners_) listener(now_);
        return;
    }
    while (true) {
        auto next = std::min_element(peers_.begin(), peers_.end(),
                                     [](const Peer& a, const Peer& b) { return a.nextFrameAt < b.nextFrameAt; });
        // Summed frame times can land a hair under the end: at 60 frames per second, Advance(1.0)
        // from 0 runs 60 frames and leaves the one due at about 1.0 for the next call.
        if (next->nextFrameAt >= end - 1e-9) break;
        RunNextFrame();
    }
    now_ = end;
}

bool VirtualRunner::RunUntil(const std::function<bool()>& done, double limitSeconds) {
    const double end = now_ + limitSeconds;
    while (!peers_.empty()) {
        if (done()) return true;
        auto next = std::min_element(peers_.begin(), peers_.end(),
                                     [](const Peer& a, const Peer& b) { return a.nextFrameAt < b.nextFrameAt; });
        if (next->nextFrameAt >= end) break;
        RunNextFrame();
    }
    // Without engines this is the only check, and the clock stays put.
    return done();
}

}  // namespace engine
