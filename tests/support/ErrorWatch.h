#pragma once
// Fails the running test on any error line in a watched log that the test did not say it
// expects. The watch taps the log, so it sees past the game's switch that silences the output
// when a match starts.
//
//   ErrorWatch errors;
//   errors.Watch(engine->Log(), "p1");
//   errors.Expect("no object template named");   // this test provokes that line
//   ...                                          // errors.Check() at the end (fixtures do it)

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RecordingLog.h"

namespace testsupport {

class ErrorWatch {
public:
    struct Seen {
        std::string who;
        std::string text;
    };

    ErrorWatch() : seen_(std::make_shared<std::vector<Seen>>()) {}

    /// Records every error line of `log` under `who`; the log may outlive the watch.
    void Watch(engine::RecordingLog& log, std::string who) {
        std::weak_ptr<std::vector<Seen>> into = seen_;
        log.SetTap([into, who = std::move(who)](const engine::RecordingLog::Line& line) {
            if (line.level != engine::RecordingLog::Level::Error) return;
            if (auto seen = into.lock()) seen->push_back({who, line.text});
        });
    }
    /// Error lines containing `text` are part of what the test checks, from any log.
    void Expect(std::string text) { expected_.push_back(std::move(text)); }

    /// Error lines seen so far, from every watched log.
    const std::vector<Seen>& Lines() const { return *seen_; }
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& s : *seen_)
            if (s.text.find(text) != std::string::npos) ++n;
        return n;
    }

    /// One test failure for each error line that no expectation covers; then forgets them.
    void Check() {
        for (const auto& s : *seen_) {
            bool expected = false;
            for (const auto& e : expected_)
                if (s.text.find(e) != std::string::npos) expected = true;
            if (!expected) ADD_FAILURE() << "unexpected error line from " << s.who << ": " << s.text;
        }
        seen_->clear();
    }

private:
    std::shared_ptr<std::vector<Seen>> seen_;
    std::vector<std::string> expected_;
};

}  // namespace testsupport
