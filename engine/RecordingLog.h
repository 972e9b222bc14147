#pragma once
// The log of one engine. The game's switch (SetEnabled) governs the log's output: the sink that
// echoes lines to a terminal or a file. The record behind it is the engine's own and sees past the
// switch, so that tools and tests still find a hook's failure after the game has gone quiet: every
// line is kept (up to a capacity), counted by level, and handed to the tap.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Logger.h"

namespace engine {

class RecordingLog : public platform::Logger {
public:
    enum class Level { Info, Error };
    struct Line {
        Level level;
        std::string text;
    };
    using Sink = std::function<void(const Line&)>;

    void Info(std::string_view message) override { Write(Level::Info, message); }
    void Error(std::string_view message) override { Write(Level::Error, message); }
    /// The game's switch: off, nothing more reaches the sink.
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }

    /// The log's output: every line written while the switch is on (e.g. a terminal printer).
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    /// Every line, whatever the switch (a tool's --log, a test's check for unexpected errors).
    void SetTap(Sink tap) { tap_ = std::move(tap); }

    /// The kept lines, whatever the switch; the oldest half goes when the capacity is reached.
    const std::vector<Line>& Lines() const { return lines_; }
    /// Kept lines at this level that contain `text`.
    std::size_t Count(Level level, std::string_view text = "") const;
    /// Every line ever written at this level, whatever the switch and the capacity.
    std::size_t Total(Level level) const { return totals_[static_cast<std::size_t>(level)]; }
    /// Lines the switch kept from the sink.
    std::size_t SuppressedWhileOff() const { return suppressed_; }
    /// Keeps at most this many lines; 10000 unless set.
    void SetCapacity(std::size_t lines) { capacity_ = lines; }

private:
    void Write(Level level, std::string_view message);
    std::vector<Line> lines_;
    Sink sink_;
    Sink tap_;
    bool enabled_ = true;
    std::array<std::size_t, 2> totals_{};
    std::size_t suppressed_ = 0;
    std::size_t capacity_ = 10000;
};

}  // namespace engine
