#pragma once
// The prompt that asks the player to rate the app. The game reports how often the app has been
// opened; the prompt alone decides, by its own rules and memory, whether to ask now.

namespace platform {

class RatingPrompt {
public:
    virtual ~RatingPrompt() = default;
    /// Called once per open with the open count (1 on the first).
    virtual void Start(int openCount) = 0;
};

}  // namespace platform
