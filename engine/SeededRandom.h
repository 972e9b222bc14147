#pragma once
// The engine's random generator: the same seed gives the same draws on every platform (the
// draws are made from raw 64-bit output, not through the standard distributions, whose results
// differ between library versions).

#include <cstdint>
#include <random>

#include "platform/RandomSource.h"

namespace engine {

class SeededRandom : public platform::RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : generator_(seed) {}
    int Range(int minInclusive, int maxExclusive) override;
    float Range(float min, float max) override;
    float Value() override { return Range(0.0f, 1.0f); }
    void Reseed(std::uint64_t seed) { generator_.seed(seed); }

private:
    std::mt19937_64 generator_;
};

}  // namespace engine
