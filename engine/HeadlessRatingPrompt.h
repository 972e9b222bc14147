#pragma once
// The rating prompt of a headless device: it asks once the app has been opened often enough,
// asks again some opens after "later", and never again after the player rated or declined. Its
// memory is kept in the device profile. A front end shows the question and gives the answer.

#include <filesystem>
#include <string>

#include "engine/DeviceFile.h"
#include "platform/Logger.h"
#include "platform/RatingPrompt.h"

namespace engine {

struct RatingRules {
    /// The open count at which the player is first asked (opens).
    int firstAskAt = 5;
    /// After "later", the player is asked again this many opens on (opens).
    int askAgainAfter = 5;
};

enum class RatingAnswer { Rate, Later, Never };

class HeadlessRatingPrompt : public platform::RatingPrompt {
public:
    /// `memoryFile` empty: the prompt remembers for this run only. `flush` false: its writes are
    /// not flushed to the disk (see DeviceFile).
    HeadlessRatingPrompt(std::filesystem::path memoryFile, RatingRules rules, platform::Logger* log, bool flush = true);

    void Start(int openCount) override;

    /// The question is on screen.
    bool Asking() const { return asking_; }
    /// The open count of the last Start; 0 before any.
    int LastOpenCount() const { return lastOpenCount_; }
    /// The player's answer to the question on screen; ignored when nothing is asked.
    void Answer(RatingAnswer answer);

private:
    void Remember();

    DeviceFile memory_;
    RatingRules rules_;
    bool asking_ = false;
    int lastOpenCount_ = 0;
    /// "" (not yet answered for good), "rated" or "never".
    std::string settled_;
    int askAt_;
};

}  // namespace engine
