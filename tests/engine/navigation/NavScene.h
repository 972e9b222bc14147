#pragma once
// A small walkable world for the navigation tests: a 20 x 20 floor (top at height 0) under a
// "Map" root, split along z = 0 by a wall from x = -10 to 6, so the only way across is the gap
// from x = 6 to 10. Agents are bare objects with a NavigationAgent; frames run at 60 per second
// in virtual time, and any error line the test does not expect fails it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/navigation/NavigationSystem.h"
#include "platform/Collider.h"
#include "platform/NavigationAgent.h"
#include "tests/support/ErrorWatch.h"

namespace navtest {

using platform::Vec3;

/// A box collider of `size` centred at `centre`, on an object of its own under `root`.
inline platform::Handle<platform::BoxCollider> AddBox(engine::Engine& eng, platform::Handle<platform::SceneObject> root,
                                                      const std::string& name, Vec3 centre, Vec3 size) {
    auto object = eng.Scenes().CreateObject(name);
    object->SetParent(root, true);
    object->SetPosition(centre);
    auto& box = object->AddComponent<platform::BoxCollider>();
    box.SetSize(size);
    return platform::Handle<platform::BoxCollider>(&box);
}

class NavScene : public ::testing::Test {
protected:
    NavScene() : eng(std::make_unique<engine::Engine>()) {
        errors.Watch(eng->Log(), "peer");
        root = eng->Scenes().CreateObject("Map");
        floor = Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        Box("Wall", {-2, 1.5f, 0}, {16, 3, 1});
    }
    void TearDown() override { errors.Check(); }

    platform::Handle<platform::BoxCollider> Box(const std::string& name, Vec3 centre, Vec3 size) {
        return AddBox(*eng, root, name, centre, size);
    }
    /// Takes a box of the map away, gone by the next build (a case of a table that adds one).
    void Remove(const platform::Handle<platform::BoxCollider>& box) {
        eng->Scenes().Destroy(box->Object());
        eng->Frame(1.0f / 60);
    }
    engine::NavigationSystem& Nav() { return eng->NavigationImpl(); }
    bool Build() {
        engine::NavMeshSources sources;
        sources.root = root;
        sources.walkable = {floor};
        sources.doors = doors;
        return Nav().Build(sources);
    }
    platform::NavigationAgent& Agent(Vec3 at, float speed = 4, float acceleration = 0) {
        auto object = eng->Scenes().CreateObject("Walker");
        object->SetPosition(at);
        auto& agent = object->AddComponent<platform::NavigationAgent>();
        agent.speed = speed;
        agent.acceleration = acceleration;
        return agent;
    }
    void Run(double seconds) {
        for (int frames = static_cast<int>(seconds * 60 + 0.5); frames > 0; --frames) eng->Frame(1.0f / 60);
    }
    /// Runs frames until `done` holds or `limit` seconds have passed; whether it held.
    template <class Done>
    bool RunUntil(Done done, double limit = 10) {
        for (int frames = static_cast<int>(limit * 60); frames > 0; --frames) {
            if (done()) return true;
            eng->Frame(1.0f / 60);
        }
        return done();
    }

    std::unique_ptr<engine::Engine> eng;
    testsupport::ErrorWatch errors;
    platform::Handle<platform::SceneObject> root;
    platform::Handle<platform::BoxCollider> floor;
    std::vector<platform::Handle<platform::SceneObject>> doors;
};

/// Positions agree to within `tolerance` units.
inline ::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    if (platform::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

}  // namespace navtest
