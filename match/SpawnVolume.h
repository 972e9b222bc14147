#pragma once
// A random point inside a volume, as spawns, releases and the cage draw them: each axis drawn
// uniformly inside the volume's axis-aligned bounds, drawn again while the point lies outside
// the volume's shape. Runs on whichever copy asks; the draws go through that peer's generator.

#include "platform/Collider.h"
#include "platform/Logger.h"
#include "platform/Math.h"
#include "platform/RandomSource.h"

namespace match {

/// Draws after which a volume whose shape fills little of its bounds gives up the draw.
inline constexpr int kMaxSpawnDraws = 1000;

/// A point inside `volume`. Every redraw writes an information line; past kMaxSpawnDraws
/// draws the bounds' centre is used, with one error line.
platform::Vec3 RandomPointIn(const platform::Collider& volume, platform::RandomSource& random, platform::Logger& log);

}  // namespace match
