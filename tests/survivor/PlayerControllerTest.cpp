// PlayerController rolls a rigid body from the move axes: each frame a torque of (Horizontal, 0,
// Vertical) × Speed × the frame's duration. Two balls float side by side: one rolled by the
// component, the other given that torque by hand; they must spin alike, whatever the frame time.

#include <string>

#include "platform/RigidBody.h"
#include "survivor/PlayerController.h"
#include "tests/engine/physics/PhysicsScene.h"

namespace {

using platform::Vec3;

/// The torque the controller should give, applied by hand: `perSecond` × the frame's duration.
class HandTorque : public platform::Component {
public:
    Vec3 perSecond;

protected:
    void OnFrame() override {
        Object().GetComponent<platform::RigidBody>()->AddTorque(perSecond * Clock().DeltaTime(),
                                                               platform::ForceMode::Force);
    }
};

platform::RigidBody& FloatingBall(physicstest::SceneKit& kit, const std::string& name, Vec3 at) {
    auto& ball = kit.Ball(name, at, 0.5f);
    auto& body = kit.Body(ball.Object());
    body.SetUseGravity(false);
    return body;
}

TEST(PlayerController, RollsItsBodyWithTheMoveAxesTimesSpeedTimesTheFrame) {
    struct Case {
        const char* name;
        float h, v;
    };
    const Case cases[] = {{"right", 1, 0}, {"forward", 0, 1}, {"back and a little left", -0.5f, -1}};
    constexpr float kSpeed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physicstest::SceneKit kit;
        auto& rolled = FloatingBall(kit, "Rolled", {0, 10, 0});
        rolled.Object().AddComponent<survivor::PlayerController>().Speed = kSpeed;
        auto& reference = FloatingBall(kit, "Reference", {5, 10, 0});
        reference.Object().AddComponent<HandTorque>().perSecond = Vec3{c.h, 0, c.v} * kSpeed;
        kit.eng->Input().SetAxis("Horizontal", c.h);
        kit.eng->Input().SetAxis("Vertical", c.v);
        for (int i = 0; i < 30; ++i) kit.eng->Frame(1 / 60.f);
        for (int i = 0; i < 10; ++i) kit.eng->Frame(1 / 20.f);  // slower frames
        const Vec3 spin = rolled.AngularVelocity();
        const Vec3 expected = reference.AngularVelocity();
        ASSERT_GT(expected.Length(), 0.1f) << "the reference ball spins";
        EXPECT_NEAR(spin.x, expected.x, 1e-3f * expected.Length());
        EXPECT_NEAR(spin.y, expected.y, 1e-3f * expected.Length());
        EXPECT_NEAR(spin.z, expected.z, 1e-3f * expected.Length());
    }
}

}  // namespace
