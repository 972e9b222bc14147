/*
 * Turns a number of seconds into the minutes and seconds a clock shows, and such a reading into
 * text.
 */
#include "match/MatchClock.h"

#include <cmath>
#include <cstdio>

namespace match {

ClockReading ReadClock(float seconds) {
    // Both parts come from this one sum, so 59.5 reads 1 and 0.
    const float shown = seconds + 1;
    const int minutes = static_cast<int>(std::floor(shown / 60));
    const int secs = static_cast<int>(std::floor(std::fmod(shown, 60.0f)));
    return {minutes, secs};
}

std::string FormatClock(ClockReading reading) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", reading.minutes, reading.seconds);
    return text;
}

}  // namespace match
