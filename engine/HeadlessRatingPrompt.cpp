/*
 * Decides at each Start whether to ask for a rating, and stores what the player answers. Rate and
 * Never settle the matter for good, while Later only moves askAt_ on.
 */
#include "engine/HeadlessRatingPrompt.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {
constexpr int kFormatVersion = 1;
}  // namespace

HeadlessRatingPrompt::HeadlessRatingPrompt(std::filesystem::path memoryFile, RatingRules rules,
                                           platform::Logger* log, bool flush)
    : memory_(std::move(memoryFile), log, "rating prompt record", flush), rules_(rules), askAt_(rules.firstAskAt) {
    if (auto text = memory_.Read()) {
        try {
            auto doc = nlohmann::json::parse(*text);
            auto settled = doc.at("settled").get<std::string>();
            if (settled != "" && settled != "rated" && settled != "never")
                throw std::runtime_error("unknown answer \"" + settled + "\"");
            settled_ = settled;
            askAt_ = doc.at("askAt").get<int>();
        } catch (const std::exception& e) {
            // settled_ may already have been taken when askAt fails to read, so both go back to
            // their starting values together.
            settled_.clear();
            askAt_ = rules_.firstAskAt;
            memory_.Unreadable(e.what());
        }
    }
}

void HeadlessRatingPrompt::Start(int openCount) {
    lastOpenCount_ = openCount;
    // Start never lowers asking_; a question stays up until Answer is called.
    if (settled_.empty() && openCount >= askAt_) asking_ = true;
}

void HeadlessRatingPrompt::Answer(RatingAnswer answer) {
    if (!asking_) return;
    asking_ = false;
    switch (answer) {
        case RatingAnswer::Rate: settled_ = "rated"; break;
        case RatingAnswer::Never: settled_ = "never"; break;
        // Counted from the last Start, not from the old threshold: "later" at open 7 with
        // askAgainAfter 5 asks again at open 12.
        case RatingAnswer::Later: askAt_ = lastOpenCount_ + rules_.askAgainAfter; break;
    }
    Remember();
}

void HeadlessRatingPrompt::Remember() {
    memory_.Write(nlohmann::json{{"format", kFormatVersion}, {"settled", settled_}, {"askAt", askAt_}}.dump(1));
}

}  // namespace engine
