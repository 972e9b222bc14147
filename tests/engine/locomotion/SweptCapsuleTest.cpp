// The mover leaves out of Bullet's sweeps and overlap tests the obstacles that lie clear of the
// capsule. Leaving one out must never change an answer: these cases sweep capsules up to every
// face, edge and corner of upright, turned and tilted boxes, ending short of them by less and
// more than Bullet's contact distance, and compare Bullet's whole search with the one that skips,
// bit for bit.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/locomotion/SweptCapsule.h"

namespace {

using engine::ClearOf;
using engine::SweptCapsule;

struct Sweep final : btCollisionWorld::ConvexResultCallback {
    explicit Sweep(const SweptCapsule* skipping) : skip(skipping) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) return false;
        return !skip || !ClearOf(*static_cast<const btCollisionObject*>(proxy->m_clientObject), *skip);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        if (result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        normal = result.m_hitNormalLocal;
        point = result.m_hitPointLocal;
        return m_closestHitFraction;
    }
    const SweptCapsule* skip;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
};

/// Any contact point at all, and the deepest.
struct Overlap final : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        deepest = std::min(deepest, p.getDistance());
        return 0;
    }
    float deepest = INFINITY;
};

bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a.x(), &b.x(), sizeof(float)) == 0 && std::memcmp(&a.y(), &b.y(), sizeof(float)) == 0 &&
           std::memcmp(&a.z(), &b.z(), sizeof(float)) == 0;
}

class SweptCapsuleWorld : public ::testing::Test {
protected:
    SweptCapsuleWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {}
    ~SweptCapsuleWorld() override {
        for (auto& o : objects_) world_.removeCollisionObject(o.get());
    }

    void Box(btVector3 half, btVector3 centre, btQuaternion turn = btQuaternion::getIdentity()) {
        shapes_.push_back(std::make_unique<btBoxShape>(half));
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shapes_.back().get());
        object->setWorldTransform(btTransform(turn, centre));
        world_.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
        objects_.push_back(std::move(object));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
    std::vector<std::unique_ptr<btBoxShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
};

TEST_F(SweptCapsuleWorld, SkippingWhatIsClearKeepsEverySweepAndOverlapBitForBit) {
    Box({10, 0.5f, 10}, {0, -0.5f, 0});                                              // floor
    Box({0.25f, 1.5f, 3}, {2, 1.5f, 0});                                             // wall
    Box({1, 0.15f, 1}, {-3, 0.15f, 0});                                              // step
    Box({0.5f, 1, 0.5f}, {0, 1, 4}, btQuaternion(btVector3(0, 1, 0), 0.5f));         // turned pillar
    Box({2, 0.2f, 1}, {4, 0.3f, -4}, btQuaternion(btVector3(0, 0, 1), 0.45f));       // slope
    Box({0.3f, 0.3f, 0.3f}, {-4, 2.2f, 4}, btQuaternion(btVector3(1, 1, 0).normalized(), 0.7f));  // tumbled crate

    // How far short of the feature a sweep ends: inside it, within Bullet's contact distance,
    // around the skip's clearance, and well clear.
    const float gaps[] = {-0.003f, 0, 0.0003f, 0.0008f, 0.001f, 0.0012f, 0.0016f, 0.002f, 0.003f, 0.006f, 0.03f};
    // Between the head-on approach and the tangent: slantwise, grazing, parallel and leaving.
    const float slants[] = {0, 0.8f, 1.4f, 1.5708f, 1.75f};
    const float lengths[] = {0.02f, 0.31f};
    const float shapes[][2] = {{0.5f, 0.5f}, {0.3f, 0.7f}};

    int sweeps = 0, hits = 0, skipped = 0, skippedNear = 0;
    const auto check = [&](const SweptCapsule& capsule, const btCapsuleShape& shape) {
        const btTransform from(btQuaternion::getIdentity(), capsule.from);
        const btTransform to(btQuaternion::getIdentity(), capsule.from + capsule.delta);
        Sweep whole(nullptr), skipping(&capsule);
        world_.convexSweepTest(&shape, from, to, whole);
        world_.convexSweepTest(&shape, from, to, skipping);
        ++sweeps;
        hits += whole.hasHit();
        ASSERT_EQ(whole.hasHit(), skipping.hasHit()) << sweeps;
        ASSERT_EQ(std::memcmp(&whole.m_closestHitFraction, &skipping.m_closestHitFraction, sizeof(float)), 0) << sweeps;
        ASSERT_TRUE(SameBits(whole.normal, skipping.normal)) << sweeps;
        ASSERT_TRUE(SameBits(whole.point, skipping.point)) << sweeps;
        // Each obstacle on its own: one left out is met neither by the sweep nor, where the
        // capsule rests at either end, by an overlap test.
        btCollisionObject probe;
        probe.setCollisionShape(const_cast<btCapsuleShape*>(&shape));
        for (auto& o : objects_) {
            if (!ClearOf(*o, capsule)) continue;
            ++skipped;
            Sweep alone(nullptr);
            btCollisionWorld::objectQuerySingle(&shape, from, to, o.get(), o->getCollisionShape(), o->getWorldTransform(),
                                                alone, 0);
            ASSERT_FALSE(alone.hasHit()) << sweeps;
            for (const btTransform* at : {&from, &to}) {
                probe.setWorldTransform(*at);
                Overlap overlap;
                world_.contactPairTest(&probe, o.get(), overlap);
                ASSERT_GT(overlap.deepest, 0.0f) << sweeps;
                if (overlap.deepest < 0.02f) ++skippedNear;
            }
        }
    };

    for (const auto& size : shapes) {
        const float radius = size[0], halfSegment = size[1];
        const btCapsuleShape shape(radius, 2 * halfSegment);
        for (const auto& o : objects_) {
            const auto& box = static_cast<const btBoxShape&>(*o->getCollisionShape());
            const btVector3 half = box.getHalfExtentsWithMargin();
            const btTransform& pose = o->getWorldTransform();
            // Every face centre, edge middle and corner, with the way out of the box there.
            for (int sx = -1; sx <= 1; ++sx)
                for (int sy = -1; sy <= 1; ++sy)
                    for (int sz = -1; sz <= 1; ++sz) {
                        if (sx == 0 && sy == 0 && sz == 0) continue;
                        const btVector3 sign{float(sx), float(sy), float(sz)};
                        const btVector3 feature = pose * (sign * half);
                        const btVector3 out = (pose.getBasis() * sign).normalized();
                        const btVector3 side = std::abs(out.y()) > 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
                        const btVector3 tangents[] = {out.cross(side).normalized(), out.cross(out.cross(side)).normalized()};
                        // The capsule's point furthest along -out, at the gap from the feature.
                        const float lift = out.y() > 1e-4f ? halfSegment : out.y() < -1e-4f ? -halfSegment : 0;
                        for (float gap : gaps) {
                            const btVector3 end = feature + out * (gap + radius) + btVector3(0, lift, 0);
                            for (float length : lengths) {
                                // Straight down and up, as the mover looks for ground and ledges.
                                check({end + btVector3(0, length, 0), btVector3(0, -length, 0), radius, halfSegment}, shape);
                                check({end - btVector3(0, length, 0), btVector3(0, length, 0), radius, halfSegment}, shape);
                                for (const btVector3& tangent : tangents)
                                    for (float slant : slants) {
                                        const btVector3 way = -out * std::cos(slant) + tangent * std::sin(slant);
                                        check({end - way * length, way * length, radius, halfSegment}, shape);
                                    }
                            }
                        }
                    }
        }
    }
    // The table reaches both sides of the line: sweeps that meet something, and obstacles left
    // out while they lie within Bullet's contact distance of the capsule.
    EXPECT_GT(hits, sweeps / 10);
    EXPECT_GT(skippedNear, 100);
    EXPECT_GT(skipped, sweeps);
}

}  // namespace
