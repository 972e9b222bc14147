#pragma once
// A small physics scene for the physics tests: one engine with the game's layers, helpers that
// place boxes, balls and capsules, a probe that records the contact hooks it gets, and a loop
// that runs frames in virtual time.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/Collider.h"
#include "platform/RigidBody.h"
#include "tests/support/Recorder.h"

namespace physicstest {

using platform::Vec3;

/// Records contact hooks as "label:hook:other object's name".
class ContactProbe : public platform::Component {
public:
    testsupport::Recorder* log = nullptr;
    std::string label;
    std::function<void(platform::Collider&)> onEnter;
    platform::Collision lastCollision;

protected:
    void OnTriggerEnter(platform::Collider& other) override {
        Note("enter", other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay(platform::Collider& other) override { Note("stay", other); }
    void OnTriggerExit(platform::Collider& other) override { Note("exit", other); }
    void OnCollisionEnter(const platform::Collision& hit) override {
        lastCollision = hit;
        if (log) log->Add(label + ":collision:" + hit.object->Name());
    }

private:
    void Note(const std::string& hook, platform::Collider& other) {
        if (log) log->Add(label + ":" + hook + ":" + other.Object().Name());
    }
};

/// Moves its object by a fixed velocity on every physics step (before the simulation runs), and
/// counts the steps.
class StepMover : public platform::Component {
public:
    Vec3 velocity;
    int steps = 0;

protected:
    void OnPhysicsStep() override {
        ++steps;
        Object().SetPosition(Object().Position() + velocity * Clock().FixedDeltaTime());
    }
};

/// The scene and its helpers, usable outside a test fixture (to build the same scene twice).
struct SceneKit {
    std::unique_ptr<engine::Engine> eng;
    testsupport::Recorder rec;

    SceneKit() {
        engine::EngineConfig config;
        config.layers = {{8, "Player"}, {9, "Enemy"}, {10, "Interactable"}, {11, "Jail"}};
        eng = std::make_unique<engine::Engine>(config);
    }

    platform::PhysicsWorld& Physics() { return eng->Physics(); }

    platform::SceneObject& Object(const std::string& name, Vec3 position, platform::Quat rotation = {}) {
        auto handle = eng->Scenes().CreateObject(name);
        handle->SetPosition(position);
        handle->SetRotation(rotation);
        return *handle;
    }
    platform::BoxCollider& Box(const std::string& name, Vec3 position, Vec3 size, platform::Quat rotation = {}) {
        auto& box = Object(name, position, rotation).AddComponent<platform::BoxCollider>();
        box.SetSize(size);
        return box;
    }
    platform::SphereCollider& Ball(const std::string& name, Vec3 position, float radius) {
        auto& ball = Object(name, position).AddComponent<platform::SphereCollider>();
        ball.SetRadius(radius);
        return ball;
    }
    platform::RigidBody& Body(platform::SceneObject& object) { return object.AddComponent<platform::RigidBody>(); }
    ContactProbe& Probe(platform::SceneObject& object, const std::string& label) {
        auto& probe = object.AddComponent<ContactProbe>();
        probe.log = &rec;
        probe.label = label;
        return probe;
    }
    int Layer(const char* name) { return Physics().LayerIndex(name); }

    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) eng->Frame(1 / 60.f);
    }
    void RunSeconds(float seconds) { RunFrames(static_cast<int>(seconds * 60)); }
    /// Runs frames until `mover` has seen `steps` physics steps in all.
    void RunUntilStep(const StepMover& mover, int steps) {
        while (mover.steps < steps) eng->Frame(1 / 60.f);
    }
};

struct PhysicsScene : ::testing::Test, SceneKit {};

}  // namespace physicstest
