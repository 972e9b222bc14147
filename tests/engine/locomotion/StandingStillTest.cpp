// A character that stands still is not tested against the world again while nothing around it
// changes; these cases change something under or beside it after it has stood for a while, and
// it must answer at once as a walking one would.

#include <algorithm>
#include <functional>
#include <string>

#include "tests/engine/locomotion/WalkScene.h"

namespace {

using locotest::kRadius;
using locotest::kSkin;
using locotest::WalkWorld;
using platform::Vec3;

struct StillCase {
    const char* name;
    /// Builds the scene around a character standing at `start`.
    std::function<void(WalkWorld&)> build;
    Vec3 start;
    /// The change, made after the character has stood still for half a second.
    std::function<void(WalkWorld&, platform::LocomotionController&)> change;
    std::function<void(Vec3 end)> expect;
};

platform::SceneObject& Named(WalkWorld& w, const char* name) { return *w.eng->Scenes().FindByName(name); }

TEST(StandingStill, ItAnswersAChangeOfTheObstaclesOrOfItsOwnShapeAtOnce) {
    const auto platform = [](WalkWorld& w) { w.Box("Platform", {0, 0.5f, 0}, {4, 1, 4}); };
    const StillCase cases[] = {
        {"its platform is taken away: it falls to the floor", platform, {0, 1 + kSkin, 0},
         [](WalkWorld& w, platform::LocomotionController&) { w.eng->Scenes().Destroy(Named(w, "Platform")); },
         [](Vec3 end) { EXPECT_NEAR(end.y, kSkin, kSkin); }},
        {"its platform sinks a little: it keeps to it", platform, {0, 1 + kSkin, 0},
         [](WalkWorld& w, platform::LocomotionController&) { Named(w, "Platform").SetPosition({0, 0.3f, 0}); },
         [](Vec3 end) { EXPECT_NEAR(end.y, 0.8f + kSkin, kSkin); }},
        {"its platform rises into it: it stands on top", platform, {0, 1 + kSkin, 0},
         [](WalkWorld& w, platform::LocomotionController&) { Named(w, "Platform").SetPosition({0, 0.6f, 0}); },
         [](Vec3 end) { EXPECT_NEAR(end.y, 1.1f + kSkin, 2 * kSkin); }},
        {"a wall is put into it: it is pushed out", [](WalkWorld&) {}, {0, kSkin, 0},
         [](WalkWorld& w, platform::LocomotionController&) { w.Box("Wall", {0.8f, 1.5f, 0}, {1, 3, 10}); },
         [](Vec3 end) {
             EXPECT_LE(end.x + kRadius, 0.3f + 1e-3f);
             EXPECT_NEAR(end.z, 0, 1e-3f);
         }},
        {"it grows wider beside a wall: it is pushed away from it",
         [](WalkWorld& w) { w.Box("Wall", {2.5f, 1.5f, 0}, {1, 3, 10}); }, {2 - kRadius - kSkin, kSkin, 0},
         [](WalkWorld&, platform::LocomotionController& walker) {
             walker.Object().GetComponent<platform::CapsuleCollider>()->SetRadius(0.8f);
         },
         [](Vec3 end) { EXPECT_LE(end.x + 0.8f, 2 + 1e-3f); }},
    };
    for (const StillCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkWorld world;
        c.build(world);
        auto& walker = world.Character(c.start);
        world.Play(0.5f);
        const Vec3 stood = walker.Object().Position();
        EXPECT_NEAR(stood.y, c.start.y, kSkin) << "stood where it was put";
        c.change(world, walker);
        world.Play(1);
        c.expect(walker.Object().Position());
        EXPECT_TRUE(walker.IsGrounded());
        world.errors.Check();
    }
}

}  // namespace

namespace {

// Round obstacles are ruled in or out by their bounds rather than by their faces as boxes are.
TEST(RoundObstacles, ABallInItsWayStopsItAndOnePutIntoItPushesItOut) {
    for (const int fps : {60, 10}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        WalkWorld world;
        world.Ball("Ball", {3, 1, 0}, 1);  // its near side at x = 2, level with the capsule's middle
        auto& walker = world.Character({0, 0, 0}, 90);
        walker.SetSpeed(7, 7);
        world.Input().SetAxis("Vertical", 1);
        float farthest = -1;
        world.Play(1, fps, [&] { farthest = std::max(farthest, walker.Object().Position().x); });
        EXPECT_LE(farthest + kRadius, 2 + 1e-3f) << "never into the ball";
        EXPECT_GT(farthest + kRadius, 2 - 0.05f) << "up against it";
        world.errors.Check();
    }
    WalkWorld world;
    auto& walker = world.Character({0, 0, 0});
    world.Play(0.5f);
    world.Ball("Ball", {0.8f, 1, 0}, 0.5f);  // 0.2 into the standing capsule
    world.Play(0.5f);
    EXPECT_LE(walker.Object().Position().x + kRadius, 0.3f + 1e-3f);
    world.errors.Check();
}

}  // namespace
