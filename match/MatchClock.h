#pragma once
// How the countdown and the match clock read on screen.

#include <string>

namespace match {

/// "MM:SS" of `seconds` + 1, so the clock shows one second more than is left: 499.3 reads
/// "08:20", 0.4 reads "00:01".
std::string FormatClock(float seconds);

}  // namespace match
