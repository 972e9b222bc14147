#include "engine/SeededRandom.h"

namespace engine {

int SeededRandom::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw;
    do {
        draw = generator_();
    } while (draw >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

float SeededRandom::Range(float min, float max) {
    // 24 bits of the draw over [0, 2^24] inclusive, so both ends can come up.
    const std::uint64_t draw = generator_() % ((1u << 24) + 1);
    const float t = static_cast<float>(draw) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

}  // namespace engine
