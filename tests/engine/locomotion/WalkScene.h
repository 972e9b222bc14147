#pragma once
// Characters walking on small physics scenes: the game's character shape (an upright capsule 2
// tall, radius 0.5, its position at its feet), a main camera on request, the move and look
// input, and frames run at a chosen rate with a check after each.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/Camera.h"
#include "platform/LocomotionController.h"
#include "platform/LookInputSource.h"
#include "tests/engine/physics/PhysicsScene.h"
#include "tests/support/ErrorWatch.h"

namespace locotest {

using platform::Vec3;

constexpr float kRadius = 0.5f;
constexpr float kHeight = 2.0f;
/// The gap the controller keeps between the capsule and what it touches.
constexpr float kSkin = 0.01f;

/// Heading seen from above, degrees clockwise from +z.
inline float YawOf(Vec3 direction) {
    return std::atan2(direction.x, direction.z) * 180.0f / std::numbers::pi_v<float>;
}

/// Makes the game's character at `position`, facing `yawDegrees`. `withBody`: a kinematic body
/// as the game's templates give it; without, the controller must add one.
inline platform::LocomotionController& AddCharacter(platform::SceneDirectory& scenes, Vec3 position,
                                                    float yawDegrees = 0, bool withBody = true) {
    auto object = scenes.CreateObject("Walker");
    object->SetPosition(position);
    object->SetRotation(platform::Quat::AngleAxis(yawDegrees, Vec3::Up()));
    if (withBody) object->AddComponent<platform::RigidBody>().SetKinematic(true);
    auto& capsule = object->AddComponent<platform::CapsuleCollider>();
    capsule.SetRadius(kRadius);
    capsule.SetHeight(kHeight);
    capsule.SetCenter({0, kHeight / 2, 0});
    auto& controller = object->AddComponent<platform::LocomotionController>();
    controller.SetSpeed(3, 7);
    return controller;
}

/// Runs `seconds` of frames at `fps`, calling `check` after each.
inline void RunFrames(engine::Engine& eng, float seconds, int fps, const std::function<void()>& check = {}) {
    const int frames = static_cast<int>(std::lround(seconds * static_cast<float>(fps)));
    for (int i = 0; i < frames; ++i) {
        eng.Frame(1.0f / static_cast<float>(fps));
        if (check) check();
    }
}

/// A look pad stand-in: reports the same movement every frame.
class StubLookPad : public platform::LookInputSource {
public:
    platform::ScreenDelta delta;
    platform::ScreenDelta LookInput() const override { return delta; }
};

/// A floor of 200 x 200 units with its top at y = 0, and a watch on the log's errors; usable
/// outside a test fixture, to build a fresh world for each case of a table.
struct WalkWorld : physicstest::SceneKit {
    testsupport::ErrorWatch errors;

    WalkWorld() {
        Box("Floor", {0, -0.5f, 0}, {200, 1, 200});
        errors.Watch(eng->Log(), "peer");
    }

    platform::LocomotionController& Character(Vec3 position, float yawDegrees = 0, bool withBody = true) {
        return AddCharacter(eng->Scenes(), position, yawDegrees, withBody);
    }
    platform::SceneObject& MainCamera() {
        auto& camera = Object("Main Camera", {0, 5, -10});
        camera.SetTag("MainCamera");
        camera.AddComponent<platform::Camera>();
        return camera;
    }
    engine::HeadlessInput& Input() { return eng->Input(); }
    void Play(float seconds, int fps = 60, const std::function<void()>& check = {}) {
        locotest::RunFrames(*eng, seconds, fps, check);
    }
};

struct WalkScene : ::testing::Test, WalkWorld {
    void TearDown() override { errors.Check(); }
};

}  // namespace locotest
