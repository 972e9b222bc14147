// The navigation agent on a small floor: speed, acceleration and braking, planning in the frame,
// warps and moves by others, stopping, and what bad input does.

#include <cmath>
#include <limits>

#include "tests/engine/navigation/NavScene.h"

namespace navtest {
namespace {

using platform::NavigationAgent;
using platform::NavPathStatus;

// Every test starts on a mesh built afresh. A test that adds boxes calls Build() again, since the
// mesh from SetUp() was made without them. The parameterised fixtures below derive from this one,
// so each of their cases gets its own mesh too.
class NavAgentTest : public NavScene {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a mesh.
    void SetUp() override { ASSERT_TRUE(Build()); }

    // HasPath() has to be asked as well: an agent just sent off, with its path still pending, also
    // reports a remaining distance of 0 and stands still, and would otherwise count as arrived. An
    // agent with a stopping distance never satisfies this, as its remaining distance does not fall
    // to 0.
    static bool Arrived(const NavigationAgent& agent) {
        return agent.HasPath() && agent.RemainingDistance() < 1e-3f && agent.Velocity().Length() == 0;
    }
};

TEST_F(NavAgentTest, WalksAtItsSpeedAndHaltsWhereThePathEnds) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    // At 4 units a second it gets from x = -8 to -4, which leaves 12 of the 16 units. The
    // tolerance of 0.01 leaves no room for a noticeable run-up, so this agent must be at full
    // speed practically at once.
    Run(1.0);
    EXPECT_TRUE(Near(agent.Object().Position(), {-4, 0, -5}, 0.01f));
    EXPECT_NEAR(agent.RemainingDistance(), 12, 0.01f);
    EXPECT_TRUE(Near(agent.Velocity(), {4, 0, 0}, 0.01f));
    EXPECT_TRUE(Near(agent.DesiredVelocity(), {4, 0, 0}, 0.01f));

    // That makes 4.5 seconds for a walk of 4, so the last half second checks that it stays put at
    // the end.
    Run(3.5);
    EXPECT_TRUE(Near(agent.Object().Position(), {8, 0, -5}));
    EXPECT_TRUE(Arrived(agent));
    EXPECT_EQ(agent.DesiredVelocity(), Vec3{});
}

TEST_F(NavAgentTest, ItWalksInGameTimeSoASlowedClockSlowsIt) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    eng->Clock().SetTimeScale(0.5f);
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(1.0);  // half a second of game time
    EXPECT_TRUE(Near(agent.Object().Position(), {-6, 0, -5}, 0.01f));
    // The object covers 2 units in a real second, yet the velocity reads 4 and not 2, because it
    // is measured against the slowed clock.
    EXPECT_TRUE(Near(agent.Velocity(), {4, 0, 0}, 0.01f)) << "units per second of game time";
}

TEST_F(NavAgentTest, AStoppingDistanceHaltsItThatFarShortOfTheEnd) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    agent.stoppingDistance = 2;
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    // The 14 units to the halting point take 3.5 seconds; the rest of the time it must stand there
    // without creeping on.
    Run(5);
    EXPECT_TRUE(Near(agent.Object().Position(), {6, 0, -5}, 0.01f));
    EXPECT_NEAR(agent.RemainingDistance(), 2, 0.01f) << "the path still ends at the destination";
    EXPECT_EQ(agent.Velocity(), Vec3{});
    EXPECT_EQ(agent.DesiredVelocity(), Vec3{});
}

TEST_F(NavAgentTest, LongFramesStillHaltItAtItsStoppingDistance) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    agent.stoppingDistance = 2;
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    // Eleven whole steps make 13.2 of the 14 units, so the twelfth may only be 0.8 long. The eight
    // frames after it would show an agent that overshot or walked on.
    for (int i = 0; i < 20; ++i) eng->Frame(0.3f);  // 1.2 units a frame: the last one is cut short
    EXPECT_TRUE(Near(agent.Object().Position(), {6, 0, -5}, 0.01f));
    EXPECT_NEAR(agent.RemainingDistance(), 2, 0.01f);
}

// Both bounds are exclusive and apply to the actual and the desired speed alike.
struct BrakingCase {
    const char* name;
    bool autoBraking;
    float lowSpeed, highSpeed;  ///< the speed half a unit before the end lies between these
};

class NavBrakingTest : public NavAgentTest, public ::testing::WithParamInterface<BrakingCase> {};

TEST_P(NavBrakingTest, SpeedsUpAtItsAccelerationAndBrakesOnlyWhenAsked) {
    NavigationAgent& agent = Agent({-8, 0, -5}, 4, 8);
    agent.autoBraking = GetParam().autoBraking;
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.1);
    EXPECT_NEAR(agent.Velocity().Length(), 0.8f, 0.01f);  // 8 units/s² for 0.1 s
    // This stops at the first frame at or below half a unit, so the agent may be up to a frame's
    // walk further on, about 0.07 units at full speed. Braking from 0.43 units gives sqrt(2 * 8 *
    // 0.43) = 2.62, which is why the lower bound is 2.5 and not closer to 2.83.
    ASSERT_TRUE(RunUntil([&] { return agent.RemainingDistance() <= 0.5f; }));
    EXPECT_GT(agent.Velocity().Length(), GetParam().lowSpeed);
    EXPECT_LT(agent.Velocity().Length(), GetParam().highSpeed);
    // What it wants is what it does: the animation that follows the wish brakes with it.
    EXPECT_GT(agent.DesiredVelocity().Length(), GetParam().lowSpeed);
    EXPECT_LT(agent.DesiredVelocity().Length(), GetParam().highSpeed);
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }));
    EXPECT_TRUE(Near(agent.Object().Position(), {8, 0, -5}));
}

// The last argument turns each case's name into the test's suffix; GoogleTest wants these unique
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, NavBrakingTest,
                         ::testing::Values(BrakingCase{"Braking", true, 2.5f, 3.1f},  // sqrt(2 * 8 * 0.5) = 2.83
                                           BrakingCase{"FullSpeedToTheEnd", false, 3.99f, 4.01f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavAgentTest, ANewDestinationIsPendingUntilTheFrameButAMovedEndIsNot) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    EXPECT_TRUE(agent.PathPending());
    EXPECT_FALSE(agent.HasPath());
    // A remaining distance of 0 therefore does not mean arrival while a path is pending.
    EXPECT_EQ(agent.RemainingDistance(), 0);
    Run(1.0 / 60);
    EXPECT_FALSE(agent.PathPending());
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Complete);
    // The frame that plans the path also walks its first step, 4 / 60 = 0.067 units.
    const float walked = 4.0f / 60;
    EXPECT_NEAR(agent.RemainingDistance(), 16 - walked, 1e-3f);

    // A chase moves the end a little every frame: the path follows at once.
    ASSERT_TRUE(agent.SetDestination({7, 0, -5}));
    EXPECT_FALSE(agent.PathPending());
    // The end came one unit nearer and no frame has run: 16 - 1 less the step already walked.
    EXPECT_NEAR(agent.RemainingDistance(), 15 - walked, 1e-3f);

    // Across the wall is a new path, planned in the frame; until then the old one counts.
    ASSERT_TRUE(agent.SetDestination({-8, 0, 5}));
    EXPECT_TRUE(agent.PathPending());
    EXPECT_NEAR(agent.RemainingDistance(), 15 - walked, 1e-3f);
    Run(1.0 / 60);
    EXPECT_FALSE(agent.PathPending());
    // The wall ends at x = 6, so each leg spans 14 units along x and 5 along z, at least 29.7
    // together. The mesh keeps clear of the wall, which makes the true path longer than this
    // bound.
    EXPECT_GT(agent.RemainingDistance(), 2 * std::sqrt(14.0f * 14.0f + 5.0f * 5.0f));  // round the wall's end
}

// A quarry that runs round a crate drags the end of its chaser's path along with it, round the
// crate too; within half a second the chaser plans afresh and takes the short way.
TEST_F(NavAgentTest, AnEndMovedInPlaceIsPlannedAfreshWithinHalfASecond) {
    // The crate covers x from -1 to 1 and z from -6 to -4, right on the line between the agent and
    // the far side. It is in the mesh only after the second Build().
    Box("Crate", {0, 1.5f, -5}, {2, 3, 2});
    ASSERT_TRUE(Build());
    NavigationAgent& agent = Agent({-6, 0, -5});
    agent.SetStopped(true);  // it plans, but stands where it is
    Vec3 target{-3, 0, -5};
    ASSERT_TRUE(agent.SetDestination(target));
    Run(1.0 / 60);
    // South of the crate, east, then north-east of it, 0.9 units a frame: 0.3 s in all.
    for (Vec3 corner : {Vec3{-3, 0, -8.5f}, Vec3{3, 0, -8.5f}, Vec3{3, 0, -2.5f}}) {
        // The legs of 3.5, 6 and 6 units take 4, 7 and 7 frames, 18 in all, so the drag is over
        // before the half second that brings a new plan.
        while (platform::Distance(target, corner) > 1e-4f) {
            const Vec3 way = corner - target;
            // The last step lands exactly on the corner; that ends the loop and keeps each move at
            // 0.9 units or less.
            target = way.Length() <= 0.9f ? corner : target + way.Normalized() * 0.9f;
            ASSERT_TRUE(agent.SetDestination(target));
            ASSERT_FALSE(agent.PathPending()) << "a move of a unit or less is made in place";
            Run(1.0 / 60);
        }
    }
    // FindPath() plans from nothing, so its length is the measure of the short way. It still holds
    // after the wait below because the agent is stopped and the target no longer moves.
    const float shortWay = Nav().FindPath(agent.Object().Position(), target).Length();
    // This guards the test itself: had the path not been dragged into a detour, the final check
    // would pass without any new planning.
    ASSERT_GT(agent.RemainingDistance(), shortWay + 2) << "the end was dragged round the south of the crate";
    Run(0.5);
    EXPECT_NEAR(agent.RemainingDistance(), shortWay, 0.01f);
}

/// Sends its agent off from a routine, and notes in the hooks round the navigation step whether
/// the agent is waiting for its path and whether it walked.
class Sender : public platform::Component {
public:
    // The test must set this before the first frame, as every hook reads it through Note().
    NavigationAgent* agent = nullptr;
    std::vector<std::string> notes;

protected:
    void OnStart() override { StartRoutine(Send()); }
    // Waiting one frame puts the call to SetDestination() in the routine stage of the second
    // frame, after that frame's OnFrame(). The note taken straight afterwards must still see the
    // path pending.
    platform::Routine Send() {
        co_await platform::NextFrame();
        agent->SetDestination({8, 0, -5});
        Note("routine");
    }
    void OnFrame() override { Note("frame"); }
    void OnLateFrame() override { Note("late"); }
    // Appends the stage, then " pending" and " walking" where they hold, so one list records both
    // the order of the stages and the agent's state at each.
    void Note(const char* stage) {
        notes.push_back(std::string(stage) + (agent->PathPending() ? " pending" : "") +
                        (agent->Velocity().Length() > 0 ? " walking" : ""));
    }
};

TEST_F(NavAgentTest, AgentsPlanAndWalkAfterTheRoutinesAndBeforeTheLateHooks) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    auto& sender = agent.Object().AddComponent<Sender>();
    sender.agent = &agent;
    Run(3.0 / 60);
    // In the second frame the path is pending at the routine and already walked at the late hook,
    // so planning and the first step both lie between them. The third frame's first note says
    // walking because the velocity lasts from the step before.
    EXPECT_EQ(sender.notes, (std::vector<std::string>{"frame", "late",                       // the routine waits
                                                      "frame", "routine pending", "late walking",  // sent and off
                                                      "frame walking", "late walking"}));
}

TEST_F(NavAgentTest, SomethingElseMovingTheObjectIsWhereItWalksOnFrom) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.5);
    agent.Object().SetPosition({-8, 0, 5});  // across the wall, as a transform synchroniser might
    Run(1.0 / 60);
    // One frame's walk is at most 0.067 units, so z stays near 5 only if the agent accepted its
    // new place instead of returning to its old path at z = -5.
    EXPECT_GT(agent.Object().Position().z, 4.9f);
    bool crossedInTheGap = true;
    ASSERT_TRUE(RunUntil([&] {
        const Vec3 p = agent.Object().Position();
        // The wall ends at x = 6 and the mesh keeps 0.5 clear of it, so a crossing of z = 0
        // further west than 6.5 would go through the wall.
        if (std::abs(p.z) < 0.5f && p.x < 6.5f) crossedInTheGap = false;
        return Arrived(agent);
    }));
    EXPECT_TRUE(crossedInTheGap);
    EXPECT_TRUE(Near(agent.Object().Position(), {8, 0, -5}));
}

TEST_F(NavAgentTest, ANewMeshUnderAWalkingAgentTakesItOnToItsDestination) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -8}));
    Run(0.5);
    // The crates stand at x = -6, -2, 2 and 6 across the wall, out of the agent's way. The mesh is
    // replaced under a path in use, while the route itself stays open.
    for (int i = 0; i < 4; ++i) Box("Crate", {-6.0f + 4 * i, 1.5f, 6}, {2, 3, 2});  // the polygons are new
    ASSERT_TRUE(Build());
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }));
    EXPECT_TRUE(Near(agent.Object().Position(), {8, 0, -8}));
}

TEST_F(NavAgentTest, AWarpPlacesItOnTheMeshAtOnceAndForgetsThePath) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.5);
    // The point is 0.05 above the floor; the agent is expected on the mesh at y = 0, before any
    // frame has run.
    ASSERT_TRUE(agent.Warp({5, 0.05f, 5}));
    EXPECT_TRUE(Near(agent.Object().Position(), {5, 0, 5}));
    EXPECT_TRUE(Near(agent.Destination(), {5, 0, 5})) << "without a destination, where it stands";
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.RemainingDistance(), 0);
    // Half a second of frames shows that the old walk to (8, 0, -5) is not taken up again.
    Run(0.5);
    EXPECT_TRUE(Near(agent.Object().Position(), {5, 0, 5}));
}

// The engine is passed along because one interruption has to run a frame of its own.
struct InterruptionCase {
    const char* name;
    void (*interrupt)(NavigationAgent&, engine::Engine&);
};

class NavInterruptionTest : public NavAgentTest, public ::testing::WithParamInterface<InterruptionCase> {};

// A bot sent off again after a warp, a reset of its path or a while disabled speeds up from a
// standstill: it does not take up the speed it had before.
TEST_P(NavInterruptionTest, AWalkSentOffAgainStartsFromAStandstill) {
    NavigationAgent& agent = Agent({-8, 0, -5}, 4, 8);
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(1);
    ASSERT_NEAR(agent.Velocity().Length(), 4, 0.01f) << "at full speed";
    GetParam().interrupt(agent, *eng);
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(1.0 / 60);
    // From a standstill that is 0.13 units a second; an agent that had kept its speed would show
    // 4.
    EXPECT_NEAR(agent.Velocity().Length(), 8.0f / 60, 0.01f) << "one frame's acceleration";
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavInterruptionTest,
    ::testing::Values(InterruptionCase{"Warped", [](NavigationAgent& a, engine::Engine&) { ASSERT_TRUE(a.Warp({-8, 0, -5})); }},
                      InterruptionCase{"PathReset", [](NavigationAgent& a, engine::Engine&) { a.ResetPath(); }},
                      InterruptionCase{"DisabledAWhile",
                                       [](NavigationAgent& a, engine::Engine& e) {
                                           a.SetEnabled(false);
                                           // The frame between the two calls makes the agent miss
                                           // a navigation step while it is disabled.
                                           e.Frame(1.0f / 60);
                                           a.SetEnabled(true);
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavAgentTest, ItTurnsToWhereItWalksAtItsAngularSpeed) {
    NavigationAgent& agent = Agent({-8, 0, -5});  // faces +z; the way is +x
    // The angles expected below are worked out from this default, so a change to it should fail
    // here first.
    ASSERT_EQ(agent.angularSpeed, 120);
    // Degrees clockwise from +z seen from above, so facing +x reads 90.
    auto heading = [&] {
        const Vec3 f = agent.Object().Forward();
        return std::atan2(f.x, f.z) * 180 / 3.14159265f;
    };
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.25);
    EXPECT_NEAR(heading(), 30, 1) << "120 degrees a second for a quarter of one";
    // In all 0.75 seconds at 120 degrees a second, just enough for the quarter turn.
    Run(0.5);
    EXPECT_NEAR(heading(), 90, 0.1f) << "then it faces the way";
}

TEST_F(NavAgentTest, StoppedItKeepsItsPathAndStands) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.5);
    agent.SetStopped(true);
    const Vec3 at = agent.Object().Position();
    Run(1.0);
    // Compared exactly: the agent halts in the very next frame, without a braking distance.
    EXPECT_EQ(agent.Object().Position(), at);
    EXPECT_EQ(agent.Velocity(), Vec3{});
    EXPECT_EQ(agent.DesiredVelocity(), Vec3{});
    EXPECT_TRUE(agent.HasPath());
    // No new SetDestination() is needed, as the path was kept.
    agent.SetStopped(false);
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }));
    EXPECT_TRUE(Near(agent.Object().Position(), {8, 0, -5}));
}

struct UpdateCase {
    const char* name;
    bool updatePosition, updateRotation;
};

class NavUpdateTest : public NavAgentTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(NavUpdateTest, MovesAndTurnsTheObjectOnlyWhenAsked) {
    NavigationAgent& agent = Agent({-8, 0, -5});
    agent.updatePosition = GetParam().updatePosition;
    agent.updateRotation = GetParam().updateRotation;
    // The quarter turn is done in 0.125 seconds, long before the heading is checked.
    agent.angularSpeed = 720;
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(1.0);
    // The agent's own position advances in both cases. With updatePosition off only the object
    // stays behind, at x = -8.
    EXPECT_TRUE(Near(agent.NextPosition(), {-4, 0, -5}, 0.01f));
    EXPECT_TRUE(Near(agent.Object().Position(), GetParam().updatePosition ? Vec3{-4, 0, -5} : Vec3{-8, 0, -5}, 0.01f));
    EXPECT_TRUE(Near(agent.Object().Forward(), GetParam().updateRotation ? Vec3{1, 0, 0} : Vec3{0, 0, 1}, 0.01f));
}

INSTANTIATE_TEST_SUITE_P(Cases, NavUpdateTest,
                         ::testing::Values(UpdateCase{"PositionOnly", true, false}, UpdateCase{"RotationOnly", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each act() hands back the result of the refused call, which must be false; the error is a piece
// of the line it writes to the log.
struct BadInputCase {
    const char* name;
    bool (*act)(NavigationAgent&);
    const char* error;
};

class NavBadInputTest : public NavAgentTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(NavBadInputTest, WritesOneErrorLineAndTheAgentWalksOn) {
    errors.Expect(GetParam().error);
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.5);
    const Vec3 at = agent.Object().Position();
    EXPECT_FALSE(GetParam().act(agent));
    EXPECT_EQ(errors.Count(GetParam().error), 1u);
    EXPECT_EQ(agent.Object().Position(), at);
    // The refused call must leave the earlier destination and path in force, so no new one is set
    // here.
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }));
    EXPECT_TRUE(Near(agent.Object().Position(), {8, 0, -5}));
}

// At namespace scope, so that the lambdas below can use it without a capture.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Being over the floor is not enough: (0, 2.5, -5) is refused for its height, while (30, 0, 0) and
// (0, 0, 14) lie beyond the floor's edges at 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavBadInputTest,
    ::testing::Values(
        BadInputCase{"DestinationOffTheMesh", [](NavigationAgent& a) { return a.SetDestination({30, 0, 0}); },
                     "to (30, 0, 0): it is off the navigation mesh"},
        BadInputCase{"DestinationAboveTheMesh", [](NavigationAgent& a) { return a.SetDestination({0, 2.5f, -5}); },
                     "it is off the navigation mesh"},
        BadInputCase{"DestinationNotANumber", [](NavigationAgent& a) { return a.SetDestination({kNaN, 0, 0}); },
                     "that is not a point"},
        BadInputCase{"WarpOffTheMesh", [](NavigationAgent& a) { return a.Warp({0, 0, 14}); },
                     "cannot warp the navigation agent of Walker to (0, 0, 14): it is off the navigation mesh"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavAgentTest, ADisabledAgentTakesNoDestinationAndDoesNotWalk) {
    errors.Expect("the agent is disabled");
    NavigationAgent& agent = Agent({-8, 0, -5});
    agent.SetEnabled(false);
    EXPECT_FALSE(agent.SetDestination({8, 0, -5}));
    EXPECT_EQ(errors.Count("the agent is disabled"), 1u);
    Run(0.5);
    EXPECT_EQ(agent.Object().Position(), (Vec3{-8, 0, -5}));
}

TEST_F(NavAgentTest, AnAgentOffTheMeshSaysSoOnceAndWalksOnceItIsBack) {
    const char* offMesh = "the navigation agent of Walker is off the navigation mesh at (30, 0, 0)";
    errors.Expect(offMesh);
    NavigationAgent& agent = Agent({30, 0, 0});
    // Accepted although the agent itself is off the mesh: only the destination has to be on it.
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(1.0);
    EXPECT_EQ(errors.Count(offMesh), 1u);
    EXPECT_FALSE(agent.IsOnMesh());
    EXPECT_EQ(agent.Object().Position(), (Vec3{30, 0, 0}));

    agent.Object().SetPosition({-8, 0, -5});
    // The destination given while it was off the mesh still stands, so putting the object back is
    // enough to set it walking.
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }));
    EXPECT_TRUE(Near(agent.Object().Position(), {8, 0, -5}));
    // The shorter text also catches an off-mesh line worded with another place, so the return must
    // not have logged one either.
    EXPECT_EQ(errors.Count("off the navigation mesh"), 1u);
}

TEST_F(NavAgentTest, AnAgentWiderThanTheMeshAllowsSaysSoOnceAndStillWalks) {
    const char* wide = "the navigation agent of Walker is 0.800000 units in radius, but the navigation mesh keeps only "
                       "0.500000 clear of walls";
    errors.Expect(wide);
    NavigationAgent& agent = Agent({-8, 0, -5});
    agent.radius = 0.8f;
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.5);
    EXPECT_EQ(errors.Count(wide), 1u);
    for (float x : {-6.0f, -5.0f}) {  // put elsewhere, it takes its place on the mesh again
        agent.Object().SetPosition({x, 0, -5});
        Run(0.1);
    }
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }));
    EXPECT_EQ(errors.Count(wide), 1u);
}

TEST_F(NavAgentTest, TheMeshGoesWithItsMap) {
    errors.Expect("(there is no mesh)");
    NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({8, 0, -5}));
    Run(0.5);
    // The agent is not part of the map and outlives it, so it goes on running frames with no mesh
    // under it.
    eng->Scenes().Destroy(*root);
    Run(0.5);
    EXPECT_FALSE(Nav().HasMesh());
    // This point lay on the floor before the map went; an empty answer shows that lookups no
    // longer reach the old mesh.
    EXPECT_FALSE(Nav().NearestPoint({0, 0, -5}, 1).has_value());
    EXPECT_EQ(errors.Count("(there is no mesh)"), 1u);
    EXPECT_FALSE(agent.IsOnMesh());
}

}  // namespace
}  // namespace navtest
