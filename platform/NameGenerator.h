#pragma once
// The name generator for bot names: draws a person's name from the list the game's content gives
// each peer, with the peer's seeded random generator, so the same seed names the same bots.
// Reached through Engine::Names(); every peer has its own, and a draw acts on that peer only.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Logger.h"
#include "platform/RandomSource.h"

namespace platform {

class NameGenerator {
public:
    using NameList = std::shared_ptr<const std::vector<std::string>>;

    NameGenerator(RandomSource& random, Logger& log, NameList names = nullptr)
        : random_(random), log_(log), names_(std::move(names)) {}

    void SetNames(NameList names) { names_ = std::move(names); }
    std::size_t Count() const { return names_ ? names_->size() : 0; }

    /// One name drawn uniformly from the list (one integer draw of the peer's generator); "" with
    /// one error line when the list is empty.
    std::string PersonName() {
        if (Count() == 0) {
            log_.Error("no person names to draw a bot's name from: the name list is empty");
            return "";
        }
        return (*names_)[static_cast<std::size_t>(random_.Range(0, static_cast<int>(names_->size())))];
    }

private:
    RandomSource& random_;
    Logger& log_;
    NameList names_;
};

}  // namespace platform
