/*
 * Drives a character controller through small built scenes and compares where it ends, how fast it
 * goes and which way it faces with figures worked out by hand. A test places obstacles and a
 * character, sets input axes and keys, plays some seconds of frames and then reads the character
 * back. Input stays as set from one stretch of play to the next until the test changes it. Tests
 * with a table build a fresh world for each row, so no obstacle, input or recorded error carries
 * over; the others play in the fixture's own world and often change something between two
 * stretches of play. Where a fault could come and go within a run, a callback samples the
 * character during play instead of only at the end.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/PhysicsSystem.h"
#include "tests/engine/locomotion/WalkScene.h"

namespace {

using locotest::kRadius;
using locotest::kSkin;
using locotest::StubLookPad;
using locotest::WalkScene;
using locotest::WalkWorld;
using locotest::YawOf;
using platform::KeyCode;
using platform::Quat;
using platform::Vec3;

// The tolerance holds for each axis on its own, not for the distance between the two points, and
// all three axes are reported when several are off.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

struct WalkCase {
    const char* name;
    // Degrees about the vertical: 0 faces +z and 90 faces +x.
    float characterYaw;
    // With a main camera the axes are read in its view and the character turns to where it walks;
    // without one they are read from the character's own heading, which walking leaves alone.
    bool camera;
    float h, v;
    bool run;
    // Serves three checks: the velocity itself, the direction moved, and the distance, since the
    // run lasts one second.
    Vec3 velocity;      ///< walk 3, run 7
    float facingAfter;  ///< the character's heading after a second
};

TEST_F(WalkScene, WalksWhereTheMoveAxesPointSeenFromTheViewAtWalkOrRunSpeed) {
    // The axes (-1, -1) have length 1.41, yet the speed must stay 3, so each component is 3 / 1.41
    // = 2.12.
    const float d = 3 / std::sqrt(2.0f);
    const WalkCase cases[] = {
        {"camera, ahead", 0, true, 0, 1, false, {0, 0, 3}, 0},
        {"camera, right: turns to where it walks", 0, true, 1, 0, false, {3, 0, 0}, 90},
        {"camera, running", 0, true, 0, 1, true, {0, 0, 7}, 0},
        {"camera behind a character facing +x", 90, true, 0, 1, false, {3, 0, 0}, 90},
        {"camera, half left and back: no faster", 0, true, -1, -1, false, {-d, 0, -d}, -135},
        {"no camera, ahead is where it faces", 90, false, 0, 1, false, {3, 0, 0}, 90},
        {"no camera, right steps aside without turning", 0, false, 1, 0, false, {3, 0, 0}, 0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkWorld world;  // a fresh one per case
        if (c.camera) world.MainCamera();
        auto& walker = world.Character({0, 0, 0}, c.characterYaw);
        world.Input().SetAxis("Horizontal", c.h);
        world.Input().SetAxis("Vertical", c.v);
        if (c.run) world.Input().Hold(KeyCode::LeftShift);
        world.Play(1);

        ExpectNear(walker.Velocity(), c.velocity, 1e-3f, "velocity");
        // The start is the origin, so the position is also the way travelled.
        const Vec3 moved = walker.Object().Position();
        ExpectNear(moved.Normalized(), c.velocity.Normalized(), 0.01f, "direction");
        // The 5 percent leaves room for the first and last steps: 0.15 units at walking speed,
        // which is two and a half steps of 0.02 s.
        EXPECT_NEAR(moved.Length(), c.velocity.Length(), c.velocity.Length() * 0.05f) << "about a second's walk";
        EXPECT_NEAR(moved.y, 0, 2 * kSkin) << "on the floor";
        EXPECT_NEAR(YawOf(walker.Object().Forward()), c.facingAfter, 0.5f);
        EXPECT_TRUE(walker.IsGrounded());
        // Inside the loop, so that an unexpected error is reported under the name of the row that
        // caused it.
        world.errors.Check();
    }
}

struct LookCase {
    const char* name;
    bool camera, touch;
    float mouseX, mouseY;
    platform::ScreenDelta pad;
    float yawTurn;    ///< degrees after 30 frames at 60 per second
    float pitchAfter; ///< the camera's, degrees down; starts at 15
};

// Pitch counts downwards from 15, so raising the view subtracts. Mouse y of 0.25 gives 0.25 × 120
// × 0.5 = 15 and ends at 0; 1 would give -45 and is held at -30. A pad y of -5 adds 5 / 60 × 8 ×
// 30 = 20 and ends at 35; -30 would reach 135 and is held at 60.
TEST_F(WalkScene, LookAxesOrTheTouchPadTurnTheView) {
    // 30 frames of 1/60 s: an axis at a turns a × 120 × 0.5 degrees; the pad's x turns
    // x / 60 × 8 per frame.
    const LookCase cases[] = {
        {"mouse x turns the camera", true, false, 0.5f, 0, {}, 30, 15},
        {"mouse y raises it", true, false, 0, 0.25f, {}, 0, 0},
        {"looking up stops at the limit", true, false, 0, 1, {}, 0, -30},
        {"the pad is ignored without touch look", true, false, 0, 0, {30, 0}, 0, 15},
        {"touch look: the pad, not the axes", true, true, 1, 1, {30, 0}, 120, 15},
        {"touch look: dragging down lowers it", true, true, 0, 0, {0, -5}, 0, 35},
        {"looking down stops at the limit", true, true, 0, 0, {0, -30}, 0, 60},
        {"no camera: the character turns", false, false, 0.5f, 0, {}, 30, 15},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkWorld world;
        // Null in the row without a camera, which also selects the branch that reads the
        // character's heading below.
        platform::SceneObject* camera = c.camera ? &world.MainCamera() : nullptr;
        auto& pad = world.Object("Look pad", {});
        pad.SetTag("TouchPad");
        pad.AddComponent<StubLookPad>().delta = c.pad;
        // Only the first object tagged for it is the look pad.
        auto& later = world.Object("Another look pad", {});
        later.SetTag("TouchPad");
        // Were this pad read instead, its x would turn the view by -40 / 60 × 8 × 30 = -160
        // degrees and the touch rows would fail.
        later.AddComponent<StubLookPad>().delta = {-40, 20};
        auto& walker = world.Character({0, 0, 0});
        walker.SetTouchLook(c.touch);
        world.Input().SetAxis("Mouse X", c.mouseX);
        world.Input().SetAxis("Mouse Y", c.mouseY);
        world.Play(0.5f);

        if (camera) {
            const Vec3 ahead = camera->Forward();
            EXPECT_NEAR(YawOf(ahead), c.yawTurn, 0.05f);
            // The forward vector has length 1, so its y is the sine of the angle upwards; the sign
            // is turned to count degrees down.
            EXPECT_NEAR(-std::asin(ahead.y) * 180 / 3.14159265f, c.pitchAfter, 0.05f);
            const Vec3 lookedAt = walker.Object().Position() + Vec3{0, 1.6f, 0};
            EXPECT_NEAR(Distance(camera->Position(), lookedAt), 4, 1e-3f) << "the camera orbits the character";
            EXPECT_NEAR(YawOf(walker.Object().Forward()), 0, 1e-3f) << "looking around does not turn the character";
        } else {
            // Only the heading counts here; the row's pitch is not read.
            EXPECT_NEAR(YawOf(walker.Object().Forward()), c.yawTurn, 0.05f);
        }
        world.errors.Check();
    }
}

TEST_F(WalkScene, TouchLookWithoutALookPadSaysSo) {
    errors.Expect("looks by touch");
    auto& walker = Character({0, 0, 0});
    walker.SetTouchLook(true);
    Play(0.1f);
    // Several frames have been played, so a count of one also shows that the message is not
    // repeated each frame.
    EXPECT_EQ(errors.Count("looks by touch"), 1u);
    // Touch look switched on in the middle of a match (the settings page): said at once too.
    auto& later = Character({5, 0, 0});
    // Lets the second character start with touch look off, so that the switch below comes in
    // mid-play.
    Play(0.1f);
    later.SetTouchLook(true);
    // No frame is played after the switch, so the second message has to come from SetTouchLook
    // itself.
    EXPECT_EQ(errors.Count("looks by touch"), 2u);
}

TEST_F(WalkScene, WithACameraItTurnsToWhereItWalksAtItsTurnSpeed) {
    MainCamera();
    auto& walker = Character({0, 0, 0});
    Input().SetAxis("Horizontal", 1);  // a quarter turn to the right
    Play(0.05f);
    const float heading = YawOf(walker.Object().Forward());
    // The lower bound shows that it has begun to turn, the upper one that it does not snap round
    // to 90.
    EXPECT_GT(heading, 10);
    EXPECT_LT(heading, 45) << "720 degrees a second: no more than 36 degrees in 0.05 s";
    // The quarter turn needs 90 / 720 = 0.125 s, so it is long finished by now.
    Play(0.25f);
    EXPECT_NEAR(YawOf(walker.Object().Forward()), 90, 0.5f);
    // Speeds of zero hold the character where it stands, facing where it faced.
    walker.SetSpeed(0, 0);
    // The opposite direction: a character that still turned would leave 90 for -90.
    Input().SetAxis("Horizontal", -1);
    Play(0.25f);
    EXPECT_NEAR(YawOf(walker.Object().Forward()), 90, 0.5f) << "stopped, it does not turn to the move axes";
}

TEST_F(WalkScene, FallingItSpeedsUpUnderGravityToItsTopFallSpeed) {
    // High enough to stay in the air for all seven seconds. At about 9.8 units a second squared it
    // reaches 50 after some 5.1 s and 128 units, then falls about 95 more, which leaves it well
    // above the floor.
    auto& walker = Character({0, 300, 0});
    Play(1);
    // After exactly one second the speed gained equals the acceleration in number; the tolerance
    // is about one and a half steps' worth of gravity.
    EXPECT_NEAR(walker.Velocity().y, eng->PhysicsImpl().Gravity().y, 0.3f) << "after a second of free fall";
    EXPECT_FALSE(walker.IsGrounded());
    Play(6);
    EXPECT_NEAR(walker.Velocity().y, -50, 1e-2f) << "held at 50 units a second";
    EXPECT_FALSE(walker.IsGrounded());
}

TEST_F(WalkScene, SpeedsOfZeroStopItAtOnceAndBadSpeedsAreRefused) {
    auto& walker = Character({0, 0, 0});
    Input().SetAxis("Vertical", 1);
    Play(0.5f);
    walker.SetSpeed(0, 0);
    // Holding the run key brings the run speed into play as well, so both zeros are tried.
    Input().Hold(KeyCode::LeftShift);
    Play(0.02f);  // the frame that takes the new speeds
    const Vec3 stopped = walker.Object().Position();
    Play(1.0f);
    ExpectNear(walker.Object().Position(), stopped, 1e-5f, "stands still, walking or running");
    ExpectNear(walker.Velocity(), {}, 1e-5f, "velocity");

    errors.Expect("locomotion speeds");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each pair has one good value, 2, so taking over just the valid half would show up as a speed
    // other than 0.
    const float bad[][2] = {{-1, 2}, {2, -1}, {nan, 2}, {2, std::numeric_limits<float>::infinity()}};
    for (const auto& speeds : bad) {
        walker.SetSpeed(speeds[0], speeds[1]);
        // A refused call leaves both speeds as they were, here the zeros set above.
        EXPECT_EQ(walker.WalkSpeed(), 0);
        EXPECT_EQ(walker.RunSpeed(), 0);
    }
    // One message for each refused call, four in all.
    EXPECT_EQ(errors.Count("locomotion speeds"), std::size(bad));
}

struct WallCase {
    int fps;
    float thickness;
    float speed;  ///< run speed, units per second
};

TEST_F(WalkScene, AWallStopsItAtAnyFrameRateAndSpeed) {
    // The wall's near face is at x = 5; the character runs at it along +x from the origin.
    const WallCase cases[] = {
        {60, 1, 7}, {10, 1, 7}, {60, 0.05f, 7}, {10, 0.05f, 7},
        {60, 0.05f, 100}, {10, 0.05f, 100},  // 2 units a step: more than the capsule is wide
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE("fps " + std::to_string(c.fps) + ", thickness " + std::to_string(c.thickness) + ", speed " +
                     std::to_string(c.speed));
        WalkWorld world;
        // The centre lies half a thickness behind the face, which keeps the near face at x = 5 for
        // each thickness: 5.025 for the 0.05 wall.
        world.Box("Wall", {5 + c.thickness / 2, 1.5f, 0}, {c.thickness, 3, 10});
        auto& walker = world.Character({0, 0, 0}, 90);
        walker.SetSpeed(c.speed, c.speed);
        world.Input().SetAxis("Vertical", 1);
        float farthest = -1;
        // Keeps the furthest point of the whole run, because a character that went into the wall
        // and was pushed back would still end in the right place. Unhindered, the fastest would
        // cover 200 units.
        world.Play(2, c.fps, [&] { farthest = std::max(farthest, walker.Object().Position().x); });
        EXPECT_LE(farthest + kRadius, 5 + 1e-3f) << "never into the wall";
        // At rest it keeps a gap of kSkin between its side and the face.
        EXPECT_NEAR(walker.Object().Position().x + kRadius, 5 - kSkin, 0.01f) << "comes to rest against it";
        EXPECT_NEAR(walker.Object().Position().z, 0, 1e-3f);
        world.errors.Check();
    }
}

TEST_F(WalkScene, AWallThatAppearsInItsWayIsMetAtTheNextStep) {
    auto& walker = Character({0, 0, 0}, 90);
    walker.SetSpeed(100, 100);
    Input().SetAxis("Vertical", 1);
    Play(0.05f);
    // The face is put 1.5 units beyond its leading side, while a step at this speed covers 100 ×
    // 0.02 = 2. The next step would therefore carry it past a wall only 0.05 thick unless the wall
    // is found at once.
    const float face = walker.Object().Position().x + kRadius + 1.5f;  // less than a step ahead
    Box("Wall", {face + 0.025f, 1.5f, 0}, {0.05f, 3, 10});
    // A failed ASSERT leaves only the callback, so play goes on and later frames are still tested.
    Play(0.5f, 60, [&] { ASSERT_LE(walker.Object().Position().x + kRadius, face + 1e-3f); });
}

TEST_F(WalkScene, ItIsPushedOutOfAWallItWasPutInto) {
    Box("Wall", {2.5f, 1.5f, 0}, {1, 3, 10});  // near face at x = 2
    auto& walker = Character({1.7f, 0, 0});     // its capsule reaches 0.2 into the wall
    // No axis is set, so the push has to come without any walking.
    Play(0.1f);
    EXPECT_LE(walker.Object().Position().x + kRadius, 2 + 1e-3f);
    EXPECT_NEAR(walker.Object().Position().z, 0, 1e-3f) << "straight out";
}

TEST_F(WalkScene, WalkingSlantwiseIntoAWallSlidesAlongIt) {
    // Reaches 20 units each way along z, far more than the walk of about 4.2, so the character
    // cannot slide off its end.
    Box("Wall", {2.5f, 1.5f, 0}, {1, 3, 40});  // near face at x = 2
    auto& walker = Character({0, 0, 0});
    Input().SetAxis("Horizontal", 1);
    Input().SetAxis("Vertical", 1);
    Play(2);
    const Vec3 at = walker.Object().Position();
    EXPECT_NEAR(at.x + kRadius, 2 - kSkin, 0.01f);
    // Walking at 3 on the diagonal gives 2.12 along each axis. The wall takes away the x part, and
    // z still gains 2 × 2.12 = 4.24 in two seconds.
    EXPECT_GT(at.z, 2 * 3 / std::sqrt(2.0f) - 0.1f) << "the part along the wall goes on at full pace";
}

struct GroundCase {
    const char* name;
    // Adds obstacles to a world that already has a floor at height 0.
    std::function<void(WalkWorld&)> build;
    Vec3 start;
    // Zero also leaves the move axis at zero, so that gravity alone moves the character.
    float walkSpeed;  ///< along +x
    float seconds;
    // The path holds the position after each frame at 60 per second, so path[30] is about half a
    // second in.
    std::function<void(Vec3 end, const std::vector<Vec3>& path)> expect;
};

/// A slope rising towards +x at `degrees`, its surface through the origin.
void Slope(WalkWorld& w, float degrees) {
    // Turning about +z by a positive angle lifts the +x end.
    const Quat tilt = Quat::AngleAxis(degrees, Vec3::Forward());
    // Before the tilt the box's top face lies at height 0 and begins at x = 0, so after it the
    // slope's lower edge stays at the origin.
    w.Box("Slope", tilt * Vec3{10, -0.5f, 0}, {20, 1, 10}, tilt);
}

/// How high the feet stand above a slope's surface under the capsule's axis: the bottom sphere
/// touches the surface off the axis.
float FeetAboveSlope(float degrees) { return kRadius / std::cos(degrees * 3.14159265f / 180) - kRadius; }

TEST_F(WalkScene, StandsOnFloorsAndSlopesFallsOffEdgesStepsUpLedges) {
    const float tan30 = std::tan(30 * 3.14159265f / 180), tan60 = std::tan(60 * 3.14159265f / 180);
    const GroundCase cases[] = {
        {"dropped, it falls and lands on the floor", [](WalkWorld&) {}, {0, 2, 0}, 0, 2,
         [](Vec3 end, const std::vector<Vec3>& path) {
             // Allows 0 to twice the skin above the floor, so sinking into it fails.
             EXPECT_NEAR(end.y, kSkin, kSkin);
             EXPECT_LT(path[30].y, 1.0f) << "under gravity: 1.2 units down after half a second";
             EXPECT_GT(path[30].y, 0.6f);
         }},
        {"walking off a platform, it falls to the floor below",
         [](WalkWorld& s) { s.Box("Platform", {0, 0.5f, 0}, {4, 1, 4}); }, {0, 1, 0}, 3, 2,
         [](Vec3 end, const std::vector<Vec3>&) {
             // The platform ends at x = 2, and 3 units a second for 2 s makes 6: the fall must not
             // cost it its forward pace.
             EXPECT_GT(end.x, 5);
             EXPECT_NEAR(end.y, kSkin, kSkin);
         }},
        {"it stands on a 30 degree slope without sliding", [](WalkWorld& s) { Slope(s, 30); },
         {3, 3 * tan30 + 0.2f, 0}, 0, 2,
         [&](Vec3 end, const std::vector<Vec3>& path) {
             // It is dropped from slightly above the slope, so the half second lets it land; from
             // then on it may not creep downhill.
             EXPECT_NEAR(end.x, path[30].x, 1e-3f);
             EXPECT_NEAR(end.x, 3, 0.1f);
             // At 30 degrees the feet stand 0.5 / cos 30 - 0.5 = 0.077 above the surface under the
             // axis.
             EXPECT_NEAR(end.y, end.x * tan30 + FeetAboveSlope(30), 2 * kSkin);
         }},
        {"it walks up a 30 degree slope", [](WalkWorld& s) { Slope(s, 30); }, {-2, 0, 0}, 3, 3,
         [&](Vec3 end, const std::vector<Vec3>&) {
             EXPECT_GT(end.x, 4);
             EXPECT_NEAR(end.y, end.x * tan30 + FeetAboveSlope(30), 3 * kSkin);
         }},
        {"it walks up a 45 degree slope", [](WalkWorld& s) { Slope(s, 45); }, {-2, 0, 0}, 3, 3,
         [&](Vec3 end, const std::vector<Vec3>&) {
             EXPECT_GT(end.x, 2);
             // The tangent of 45 degrees is 1, so the surface is as high as x.
             EXPECT_NEAR(end.y, end.x + FeetAboveSlope(45), 3 * kSkin);
         }},
        {"a 60 degree slope is a wall", [](WalkWorld& s) { Slope(s, 60); }, {-2, 0, 0}, 3, 3,
         [](Vec3 end, const std::vector<Vec3>&) {
             // The bottom sphere, of radius 0.5, touches both floor and slope when its axis is at
             // about x = -0.29, so it stops before the slope begins.
             EXPECT_LT(end.x, 0);
             EXPECT_NEAR(end.y, kSkin, kSkin);
         }},
        {"on a 60 degree slope it slides down", [](WalkWorld& s) { Slope(s, 60); }, {2, 2 * tan60 + 0.5f, 0}, 0, 3,
         [](Vec3 end, const std::vector<Vec3>&) {
             EXPECT_LT(end.x, 0.5f);
             EXPECT_LT(end.y, 0.5f);
         }},
        {"walking slowly, it steps up a 0.2 ledge", [](WalkWorld& s) { s.Box("Ledge", {2.5f, 0.1f, 0}, {3, 0.2f, 10}); },
         {-1, 0, 0}, 0.5f, 7,
         [](Vec3 end, const std::vector<Vec3>&) {
             // 0.5 × 7 = 3.5 units from x = -1 brings it to 2.5, on a ledge that spans 1 to 4. At
             // this pace a step is only 0.01 units, so climbing must work with hardly any forward
             // motion; the running row covers the same way at 0.14 a step.
             EXPECT_GT(end.x, 2);
             EXPECT_NEAR(end.y, 0.2f + kSkin, kSkin);
         }},
        {"running, it steps up a 0.2 ledge", [](WalkWorld& s) { s.Box("Ledge", {2.5f, 0.1f, 0}, {3, 0.2f, 10}); },
         {-1, 0, 0}, 7, 0.5f,
         [](Vec3 end, const std::vector<Vec3>&) {
             EXPECT_GT(end.x, 2);
             EXPECT_NEAR(end.y, 0.2f + kSkin, kSkin);
         }},
        {"a 0.4 ledge, above its step height, stops it",
         [](WalkWorld& s) { s.Box("Ledge", {2.5f, 0.2f, 0}, {3, 0.4f, 10}); }, {-1, 0, 0}, 3, 2,
         [](Vec3 end, const std::vector<Vec3>&) {
             // Its rounded foot meets the ledge's edge a little before its side meets the face.
             EXPECT_NEAR(end.x + kRadius, 1, 0.03f);
             EXPECT_NEAR(end.y, kSkin, kSkin);
         }},
        {"a 0.6 ledge stops it", [](WalkWorld& s) { s.Box("Ledge", {2.5f, 0.3f, 0}, {3, 0.6f, 10}); }, {-1, 0, 0}, 3,
         2,
         [](Vec3 end, const std::vector<Vec3>&) {
             // The ledge is higher than the foot's radius of 0.5, so the straight side meets the
             // face and stops a skin short of it.
             EXPECT_NEAR(end.x + kRadius, 1 - kSkin, 0.02f);
             EXPECT_NEAR(end.y, kSkin, kSkin);
         }},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkWorld world;
        c.build(world);
        auto& walker = world.Character(c.start, 90);
        walker.SetSpeed(c.walkSpeed, c.walkSpeed);
        world.Input().SetAxis("Vertical", c.walkSpeed > 0 ? 1.0f : 0.0f);
        std::vector<Vec3> path;
        world.Play(c.seconds, 60, [&] { path.push_back(walker.Object().Position()); });
        c.expect(walker.Object().Position(), path);
        // Holds for the 60 degree rows too, since both end on the floor at the foot of the slope.
        EXPECT_TRUE(walker.IsGrounded()) << "standing at the end";
        world.errors.Check();
    }
}

// Down a slope or off a low ledge it keeps its feet: it follows the floor down at every step
// instead of falling (and footsteps and the animation would stop for the fall).
TEST_F(WalkScene, GoingDownItKeepsToTheFloorAtEveryStep) {
    const float tan30 = std::tan(30 * 3.14159265f / 180);
    // Each walk covers 3 × 1.5 = 4.5 units along x. On the slope that leads from 6 down to 1.5,
    // which gives the expected height; off the ledge, whose edge is at x = 0, it leads from -1 to
    // 3.5 on the floor.
    const struct {
        const char* name;
        std::function<void(WalkWorld&)> build;
        Vec3 start;
        float yaw;
        float endHeight;  ///< of its feet, at the end
    } cases[] = {
        {"down a 30 degree slope", [](WalkWorld& s) { Slope(s, 30); }, {6, 6 * tan30 + FeetAboveSlope(30), 0}, -90,
         1.5f * tan30 + FeetAboveSlope(30)},
        {"off a 0.2 ledge", [](WalkWorld& s) { s.Box("Ledge", {-2.5f, 0.1f, 0}, {5, 0.2f, 10}); }, {-1, 0.2f + kSkin, 0},
         90, kSkin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkWorld world;
        c.build(world);
        auto& walker = world.Character(c.start, c.yaw);
        world.Play(0.2f);  // settles onto the ground first
        ASSERT_TRUE(walker.IsGrounded());
        world.Input().SetAxis("Vertical", 1);
        int airborne = 0;
        // Counts the frames without ground under it, since a short hop on the way down would leave
        // no trace in the final height.
        world.Play(1.5f, 60, [&] { airborne += walker.IsGrounded() ? 0 : 1; });
        EXPECT_EQ(airborne, 0) << "frames it spent falling";
        EXPECT_NEAR(walker.Object().Position().y, c.endHeight, 3 * kSkin);
        world.errors.Check();
    }
}

TEST_F(WalkScene, TriggerVolumesSeeItComeAndGo) {
    auto& gate = Box("Gate", {3, 1, 0}, {1, 2, 1});
    gate.SetTrigger(true);
    Probe(gate.Object(), "gate");
    auto& walker = Character({0, 0, 0}, 90, false);  // no body of its own: the controller adds one
    Probe(walker.Object(), "walker");
    Input().SetAxis("Vertical", 1);
    Play(2);
    // Stops the test if no body was added, because the next line goes through the pointer.
    ASSERT_TRUE(walker.Object().GetComponent<platform::RigidBody>());
    EXPECT_TRUE(walker.Object().GetComponent<platform::RigidBody>()->IsKinematic());
    // The events are recorded on both objects. The % stands for the hook, so the first pattern
    // becomes gate:enter:Walker, gate:stay:Walker and gate:exit:Walker.
    for (const std::string side : {"gate:%:Walker", "walker:%:Gate"}) {
        auto entry = [&](const char* hook) { return std::string(side).replace(side.find('%'), 1, hook); };
        // Exactly one enter and one exit: contact may not flicker while it walks through.
        EXPECT_EQ(rec.Count(entry("enter")), 1u) << side;
        EXPECT_EQ(rec.Count(entry("exit")), 1u) << side;
        EXPECT_LT(rec.IndexOf(entry("enter")), rec.IndexOf(entry("exit"))) << side;
        // Touching while its centre is between x = 2 and x = 4, at 3 units a second: 2/3 s, about
        // 33 steps.
        EXPECT_NEAR(static_cast<float>(rec.Count(entry("stay"))), 33, 2) << side;
    }
}

TEST_F(WalkScene, ItsVelocityIsReadableWhileItWalks) {
    auto& walker = Character({0, 0, 0});
    auto body = walker.Object().GetComponent<platform::RigidBody>();
    Input().SetAxis("Vertical", 1);
    Play(0.5f);
    ExpectNear(walker.Velocity(), {0, 0, 3}, 1e-3f, "controller");
    ExpectNear(body->Velocity(), {0, 0, 3}, 1e-2f, "body");

    // Were the velocity taken from the change of position, 50 units in one 0.02 s frame would read
    // as 2500 units a second.
    walker.Object().SetPosition(walker.Object().Position() + Vec3{0, 0, 50});  // a teleport is not motion
    eng->Frame(0.02f);
    ExpectNear(walker.Velocity(), {0, 0, 3}, 1e-3f, "after a teleport");

    Input().SetAxis("Vertical", 0);
    Play(0.1f);
    ExpectNear(walker.Velocity(), {}, 1e-5f, "standing");
    // The body too must drop back to zero, not keep the speed of its last move.
    ExpectNear(body->Velocity(), {}, 1e-2f, "standing body");
}

TEST_F(WalkScene, WithoutACapsuleItSaysSoAndStays) {
    errors.Expect("no capsule collider");
    auto object = eng->Scenes().CreateObject("Ghost");
    // Put above the floor, so that falling would show as well as walking.
    object->SetPosition({0, 1, 0});
    object->AddComponent<platform::LocomotionController>();
    Input().SetAxis("Vertical", 1);
    Play(1);
    // Compared exactly: without a capsule neither gravity nor the held axis may move it at all.
    EXPECT_EQ(object->Position(), (Vec3{0, 1, 0}));
    EXPECT_EQ(errors.Count("no capsule collider"), 1u);
}

}  // namespace
