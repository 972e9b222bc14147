#pragma once
// How the countdown and the match clock read on screen.

#include <string>

namespace match {

/// What the clock shows: whole minutes and seconds.
struct ClockReading {
    int minutes = 0;
    int seconds = 0;
    bool operator==(const ClockReading&) const = default;
};

/// The reading of `seconds` + 1, so the clock shows one second more than is left.
ClockReading ReadClock(float seconds);
/// "MM:SS" of a reading.
std::string FormatClock(ClockReading reading);
/// "MM:SS" of `seconds` + 1: 499.3 reads "08:20", 0.4 reads "00:01".
inline std::string FormatClock(float seconds) { return FormatClock(ReadClock(seconds)); }

}  // namespace match
