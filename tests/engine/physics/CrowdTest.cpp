// A crowd of touching bodies: more resting pairs than the simulation keeps ready-made, so that
// Bullet has to take the rest from the heap.

#include <vector>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using physicstest::PhysicsScene;
using platform::Vec3;

TEST_F(PhysicsScene, MoreRestingBodiesThanThePoolsHoldAllComeToRestOnTheGround) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    // Rows of balls side by side: each rests on the ground and touches up to four others, 176
    // touching pairs in all.
    constexpr int kSide = 8;
    constexpr float kRadius = 0.5f;
    std::vector<platform::SceneObject*> balls;
    for (int i = 0; i < kSide; ++i)
        for (int k = 0; k < kSide; ++k) {
            auto& ball = Ball("Ball", {(i - kSide / 2) * 2 * kRadius, kRadius, (k - kSide / 2) * 2 * kRadius}, kRadius);
            Body(ball.Object());
            balls.push_back(&ball.Object());
        }
    RunSeconds(3);
    for (platform::SceneObject* ball : balls) {
        EXPECT_NEAR(ball->Position().y, kRadius, 0.02f) << "resting on the ground, not sunk into it";
        EXPECT_LT(ball->GetComponent<platform::RigidBody>()->Velocity().Length(), 0.05f);
    }
}

}  // namespace
