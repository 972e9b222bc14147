// Characters walking on the game's default map: its walls, its jail and its doors stop them.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/DefaultMap.h"
#include "content/Layers.h"
#include "content/MapBuilder.h"
#include "content/MapData.h"
#include "engine/Engine.h"
#include "platform/Tween.h"
#include "tests/engine/locomotion/WalkScene.h"

namespace {

using locotest::kRadius;
using locotest::kSkin;
using platform::Vec3;

/// An engine of its own with the default map built in, one for each case (the content tests'
/// shared world stays untouched: these cases open doors).
struct MapWorld {
    std::unique_ptr<engine::Engine> eng;
    content::BuiltMap map;
    testsupport::ErrorWatch errors;

    MapWorld() {
        engine::EngineConfig config;
        config.layers = content::GameLayers();
        eng = std::make_unique<engine::Engine>(config);
        map = content::BuildMap(*eng, content::LoadMapData(content::DefaultMapJson()));
        errors.Watch(eng->Log(), "peer");
    }

    platform::LocomotionController& Runner(Vec3 at, float yaw) {
        auto& walker = locotest::AddCharacter(eng->Scenes(), at, yaw);
        walker.SetSpeed(7, 7);
        eng->Input().SetAxis("Vertical", 1);
        return walker;
    }
    platform::SceneObject& BlueDoor() {
        for (const auto& door : map.doors)
            if (door.colour == 1) return *door.object;
        throw std::runtime_error("the map has no blue door");
    }
};

struct WallCase {
    const char* name;
    Vec3 start;
    float yaw;
    Vec3 along;   ///< unit axis the runner heads along
    float limit;  ///< farthest its position may get along that axis
};

TEST(DefaultMapWalk, ItsWallsStopARunnerAtTenAndSixtyFramesASecond) {
    const WallCase cases[] = {
        {"the west outer wall", {-25, 0, -6}, -90, {-1, 0, 0}, 30 - kRadius},
        {"the jail's north wall, from outside", {0, 0, 10}, 180, {0, 0, -1}, -(6.5f + kRadius)},
        {"the crates in the north west", {-14, 0, 2}, 0, {0, 0, 1}, 6 - kRadius},
    };
    for (const WallCase& c : cases)
        for (int fps : {10, 60}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(fps));
            MapWorld world;
            auto& runner = world.Runner(c.start, c.yaw);
            float farthest = -1e9f;
            locotest::RunFrames(*world.eng, 3, fps,
                                [&] { farthest = std::max(farthest, Dot(runner.Object().Position(), c.along)); });
            EXPECT_LE(farthest, c.limit + 1e-3f);
            EXPECT_NEAR(Dot(runner.Object().Position(), c.along), c.limit - kSkin, 0.02f) << "against it";
            EXPECT_NEAR(runner.Object().Position().y, kSkin, kSkin) << "on the floor";
            world.errors.Check();
        }
}

TEST(DefaultMapWalk, TheJailKeepsAPrisonerInWhoWalksFreelyInside) {
    // The jail's walls have their inner faces at x = -4 and 4, z = -2 and 6.
    for (int heading = 0; heading < 360; heading += 45) {
        SCOPED_TRACE("heading " + std::to_string(heading));
        MapWorld world;
        auto& prisoner = world.Runner({0, 0, 2}, static_cast<float>(heading));
        Vec3 lowest{1e9f, 0, 1e9f}, highest{-1e9f, 0, -1e9f};
        locotest::RunFrames(*world.eng, 2, 60, [&] {
            lowest = Min(lowest, prisoner.Object().Position());
            highest = Max(highest, prisoner.Object().Position());
        });
        EXPECT_GE(lowest.x, -4 + kRadius - 1e-3f);
        EXPECT_LE(highest.x, 4 - kRadius + 1e-3f);
        EXPECT_GE(lowest.z, -2 + kRadius - 1e-3f);
        EXPECT_LE(highest.z, 6 - kRadius + 1e-3f);
        EXPECT_GT(Distance(prisoner.Object().Position(), {0, 0, 2}), 2.5f) << "it walked to a wall";
        world.errors.Check();
    }
}

struct DoorCase {
    const char* name;
    std::function<void(MapWorld&)> leave;
    bool passes;
};

TEST(DefaultMapWalk, AShutDoorStopsItAndAnOpenOneLetsItThrough) {
    // The blue door closes the doorway x -26.25 to -23.75 at z 19.3 to 19.7; the walker heads
    // north through it at x = -24.5, clear of the hinge at x = -26.25.
    const DoorCase cases[] = {
        {"shut", [](MapWorld&) {}, false},
        {"its panel made passable, as an opening door does",
         [](MapWorld& w) { w.BlueDoor().GetComponent<platform::Collider>()->SetTrigger(true); }, true},
        {"swung open by the tween, its panel still solid",
         [](MapWorld& w) {
             bool opened = false;
             w.BlueDoor().AddComponent<platform::Tween>().RotateAroundLocalUp(90, 0.5f, [&] { opened = true; });
             locotest::RunFrames(*w.eng, 0.6f, 60);
             EXPECT_TRUE(opened);
         },
         true},
    };
    for (const DoorCase& c : cases) {
        SCOPED_TRACE(c.name);
        MapWorld world;
        c.leave(world);
        auto& walker = world.Runner({-24.5f, 0, 15}, 0);
        walker.SetSpeed(3, 3);
        float farthest = 0;
        locotest::RunFrames(*world.eng, 3, 60, [&] { farthest = std::max(farthest, walker.Object().Position().z); });
        if (c.passes) {
            EXPECT_GT(walker.Object().Position().z, 22) << "in the blue room";
        } else {
            EXPECT_LE(farthest, 19.3f - kRadius + 1e-3f);
        }
        world.errors.Check();
    }
}

}  // namespace
