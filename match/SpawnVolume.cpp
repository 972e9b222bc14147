/*
 * Picks a point in a collider by rejection: candidates come from its bounding box until one lies
 * in the shape.
 */
#include "match/SpawnVolume.h"

#include <string>

#include "platform/SceneObject.h"

namespace match {

platform::Vec3 RandomPointIn(const platform::Collider& volume, platform::RandomSource& random, platform::Logger& log) {
    const platform::Bounds bounds = volume.WorldBounds();
    for (int draw = 0; draw < kMaxSpawnDraws; ++draw) {
        platform::Vec3 p;
        p.x = random.Range(bounds.min.x, bounds.max.x);
        p.y = random.Range(bounds.min.y, bounds.max.y);
        p.z = random.Range(bounds.min.z, bounds.max.z);
        // ClosestPoint hands back a point that is already inside, so near equality, which allows
        // for rounding, means a hit.
        if (platform::ApproximatelyEqual(volume.ClosestPoint(p), p)) return p;
        log.Info("Out of the collider! Looking for other point...");
    }
    log.Error("no point found inside " + volume.Object().Name() + "; using its centre");
    return bounds.Center();
}

}  // namespace match
