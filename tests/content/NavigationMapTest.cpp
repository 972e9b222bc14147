// The navigation mesh of the default map: built with the match scene, paths round the walls,
// doors that close and open the coloured rooms, the jail reached only by a warp, the nearest
// point with its area mask, and agents that halt their stopping distance short.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "content/DefaultMap.h"
#include "content/Layers.h"
#include "content/MapBuilder.h"
#include "content/MatchScene.h"
#include "engine/Engine.h"
#include "engine/navigation/NavigationSystem.h"
#include "match/Colours.h"
#include "platform/NavigationAgent.h"
#include "tests/content/MapFixture.h"
#include "tests/support/ErrorWatch.h"

namespace contenttest {
namespace {

using platform::NavArea;
using platform::NavigationAgent;
using platform::NavPathStatus;
using platform::Vec3;

/// An engine with the default map and its navigation mesh.
struct NavMapWorld {
    explicit NavMapWorld(testsupport::ErrorWatch& errors) {
        engine::EngineConfig config;
        config.layers = content::GameLayers();
        eng = std::make_unique<engine::Engine>(config);
        // Watching starts before the map and mesh are built, so error lines logged during the
        // build are seen too.
        errors.Watch(eng->Log(), "peer");
        map = content::BuildMap(*eng, content::LoadMapData(content::DefaultMapJson()));
        // The result is kept rather than checked here, so that a test can assert on it.
        built = content::BuildNavigationMesh(*eng, map);
    }
    engine::NavigationSystem& Nav() { return eng->NavigationImpl(); }

    // Declared before map, so it is destroyed after it: the map refers to objects living in this
    // engine.
    std::unique_ptr<engine::Engine> eng;
    content::BuiltMap map;
    bool built = false;
};

// A base class instead of a member of the fixture: bases are constructed in the order listed, so
// errors exists by the time NavMapWorld's constructor needs it. Listing the bases the other way
// round would pass on an object not yet constructed.
struct WatchedErrors {
    testsupport::ErrorWatch errors;
};

/// The world, watched for error lines, its helpers and an agent maker.
class NavigationMapTest : public ::testing::Test, protected WatchedErrors, protected NavMapWorld {
protected:
    NavigationMapTest() : NavMapWorld(errors) {}
    // Runs while the engine still lives; what it logs during its own destruction comes after this
    // check.
    void TearDown() override { errors.Check(); }
    platform::SceneObject& Door(int colour) {
        for (const auto& d : map.doors)
            if (d.colour == colour) return *d.object;
        throw std::out_of_range("no door of colour " + std::to_string(colour));
    }
    // Places the object before adding the agent, so the component joins an object already standing
    // at the start. Tests count on the speed of 4 when they measure distance walked and choose
    // time limits.
    NavigationAgent& Agent(Vec3 at) {
        auto object = eng->Scenes().CreateObject("Bot");
        object->SetPosition(at);
        auto& agent = object->AddComponent<NavigationAgent>();
        agent.speed = 4;
        return agent;
    }
    /// Runs frames at 60 per second until `done` holds or `limit` seconds have passed.
    template <class Done>
    bool RunUntil(Done done, double limit) {
        // The condition is asked before each frame and once more after the last. If it already
        // holds, no frame runs; a limit of 40 allows 2400 frames.
        for (int frames = static_cast<int>(limit * 60); frames > 0; --frames) {
            if (done()) return true;
            eng->Frame(1.0f / 60);
        }
        return done();
    }
    void Run(double seconds) {
        // A condition that never holds uses up the whole limit, so Run(1.0) is 60 frames.
        RunUntil([] { return false; }, seconds);
    }
    /// Nothing solid stands in the way of a character's knees along the segment.
    bool Clear(Vec3 from, Vec3 to) {
        // With path points at floor height, the sphere spans 0.2 to 0.8 above the floor, so the
        // floor itself does not count as an obstacle.
        const Vec3 lift{0, 0.5f, 0};
        const float length = platform::Distance(from, to);
        // Two equal points give the cast no direction to go in.
        if (length < 1e-4f) return true;
        return !eng->Physics().SphereCast(from + lift, 0.3f, to - from, length, platform::AllLayers,
                                          platform::TriggerQuery::Ignore);
    }
    // A square 9 units wide centred on x 0, z 2; height is ignored.
    static bool InJail(Vec3 p) { return p.x > -4.5f && p.x < 4.5f && p.z > -2.5f && p.z < 6.5f; }
    float DistanceToADoor(Vec3 p) {
        float nearest = 1e9f;
        for (const auto& d : map.doors)
            for (const auto& c : d.object->GetComponents<platform::Collider>())
                nearest = std::min(nearest, platform::Distance(p, c->ClosestPoint(p)));
        return nearest;
    }
    /// Beyond the walls of the blue (north-west), red (north-east) or green (south-east) room.
    static bool InARoom(Vec3 p) {
        // Absolute values fold the four corners of the map into one test, and the return line then
        // drops the south-west corner. (-25, 25) passes by z and (25, -25) by x, while (-25, -25)
        // fails both.
        const bool corner = std::abs(p.x) > 19.5f && std::abs(p.x) < 30.5f && std::abs(p.z) > 19.5f && std::abs(p.z) < 30.5f;
        return corner && (p.z > 0 || p.x > 0);
    }

};

TEST(NavigationMapSceneTest, TheMatchSceneBuildsTheMeshAndLeavingItDropsTheMesh) {
    engine::Engine eng(content::GameEngineConfig(content::MakeGameCatalog(content::DefaultMap()), 1));
    ASSERT_TRUE(eng.LoadSceneNow(content::kMatchScene));
    EXPECT_TRUE(eng.Navigation().HasMesh());
    EXPECT_GT(eng.NavigationImpl().PolygonCount(), 20);
    eng.Scenes().LoadScene(content::kStartScene);
    // LoadScene is checked after a frame has run, unlike LoadSceneNow above, whose result is
    // checked straight away.
    eng.Frame();
    EXPECT_FALSE(eng.Navigation().HasMesh());
}

TEST_F(NavigationMapTest, EveryPlaceTheGameSendsACharacterLiesOnTheMesh) {
    ASSERT_TRUE(built);
    std::vector<Vec3> places;
    for (const auto& w : map.wayPoints) places.push_back(w->Position());
    for (int colour = 1; colour <= content::ColourCount; ++colour)
        for (const auto& p : map.ItemPlaces(colour)) places.push_back(p->Position());
    for (const auto& area : map.survivorSpawns) places.push_back(area->WorldBounds().Center());
    for (const auto& area : map.releaseAreas) places.push_back(area->WorldBounds().Center());
    places.push_back(map.cageArea->WorldBounds().Center());
    // The tight distance limit bounds sideways error too: for a centre 0.05 up, 0.06 in all leaves
    // about 0.033 sideways. The cage is included because it has mesh of its own, though no path
    // leads in.
    for (Vec3 p : places) {
        const auto hit = Nav().NearestPoint(p, 0.5f);
        ASSERT_TRUE(hit.has_value()) << p;
        EXPECT_LT(hit->distance, 0.06f) << p;  // the areas' centres stand 0.05 over the floor
        EXPECT_EQ(hit->position.y, 0) << p;
    }
}

TEST_F(NavigationMapTest, PathsBetweenTheWayPointsGoRoundTheWalls) {
    const auto& points = map.wayPoints;
    // Starting j after i takes each pair once and in one direction: four points would give six
    // paths.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const Vec3 from = points[i]->Position(), to = points[j]->Position();
            const engine::NavPath path = Nav().FindPath(from, to);
            ASSERT_EQ(path.status, NavPathStatus::Complete) << from << " to " << to;
            // No path can be shorter than the straight line; the small allowance is for rounding.
            EXPECT_GE(path.Length(), platform::Distance(from, to) - 1e-3f);
            for (std::size_t k = 1; k < path.points.size(); ++k)
                EXPECT_TRUE(Clear(path.points[k - 1], path.points[k]))
                    << "from " << from << " to " << to << ": " << path.points[k - 1] << " - " << path.points[k];
        }
}

class NavigationDoorTest : public NavigationMapTest, public ::testing::WithParamInterface<int> {};

TEST_P(NavigationDoorTest, AClosedDoorKeepsPathsOutOfItsRoomAndOpeningItLetsThemIn) {
    const int colour = GetParam();
    const Vec3 start = map.survivorSpawns.front()->WorldBounds().Center();
    // Complete only if every item place of the colour is fully reachable; otherwise the last other
    // status met. An empty list would also give Complete, which the Partial check before the door
    // opens would catch.
    auto statusOf = [&](int itemColour) {
        NavPathStatus worst = NavPathStatus::Complete;
        for (const auto& place : map.ItemPlaces(itemColour)) {
            const engine::NavPath path = Nav().FindPath(start, place->Position());
            if (path.status != NavPathStatus::Complete) worst = path.status;
            if (path.status == NavPathStatus::Partial) {
                // A character's radius is 0.5, so the end of a cut-off path should keep about that
                // distance from the door; 0.45 leaves a little slack.
                const Vec3 end = path.points.back();
                EXPECT_FALSE(InARoom(end)) << "a path to a shut room ends outside it";
                EXPECT_GT(DistanceToADoor(end), 0.45f) << "and clear of the closed door, as of a wall";
            }
        }
        return worst;
    };
    EXPECT_EQ(statusOf(colour), NavPathStatus::Partial);
    ASSERT_TRUE(Nav().SetDoorOpen(Door(colour), true));
    // Checks the other colours as well: with door 1 open, rooms 2 and 3 must still give Partial.
    for (int other = 1; other <= content::ColourCount; ++other)
        EXPECT_EQ(statusOf(other), other == colour ? NavPathStatus::Complete : NavPathStatus::Partial) << other;

    // An agent walks in through the open door.
    const Vec3 item = map.ItemPlaces(colour).front()->Position();
    NavigationAgent& agent = Agent(start);
    ASSERT_TRUE(agent.SetDestination(item));
    // HasPath comes first so that the remaining distance is read only once there is a path. At
    // speed 4, forty seconds allow 160 units.
    ASSERT_TRUE(RunUntil([&] { return agent.HasPath() && agent.RemainingDistance() < 1e-3f; }, 40));
    // Measured from the object itself, since the remaining distance is the agent's own figure.
    EXPECT_LT(platform::Distance(agent.Object().Position(), item), 1e-3f);
}

// The colours are written out here while the loops run to ColourCount, so a new colour has to be
// added to this list as well.
INSTANTIATE_TEST_SUITE_P(Colours, NavigationDoorTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return std::string(match::ColourWord(info.param)); });

TEST_F(NavigationMapTest, EachPeerOpensItsOwnDoors) {
    NavMapWorld otherPeer(errors);  // the same map in another engine, as a second peer has it
    // Both worlds are built from the same map data, so positions read from one also serve for
    // queries in the other.
    const Vec3 start = map.survivorSpawns.front()->WorldBounds().Center();
    const Vec3 blueItem = map.ItemPlaces(1).front()->Position();
    ASSERT_TRUE(Nav().SetDoorOpen(Door(1), true));
    EXPECT_EQ(Nav().FindPath(start, blueItem).status, NavPathStatus::Complete);
    EXPECT_EQ(otherPeer.Nav().FindPath(start, blueItem).status, NavPathStatus::Partial);
}

TEST_F(NavigationMapTest, TheJailIsReachedOnlyByAWarp) {
    const Vec3 cage = map.cageArea->WorldBounds().Center();
    NavigationAgent& agent = Agent(map.releaseAreas.front()->WorldBounds().Center());
    // Accepted although the cage cannot be walked to: the agent gets a partial path, and its
    // remaining distance falls to zero at that path's end, outside the cage.
    ASSERT_TRUE(agent.SetDestination(cage));
    bool entered = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Latched, so a pass through the cage between start and end is noticed. RunUntil asks
            // before every frame and after the last, so no frame's position is skipped.
            entered = entered || InJail(agent.Object().Position());
            return agent.HasPath() && agent.RemainingDistance() < 1e-3f;
        },
        30));
    EXPECT_FALSE(entered);
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Partial);
    // World() is a separate engine with the same map. Its grid comes from physics probes, which
    // makes it a check independent of the navigation mesh.
    EXPECT_TRUE(World().InOpenMap(agent.Object().Position()));

    ASSERT_TRUE(agent.Warp(cage));
    EXPECT_TRUE(InJail(agent.Object().Position()));
    // Inside, it walks about the cage but cannot walk out.
    ASSERT_TRUE(agent.SetDestination(cage + Vec3{2, 0, 2}));
    ASSERT_TRUE(RunUntil([&] { return agent.HasPath() && agent.RemainingDistance() < 1e-3f; }, 10));
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Complete);
    ASSERT_TRUE(agent.SetDestination(map.releaseAreas.front()->WorldBounds().Center()));
    // Ten seconds at speed 4 would cover 40 units, ample to leave a cage 9 wide if there were a
    // way out.
    Run(10);
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Partial);
    EXPECT_TRUE(InJail(agent.Object().Position()));
}

// One query and its expected answer. Where found is false, area, distance and tolerance are not
// read and stand at zero.
struct NearestCase {
    const char* name;
    Vec3 point;
    float radius;
    platform::NavAreaMask mask;
    bool found;
    int area;
    float distance, tolerance;
};

class NavigationNearestTest : public NavigationMapTest, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(NavigationNearestTest, FindsTheNearestPointWithinTheRadiusInTheMaskedAreas) {
    const NearestCase& c = GetParam();
    const auto hit = Nav().NearestPoint(c.point, c.radius, c.mask);
    ASSERT_EQ(hit.has_value(), c.found);
    // After the assert above, no hit here means that none was expected.
    if (!hit) return;
    EXPECT_EQ(hit->area, c.area);
    EXPECT_NEAR(hit->distance, c.distance, c.tolerance);
    // The reported distance must be the straight one in three dimensions: a point 1.5 above open
    // floor is 1.5 away, not 0.
    EXPECT_NEAR(platform::Distance(hit->position, c.point), hit->distance, 1e-4f);
}

constexpr platform::NavAreaMask kWalkable = platform::NavAreaBit(NavArea::Walkable);
constexpr platform::NavAreaMask kDoors = platform::NavAreaBit(NavArea::Door);
const Vec3 kBlueDoorway{-25, 0, 19.5f};
const Vec3 kCratesCentre{-14, 0, 8};  // a 4 x 4 stack: its edge is 2 away, the mesh half a unit more

// Neighbouring cases mostly vary one thing, such as radius or mask, to pin the limit from both
// sides. From the centre of the crates the mesh is 2 + 0.5 = 2.5 away, so a radius of 2 finds
// nothing and 3 does. In the doorway the mask decides: without the door area, the answer moves to
// floor about 0.75 off. An empty mask finds nothing even on open floor.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationNearestTest,
    ::testing::Values(
        NearestCase{"OnTheFloor", {-24, 0, -24}, 1, platform::AllNavAreas, true, NavArea::Walkable, 0, 1e-4f},
        NearestCase{"AboveTheFloorWithinReach", {-24, 1.5f, -24}, 2, platform::AllNavAreas, true, NavArea::Walkable, 1.5f, 1e-4f},
        NearestCase{"AboveTheFloorOutOfReach", {-24, 1.5f, -24}, 1, platform::AllNavAreas, false, 0, 0, 0},
        NearestCase{"InsideCratesOutOfReach", kCratesCentre, 2, platform::AllNavAreas, false, 0, 0, 0},
        NearestCase{"InsideCratesWithinReach", kCratesCentre, 3, platform::AllNavAreas, true, NavArea::Walkable, 2.5f, 0.26f},
        // A unit up: the floor beside the crates (2.69 away) is inside the query's box, beyond its reach.
        NearestCase{"InsideCratesUpOutOfReach", kCratesCentre + Vec3{0, 1, 0}, 2.6f, platform::AllNavAreas, false, 0, 0, 0},
        NearestCase{"DoorwayAnyArea", kBlueDoorway, 1, platform::AllNavAreas, true, NavArea::Door, 0, 1e-4f},
        NearestCase{"DoorwayDoorsOnly", kBlueDoorway, 1, kDoors, true, NavArea::Door, 0, 1e-4f},
        NearestCase{"DoorwayFloorOnly", kBlueDoorway, 1, kWalkable, true, NavArea::Walkable, 0.75f, 0.13f},
        NearestCase{"FloorOnlyFarFromTheDoors", {-24, 0, -24}, 1, kDoors, false, 0, 0, 0},
        NearestCase{"NoArea", {-24, 0, -24}, 1, 0, false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationMapTest, ANearestPointOfNothingIsOneErrorLine) {
    // Announced before the queries run, because TearDown checks the same watch.
    errors.Expect("nearest navigation mesh point");
    EXPECT_FALSE(Nav().NearestPoint({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 1).has_value());
    EXPECT_FALSE(Nav().NearestPoint({0, 0, 0}, -1).has_value());
    // One line for the NaN point and one for the negative radius.
    EXPECT_EQ(errors.Count("nearest navigation mesh point"), 2u);
}

class NavigationStoppingTest : public NavigationMapTest, public ::testing::WithParamInterface<float> {};

TEST_P(NavigationStoppingTest, TheRemainingDistanceRunsAlongThePathAndTheAgentHaltsItsStoppingDistanceShort) {
    // From south of the long south-west wall to north of it: the way goes round an end.
    const Vec3 from{-14, 0, -20}, to{-14, 0, -5};
    NavigationAgent& agent = Agent(from);
    agent.stoppingDistance = GetParam();
    ASSERT_TRUE(agent.SetDestination(to));
    // One frame gets the agent moving. It walks at most 4/60, about 0.067, so the straight
    // distance from the start can stand for the length walked.
    eng->Frame(1.0f / 60);
    const float length = Nav().FindPath(from, to).Length();
    // The straight line is 15 long, so a path over 16 shows that the way really goes round the
    // wall.
    EXPECT_GT(length, platform::Distance(from, to) + 1);
    const float walkedInTheFirstFrame = platform::Distance(from, agent.Object().Position());
    EXPECT_NEAR(agent.RemainingDistance(), length - walkedInTheFirstFrame, 0.01f);
    // The first second lets the agent reach full speed; only the next one is measured.
    Run(1.0);
    const float before = agent.RemainingDistance();
    Run(1.0);
    EXPECT_NEAR(before - agent.RemainingDistance(), 4.0f, 0.05f);  // at full speed, 4 units a second

    // Waits for the agent to stop wanting to move rather than for a distance, so the distance at
    // which it halted can be checked on its own.
    ASSERT_TRUE(RunUntil([&] { return agent.DesiredVelocity() == Vec3{}; }, 20));
    EXPECT_NEAR(agent.RemainingDistance(), GetParam(), 0.01f);
    // Compared exactly after 60 more frames: a halted agent must not creep or drift at all.
    const Vec3 halted = agent.Object().Position();
    Run(1.0);
    EXPECT_EQ(agent.Object().Position(), halted);
    EXPECT_EQ(agent.Velocity(), Vec3{});
}

// Times ten because a test name cannot hold a decimal point: 1.5 becomes Stop15.
INSTANTIATE_TEST_SUITE_P(Distances, NavigationStoppingTest, ::testing::Values(0.0f, 1.5f, 3.0f),
                         [](const auto& info) { return "Stop" + std::to_string(static_cast<int>(info.param * 10)); });

}  // namespace
}  // namespace contenttest
