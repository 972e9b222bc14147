/*
 * Runs one engine's frame at a time on the calling thread, picking the engine whose next frame is
 * due first and sleeping until then. On a tie the engine added first goes first.
 */
#include "engine/RealtimeRunner.h"

#include <algorithm>
#include <thread>

namespace engine {

void RealtimeRunner::Run(double limitSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    struct Paced {
        Engine* engine;
        Clock::time_point lastFrame;
        Clock::time_point nextFrame;
    };
    std::vector<Paced> paced;
    for (Engine* e : engines_) paced.push_back({e, begin, begin});

    while (!stop_) {
        if (std::all_of(paced.begin(), paced.end(), [](const Paced& p) { return p.engine->App().QuitRequested(); }))
            return;
        auto next = std::min_element(paced.begin(), paced.end(),
                                     [](const Paced& a, const Paced& b) { return a.nextFrame < b.nextFrame; });
        if (next == paced.end()) return;
        std::this_thread::sleep_until(next->nextFrame);
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - begin).count();
        // Tested after the sleep, so Run can end later than the limit by the wait for a frame.
        if (limitSeconds > 0 && elapsed >= limitSeconds) return;
        for (const auto& listener : listeners_) listener(elapsed);
        const float frameSeconds = std::chrono::duration<float>(now - next->lastFrame).count();
        if (!next->engine->App().QuitRequested()) next->engine->Frame(frameSeconds);
        next->lastFrame = now;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / std::max(1, next->engine->Clock().TargetFrameRate())));
        // Slightly late frames keep their rhythm: due at 100 ms with a 20 ms period and run at
        // 105, the next is due at 120. Run at 150, the next is due at 150, so missed frames do not
        // pile up.
        next->nextFrame = std::max(next->nextFrame + period, now);
    }
}

}  // namespace engine
