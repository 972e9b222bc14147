#pragma once
// A spatial index of every enabled collider's world bounds (a Bullet broadphase): it narrows
// queries and contact checks down to the colliders worth testing exactly. It hands back the
// user pointers it was given, in no particular order; callers sort. Only physics sources include
// this.

#include <memory>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/Math.h"

namespace engine {

class ColliderIndex {
public:
    /// `dispatcher` only receives the index's pair bookkeeping; it outlives the index.
    explicit ColliderIndex(btDispatcher& dispatcher);
    ~ColliderIndex();
    ColliderIndex(const ColliderIndex&) = delete;
    ColliderIndex& operator=(const ColliderIndex&) = delete;

    /// An entry of the index. `moving`: the collider has a rigid body; two entries that are not
    /// moving never form a pair. A moving entry is indexed with bounds grown by kMovingMargin,
    /// so that the small moves of most frames leave the broadphase alone.
    struct Entry {
        btBroadphaseProxy* proxy = nullptr;
        bool moving = false;
        platform::Bounds bounds;   ///< as last placed
        platform::Bounds indexed;  ///< what the broadphase holds: `bounds`, grown when moving
    };
    static constexpr float kMovingMargin = 0.25f;  ///< units of length on every side
    /// Adds, moves or regroups `entry` to match `bounds` and `moving`.
    void Place(Entry& entry, const platform::Bounds& bounds, bool moving, void* user);
    void Remove(Entry& entry);

    /// Entries whose bounds overlap the box, and perhaps a few moving ones near it. The list
    /// stays valid until the next query.
    const std::vector<void*>& InBox(const platform::Bounds& box);
    /// Entries whose bounds, grown by `inflate`, a ray from `origin` along the unit `direction`
    /// passes within `length`, and perhaps a few more that lie near it. The list stays valid
    /// until the next query.
    const std::vector<void*>& AlongRay(platform::Vec3 origin, platform::Vec3 direction, float length, float inflate);
    /// Pairs of overlapping bounds where at least one entry is moving, and perhaps a few more
    /// that lie near each other. The list stays valid until the next call.
    const std::vector<std::pair<void*, void*>>& Pairs();

private:
    /// Walks both of the broadphase's trees for leaves overlapping `box`, into found_.
    void CollectInBox(const btVector3& min, const btVector3& max);

    btDispatcher& dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    // Scratch of the queries, kept so that the many queries of a frame allocate nothing.
    std::vector<void*> found_;
    std::vector<const btDbvtNode*> stack_;
    std::vector<std::pair<void*, void*>> pairs_;
};

}  // namespace engine
