#include "engine/physics/ColliderIndex.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "engine/physics/BulletConversions.h"

namespace engine {

using bullet::ToBullet;
using platform::Bounds;
using platform::Vec3;

namespace {

constexpr int kMovingGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kFixedGroup = btBroadphaseProxy::StaticFilter;

struct Collect : btBroadphaseRayCallback {
    explicit Collect(std::vector<void*>& into) : found(into) { found.clear(); }
    std::vector<void*>& found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(proxy->m_clientObject);
        return true;
    }
};

bool SameBounds(const Bounds& a, const Bounds& b) { return a.min == b.min && a.max == b.max; }

bool Contains(const Bounds& outer, const Bounds& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

Bounds Grown(const Bounds& b, float margin) {
    const Vec3 m{margin, margin, margin};
    return {b.min - m, b.max + m};
}

}  // namespace

ColliderIndex::ColliderIndex(btDispatcher& dispatcher)
    : dispatcher_(dispatcher), broadphase_(std::make_unique<btDbvtBroadphase>()) {
    // Pairs are wanted once a step (Pairs), but a character is placed again before nearly every
    // query of a frame: finding its pairs on each of those moves would be wasted. Deferred, the
    // broadphase finds them all at once when asked.
    broadphase_->m_deferedcollide = true;
}

ColliderIndex::~ColliderIndex() = default;

void ColliderIndex::Place(Entry& entry, const Bounds& bounds, bool moving, void* user) {
    if (entry.proxy && entry.moving != moving) Remove(entry);
    const Bounds indexed = moving ? Grown(bounds, kMovingMargin) : bounds;
    if (!entry.proxy) {
        const int group = moving ? kMovingGroup : kFixedGroup;
        const int mask = moving ? btBroadphaseProxy::AllFilter : btBroadphaseProxy::AllFilter ^ kFixedGroup;
        entry.proxy = broadphase_->createProxy(ToBullet(indexed.min), ToBullet(indexed.max), BOX_SHAPE_PROXYTYPE,
                                               user, group, mask, &dispatcher_);
        entry.moving = moving;
        entry.bounds = bounds;
        entry.indexed = indexed;
        return;
    }
    entry.bounds = bounds;
    if (moving ? Contains(entry.indexed, bounds) : SameBounds(entry.indexed, bounds)) return;
    broadphase_->setAabb(entry.proxy, ToBullet(indexed.min), ToBullet(indexed.max), &dispatcher_);
    entry.indexed = indexed;
}

void ColliderIndex::Remove(Entry& entry) {
    if (!entry.proxy) return;
    broadphase_->destroyProxy(entry.proxy, &dispatcher_);
    entry.proxy = nullptr;
}

void ColliderIndex::CollectInBox(const btVector3& min, const btVector3& max) {
    found_.clear();
    const btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    for (const btDbvt& tree : broadphase_->m_sets) {
        if (!tree.m_root) continue;
        stack_.clear();
        stack_.push_back(tree.m_root);
        while (!stack_.empty()) {
            const btDbvtNode* node = stack_.back();
            stack_.pop_back();
            if (!Intersect(node->volume, box)) continue;
            if (node->isinternal()) {
                stack_.push_back(node->childs[0]);
                stack_.push_back(node->childs[1]);
            } else {
                found_.push_back(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject);
            }
        }
    }
}

const std::vector<void*>& ColliderIndex::InBox(const Bounds& box) {
    CollectInBox(ToBullet(box.min), ToBullet(box.max));
    return found_;
}

const std::vector<void*>& ColliderIndex::AlongRay(Vec3 origin, Vec3 direction, float length, float inflate) {
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + direction * length);
    const btVector3 grow(inflate, inflate, inflate);
    // A short cast (a look at the ground underfoot, most of them) is served as well by the box
    // around it, whose test is cheaper than the ray's; a long one would take in too much.
    constexpr float kShortCast = 4.0f;  // units of length plus radius
    if (length + inflate <= kShortCast) {
        btVector3 min = from, max = from;
        min.setMin(to);
        max.setMax(to);
        CollectInBox(min - grow, max + grow);
        return found_;
    }
    Collect collect(found_);
    const btVector3 d = ToBullet(direction);
    for (int i = 0; i < 3; ++i) {
        collect.m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1 / d[i];
        collect.m_signs[i] = collect.m_rayDirectionInverse[i] < 0;
    }
    collect.m_lambda_max = length;
    broadphase_->rayTest(from, to, collect, -grow, grow);
    return found_;
}

const std::vector<std::pair<void*, void*>>& ColliderIndex::Pairs() {
    broadphase_->calculateOverlappingPairs(&dispatcher_);
    std::vector<std::pair<void*, void*>>& out = pairs_;
    out.clear();
    const auto& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
    out.reserve(static_cast<std::size_t>(pairs.size()));
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphasePair& p = pairs[i];
        out.emplace_back(p.m_pProxy0->m_clientObject, p.m_pProxy1->m_clientObject);
    }
    return out;
}

}  // namespace engine
