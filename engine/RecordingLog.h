#pragma once
// The log of one engine: keeps every line it writes (for tests and views) and can echo them to
// a stream. Switched off, it writes nothing and only counts what it dropped.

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
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }

    /// Also hands every written line to `sink` (for example a terminal printer).
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    const std::vector<Line>& Lines() const { return lines_; }
    /// Written lines at this level that contain `text`.
    std::size_t Count(Level level, std::string_view text = "") const;
    std::size_t DroppedWhileOff() const { return dropped_; }
    /// Keeps at most this many lines (oldest go first); 10000 unless set.
    void SetCapacity(std::size_t lines) { capacity_ = lines; }

private:
    void Write(Level level, std::string_view message);
    std::vector<Line> lines_;
    Sink sink_;
    bool enabled_ = true;
    std::size_t dropped_ = 0;
    std::size_t capacity_ = 10000;
};

}  // namespace engine
