// Building the mesh on a small floor, and what a build or a door call that cannot work does.

#include "tests/engine/navigation/NavScene.h"

namespace navtest {
namespace {

using NavMeshTest = NavScene;

TEST_F(NavMeshTest, NothingToWalkOnIsOneErrorLineAndNoMesh) {
    errors.Expect("navigation mesh not built from Map: no walkable surface");
    engine::NavMeshSources sources;
    sources.root = root;  // the floor is not named walkable: everything is an obstacle
    EXPECT_FALSE(Nav().Build(sources));
    EXPECT_EQ(errors.Count("no walkable surface"), 1u);
    EXPECT_FALSE(Nav().HasMesh());
    EXPECT_FALSE(Nav().NearestPoint({0, 0, -5}, 1).has_value());
}

TEST_F(NavMeshTest, ObstaclesAreSolidAndOnlyTheFloorIsWalkedOn) {
    Box("Crate", {-5, 1.5f, -6}, {4, 3, 4});  // room enough inside for an agent, were it hollow
    ASSERT_TRUE(Build());
    // On top of the wall, 3 units up: the nearest floor is beside the wall, well away.
    const auto hit = Nav().NearestPoint({0, 3, 0}, 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->position.y, 0);
    EXPECT_GT(std::abs(hit->position.z), 0.99f);
    // Inside the crate: the nearest floor lies half a unit beyond its side.
    const auto outside = Nav().NearestPoint({-5, 0, -6}, 10);
    ASSERT_TRUE(outside.has_value());
    EXPECT_NEAR(outside->distance, 2.5f, 0.26f);
    // The floor keeps its exact height, half a unit's clearance from the wall.
    const auto beside = Nav().NearestPoint({0, 0, -0.6f}, 1);
    ASSERT_TRUE(beside.has_value());
    EXPECT_TRUE(Near(beside->position, {0, 0, -1}, 0.13f));
}

TEST_F(NavMeshTest, ADoorTheMeshDoesNotHoldIsOneErrorLine) {
    const char* unknown = "cannot open door Stray for paths: the navigation mesh was not built with it as a door";
    const char* noFloor = "cannot open door Floating for paths: the navigation mesh has no polygons under it";
    errors.Expect(unknown);
    errors.Expect(noFloor);
    // A door panel with no floor beneath it, beyond the floor's edge.
    auto floating = Box("Floating", {15, 1.5f, 0}, {2.5f, 3, 0.4f})->ObjectHandle();
    doors.push_back(floating);
    ASSERT_TRUE(Build());
    auto stray = eng->Scenes().CreateObject("Stray");

    EXPECT_FALSE(Nav().SetDoorOpen(*stray, true));
    EXPECT_FALSE(Nav().SetDoorOpen(*floating, true));
    EXPECT_FALSE(Nav().IsDoorOpen(*floating));
    EXPECT_EQ(errors.Count(unknown), 1u);
    EXPECT_EQ(errors.Count(noFloor), 1u);
}

TEST_F(NavMeshTest, ADoorInTheGapClosesTheWayAcrossUntilItOpens) {
    auto door = Box("Door", {8, 1.5f, 0}, {4, 3, 0.4f})->ObjectHandle();
    doors.push_back(door);
    ASSERT_TRUE(Build());
    const Vec3 south{-8, 0, -5}, north{-8, 0, 5};
    EXPECT_EQ(Nav().FindPath(south, north).status, platform::NavPathStatus::Partial);
    ASSERT_TRUE(Nav().SetDoorOpen(*door, true));
    EXPECT_TRUE(Nav().IsDoorOpen(*door));
    EXPECT_EQ(Nav().FindPath(south, north).status, platform::NavPathStatus::Complete);
    ASSERT_TRUE(Nav().SetDoorOpen(*door, false));
    EXPECT_EQ(Nav().FindPath(south, north).status, platform::NavPathStatus::Partial);
}

}  // namespace
}  // namespace navtest
