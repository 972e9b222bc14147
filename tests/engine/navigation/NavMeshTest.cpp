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

TEST_F(NavMeshTest, AnAgentHeldAtAClosedDoorWalksOnOnceItOpens) {
    auto door = Box("Door", {8, 1.5f, 0}, {4, 3, 0.4f})->ObjectHandle();
    doors.push_back(door);
    ASSERT_TRUE(Build());
    const Vec3 north{-8, 0, 5};
    platform::NavigationAgent& agent = Agent({-8, 0, -5}, 8);
    ASSERT_TRUE(agent.SetDestination(north));
    Run(5);
    EXPECT_EQ(agent.PathStatus(), platform::NavPathStatus::Partial);
    EXPECT_LT(agent.Object().Position().z, 0) << "it waits on its own side of the door";
    // Nobody sends it again: the door's opening alone takes it on.
    ASSERT_TRUE(Nav().SetDoorOpen(*door, true));
    EXPECT_TRUE(RunUntil([&] { return Near(agent.Object().Position(), north, 0.01f); }, 8));
    EXPECT_EQ(agent.PathStatus(), platform::NavPathStatus::Complete);
}

// The mesh is built a tile at a time. However the floor is cut into tiles, what an agent can
// reach and how far it walks stay those of the whole floor, and a door closes the gap across
// every tile it reaches into.
class NavTileTest : public NavScene, public ::testing::WithParamInterface<float> {
protected:
    bool BuildWithTiles(float tileSize) {
        engine::NavMeshSources sources;
        sources.root = root;
        sources.walkable = {floor};
        sources.doors = doors;
        engine::NavMeshSettings settings;
        settings.tileSize = tileSize;
        return Nav().Build(sources, settings);
    }
};

TEST_P(NavTileTest, TheWaysAcrossTheFloorAreThoseOfOneTile) {
    const Vec3 south{-8, 0, -5}, north{-8, 0, 5}, corner{9, 0, 9};
    ASSERT_TRUE(BuildWithTiles(100));  // one tile holds the whole floor
    const float across = Nav().FindPath(south, north).Length();
    const float diagonal = Nav().FindPath({-9, 0, -9}, corner).Length();

    ASSERT_TRUE(BuildWithTiles(GetParam()));
    const engine::NavPath path = Nav().FindPath(south, north);
    ASSERT_EQ(path.status, platform::NavPathStatus::Complete);
    EXPECT_NEAR(path.Length(), across, 0.3f);
    EXPECT_NEAR(Nav().FindPath({-9, 0, -9}, corner).Length(), diagonal, 0.3f);
    // Clearance from the wall and the floor's edges holds within tiles and on their seams.
    for (float x : {-9.0f, -5.25f, -0.25f, 3.0f, 4.75f}) {
        const auto beside = Nav().NearestPoint({x, 0, -0.6f}, 1);
        ASSERT_TRUE(beside.has_value()) << x;
        EXPECT_TRUE(Near(beside->position, {x, 0, -1}, 0.13f)) << x;
    }
    const auto edge = Nav().NearestPoint({9.9f, 0, -5}, 1);
    ASSERT_TRUE(edge.has_value());
    EXPECT_NEAR(edge->position.x, 9.5f, 0.13f);
}

TEST_P(NavTileTest, ADoorAcrossTilesClosesTheGapInAllOfThem) {
    auto door = Box("Door", {8, 1.5f, 0}, {4, 3, 0.4f})->ObjectHandle();
    doors.push_back(door);
    ASSERT_TRUE(BuildWithTiles(GetParam()));
    const Vec3 south{-8, 0, -5}, north{-8, 0, 5};
    EXPECT_EQ(Nav().FindPath(south, north).status, platform::NavPathStatus::Partial);
    const auto inDoorway = Nav().NearestPoint({8, 0, 0}, 0.5f);
    ASSERT_TRUE(inDoorway.has_value());
    EXPECT_EQ(inDoorway->area, platform::NavArea::Door);
    ASSERT_TRUE(Nav().SetDoorOpen(*door, true));
    EXPECT_EQ(Nav().FindPath(south, north).status, platform::NavPathStatus::Complete);
    ASSERT_TRUE(Nav().SetDoorOpen(*door, false));
    EXPECT_EQ(Nav().FindPath(south, north).status, platform::NavPathStatus::Partial);
}

// 5 units puts seams at x and z = -5.25, -0.25 and 4.75, one inside the wall and one through the
// doorway; 4 cuts the door's footprint into three tiles.
INSTANTIATE_TEST_SUITE_P(Sizes, NavTileTest, ::testing::Values(5.0f, 4.0f, 7.5f));

TEST_F(NavMeshTest, ATileSizeBelowACellIsOneErrorLine) {
    errors.Expect("navigation mesh not built from Map: tile size must be at least one cell");
    engine::NavMeshSources sources;
    sources.root = root;
    sources.walkable = {floor};
    engine::NavMeshSettings settings;
    settings.tileSize = 0.1f;
    EXPECT_FALSE(Nav().Build(sources, settings));
    EXPECT_FALSE(Nav().HasMesh());
}

}  // namespace
}  // namespace navtest
