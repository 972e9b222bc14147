#pragma once
// The peer's seeded random generator: every draw of the game goes through it.

namespace platform {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    virtual int Range(int minInclusive, int maxExclusive) = 0;
    /// A real in [min, max], both ends included.
    virtual float Range(float min, float max) = 0;
    /// A real in [0, 1].
    virtual float Value() = 0;
};

}  // namespace platform
