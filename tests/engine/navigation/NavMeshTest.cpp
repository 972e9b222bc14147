// Building the mesh on a small floor, and what a build or a door call that cannot work does.

#include "platform/RigidBody.h"
#include "tests/engine/navigation/NavScene.h"

namespace navtest {
namespace {

using NavMeshTest = NavScene;

TEST_F(NavMeshTest, NothingToWalkOnIsOneErrorLineAndNoMesh) {
    errors.Expect("navigation mesh not built from Map: no walkable surface");
    ASSERT_TRUE(Build());  // the mesh that stood before goes too: no stale floor for the agents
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

TEST_F(NavMeshTest, ADoorCallBeforeAnyMeshIsOneErrorLine) {
    const char* noMesh = "cannot close door Door for paths: there is no navigation mesh";
    errors.Expect(noMesh);
    auto door = Box("Door", {8, 1.5f, 0}, {4, 3, 0.4f})->ObjectHandle();
    EXPECT_FALSE(Nav().SetDoorOpen(*door, false));
    EXPECT_FALSE(Nav().IsDoorOpen(*door));
    EXPECT_EQ(errors.Count(noMesh), 1u);
}

TEST_F(NavMeshTest, ADoorInTheGapClosesTheWayAcrossUntilItOpens) {
    auto door = Box("Door", {8, 1.5f, 0}, {4, 3, 0.4f})->ObjectHandle();
    doors.push_back(door);
    ASSERT_TRUE(Build());
    const Vec3 south{-8, 0, -5}, north{-8, 0, 5};
    EXPECT_FALSE(Nav().IsDoorOpen(*door)) << "doors start closed";
    EXPECT_EQ(Nav().FindPath(south, north).status, platform::NavPathStatus::Partial);
    // The doorway's floor is the door's own area: asking for open floor only finds none there.
    const auto doorway = Nav().NearestPoint({8, 0, 0}, 0.5f, platform::NavAreaBit(platform::NavArea::Door));
    ASSERT_TRUE(doorway.has_value());
    EXPECT_EQ(doorway->area, platform::NavArea::Door);
    EXPECT_FALSE(Nav().NearestPoint({8, 0, 0}, 0.5f, platform::NavAreaBit(platform::NavArea::Walkable)).has_value());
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
    EXPECT_TRUE(agent.HasPath());
    EXPECT_LT(agent.Object().Position().z, 0) << "it waits on its own side of the door";
    // It walked as near to its destination as it could: beside the wall, facing it across.
    EXPECT_TRUE(Near(agent.Object().Position(), {-8, 0, -1}, 0.15f));
    // Nobody sends it again: the door's opening alone takes it on.
    ASSERT_TRUE(Nav().SetDoorOpen(*door, true));
    EXPECT_TRUE(RunUntil([&] { return Near(agent.Object().Position(), north, 0.01f); }, 8));
    EXPECT_EQ(agent.PathStatus(), platform::NavPathStatus::Complete);
}

TEST_F(NavMeshTest, ADoorClosingAheadOfAWalkingAgentHoldsItOnItsSide) {
    auto door = Box("Door", {8, 1.5f, 0}, {4, 3, 0.4f})->ObjectHandle();
    doors.push_back(door);
    ASSERT_TRUE(Build());
    ASSERT_TRUE(Nav().SetDoorOpen(*door, true));
    platform::NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({-8, 0, 5}));
    Run(1);
    ASSERT_EQ(agent.PathStatus(), platform::NavPathStatus::Complete);
    ASSERT_LT(agent.Object().Position().x, 0) << "still far from the doorway";
    ASSERT_TRUE(Nav().SetDoorOpen(*door, false));
    Run(8);
    EXPECT_EQ(agent.PathStatus(), platform::NavPathStatus::Partial) << "its path was cut";
    EXPECT_LT(agent.Object().Position().z, -0.5f) << "it waits on its own side of the door";
}

TEST_F(NavMeshTest, TheNearestPointLooksNoFurtherThanItIsTold) {
    const struct {
        Vec3 point;
        float maxDistance;
        bool found;
    } cases[] = {
        {{-5, 0.9f, -5}, 1, true},
        {{-5, 0.9f, -5}, 0.8f, false},
        {{-5, 0, -5}, 0, true},  // on the mesh, no distance at all
        {{-5, 0.01f, -5}, 0, false},
    };
    ASSERT_TRUE(Build());
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point << " within " << c.maxDistance);
        const auto hit = Nav().NearestPoint(c.point, c.maxDistance);
        ASSERT_EQ(hit.has_value(), c.found);
        if (!hit) continue;
        EXPECT_TRUE(Near(hit->position, {-5, 0, -5}));
        EXPECT_NEAR(hit->distance, c.point.y, 1e-4f);
    }
}

// Only the map's solid, immovable colliders shape the mesh: a trigger volume or a box a rigid
// body moves across the gap leaves the way through it open.
TEST_F(NavMeshTest, OnlySolidImmovableCollidersAreObstacles) {
    const struct {
        const char* name;
        bool trigger, body, switchedOff;
        platform::NavPathStatus across;
    } cases[] = {
        {"a solid box", false, false, false, platform::NavPathStatus::Partial},
        {"a trigger volume", true, false, false, platform::NavPathStatus::Complete},
        {"a box with a rigid body", false, true, false, platform::NavPathStatus::Complete},
        {"a solid box switched off", false, false, true, platform::NavPathStatus::Complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plug = Box("Plug", {8, 1.5f, 0}, {4, 3, 1});
        plug->SetTrigger(c.trigger);
        if (c.body) plug->Object().AddComponent<platform::RigidBody>().SetKinematic(true);
        if (c.switchedOff) plug->SetEnabled(false);
        ASSERT_TRUE(Build());
        EXPECT_EQ(Nav().FindPath({-8, 0, -5}, {-8, 0, 5}).status, c.across);
        Remove(plug);
    }
}

// The mesh keeps two units of headroom: a beam hung across the gap lower than that closes the
// way, one hung higher lets agents walk beneath it.
TEST_F(NavMeshTest, ABeamAcrossTheGapClosesTheWayOnlyBelowTheAgentsHeadroom) {
    const struct {
        const char* name;
        float bottom;
        platform::NavPathStatus across;
    } cases[] = {
        {"a beam 1.5 above the floor", 1.5f, platform::NavPathStatus::Partial},
        {"a beam 2.5 above the floor", 2.5f, platform::NavPathStatus::Complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto beam = Box("Beam", {8, c.bottom + 0.5f, 0}, {4, 1, 1});
        ASSERT_TRUE(Build());
        EXPECT_EQ(Nav().FindPath({-8, 0, -5}, {-8, 0, 5}).status, c.across);
        Remove(beam);
    }
}

// Agents step up no more than a quarter of a unit (the 0.3 climb, in whole cells): a walkable
// block higher than that is an island of its own, not part of the floor's way.
TEST_F(NavMeshTest, ABlockHigherThanTheClimbIsNotSteppedOnto) {
    const struct {
        float height;
        bool reached;
    } cases[] = {{0.2f, true}, {0.45f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a block " << c.height << " high");
        auto block = Box("Block", {-5, c.height / 2, -5}, {4, c.height, 4});
        engine::NavMeshSources sources;
        sources.root = root;
        sources.walkable = {floor, block};
        ASSERT_TRUE(Nav().Build(sources));
        const Vec3 onTop{-5, c.height, -5};
        ASSERT_TRUE(Nav().NearestPoint(onTop, 0.3f).has_value()) << "its top is walkable either way";
        EXPECT_EQ(Nav().FindPath({5, 0, -5}, onTop).status == platform::NavPathStatus::Complete, c.reached);
        Remove(block);
    }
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

TEST_F(NavMeshTest, SettingsOutOfTheirRangeAreOneErrorLineEach) {
    const struct {
        const char* error;
        void (*spoil)(engine::NavMeshSettings&);
    } cases[] = {
        {"maximum slope must lie between 0 and 90 degrees", [](engine::NavMeshSettings& s) { s.maxSlope = 90; }},
        {"maximum slope must lie between 0 and 90 degrees", [](engine::NavMeshSettings& s) { s.maxSlope = 0; }},
        {"agent climb must not be negative", [](engine::NavMeshSettings& s) { s.agentClimb = -0.1f; }},
        {"agent height must be at least three cell heights", [](engine::NavMeshSettings& s) { s.agentHeight = 0.3f; }},
        {"agent radius must be a positive number", [](engine::NavMeshSettings& s) { s.agentRadius = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string line = std::string("navigation mesh not built from Map: ") + c.error;
        errors.Expect(line);
        const std::size_t before = errors.Count(line);
        ASSERT_TRUE(Build());
        engine::NavMeshSources sources;
        sources.root = root;
        sources.walkable = {floor};
        engine::NavMeshSettings settings;
        c.spoil(settings);
        EXPECT_FALSE(Nav().Build(sources, settings));
        EXPECT_EQ(errors.Count(line), before + 1);
        EXPECT_FALSE(Nav().HasMesh());
    }
}

}  // namespace
}  // namespace navtest
