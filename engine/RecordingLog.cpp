/*
 * Counts each line and passes it to the tap, then to the sink if enabled, and last keeps it for
 * Count to search.
 */
#include "engine/RecordingLog.h"

namespace engine {

void RecordingLog::Write(Level level, std::string_view message) {
    Line line{level, std::string(message)};
    ++totals_[static_cast<std::size_t>(level)];
    if (tap_) tap_(line);
    if (enabled_) {
        if (sink_) sink_(line);
    } else {
        ++suppressed_;
    }
    if (capacity_ == 0) return;
    // Dropping half at once keeps the shifting rare: at 10000 lines the oldest 5000 go.
    if (lines_.size() >= capacity_) lines_.erase(lines_.begin(), lines_.begin() + (lines_.size() / 2));
    lines_.push_back(std::move(line));
}

std::size_t RecordingLog::Count(Level level, std::string_view text) const {
    std::size_t n = 0;
    for (const auto& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
