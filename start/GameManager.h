#pragma once
// Counts the app's opens in the stored settings and hands the count to the rating prompt, which
// decides whether to ask. Each start of a scene holding it is one open. Runs on every peer, for
// itself.

#include "platform/Component.h"
#include "platform/RatingPrompt.h"

namespace start {

class GameManager : public platform::Component {
public:
    static constexpr const char* OpenCounterKey = "gameOpenCounter";

    /// The rating prompt, set with the scene (the engine's own).
    platform::RatingPrompt* rateGame = nullptr;

    /// Adds one to the open counter (absent counts as 0) and starts the rating prompt with it.
    void Init();

protected:
    void OnStart() override { Init(); }
};

}  // namespace start
