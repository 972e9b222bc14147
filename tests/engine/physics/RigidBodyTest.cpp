/*
 * Drives rigid bodies through a real engine and compares their positions and velocities with
 * values worked out by hand. A test places colliders and a body, lets virtual time run, then reads
 * the pose from the scene object and the motion from the body. Time advances in frames of 1/60 s
 * while physics takes steps of 0.02 s, so a second is 60 frames but 50 steps, and one frame alone
 * may pass without a step. Gameplay acts either between frames or from a component's physics step
 * hook. Each test gets a fixture and engine of its own, so cleaning up matters just where a test
 * loops over cases in one scene.
 */
#include <cmath>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using physicstest::PhysicsScene;
using physicstest::StepMover;
using platform::ForceMode;
using platform::Quat;
using platform::Vec3;

// Ground whose top face is at y = 0.
struct Ground : PhysicsScene {
    // The box is 1 thick and centred at -0.5, which puts its top at 0; it reaches 20 from the
    // origin along x and z, so whatever is to land must stay within that.
    Ground() { Box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
};

TEST_F(Ground, DroppedBallComesToRestOnTheGroundAndSleeps) {
    auto& ball = Ball("Ball", {0, 3, 0}, 0.5f);
    auto& body = Body(ball.Object());
    RunSeconds(0.3f);
    // 0.3 s of fall covers about 0.44 and reaches about -2.9, so both limits leave room. The ball
    // has 2.5 to fall before it touches, which takes about 0.7 s, so it is still in the air here.
    EXPECT_LT(ball.Object().Position().y, 3 - 0.3f) << "falling";
    EXPECT_LT(body.Velocity().y, -2.0f);
    RunSeconds(2);
    EXPECT_NEAR(ball.Object().Position().y, 0.5f, 0.02f) << "resting at ground height plus radius";
    EXPECT_LT(body.Velocity().Length(), 0.05f);
    RunSeconds(3);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_NEAR(ball.Object().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball.Object().Position().x, 0, 1e-3f);
}

// The drop comes to 9.81 * 0.0004 * 1275, about 5.0. One step more or less would change the drop
// and the speed by about 0.2 each, so the tolerance of 0.05 also pins the number of steps in a
// second to 50.
TEST_F(PhysicsScene, FreeFallFollowsGravityAndItsSettings) {
    auto& falling = Object("Falling", {0, 100, 0});
    Body(falling);
    auto& floating = Object("Floating", {5, 100, 0});
    Body(floating).SetUseGravity(false);
    RunSeconds(1);
    // Semi-implicit steps of 0.02 s: after 50 of them the drop is g * dt^2 * 50 * 51 / 2.
    EXPECT_NEAR(falling.Position().y, 100 - 9.81f * 0.0004f * 1275, 0.05f);
    EXPECT_NEAR(falling.GetComponent<platform::RigidBody>()->Velocity().y, -9.81f, 0.05f);
    EXPECT_EQ(floating.Position().y, 100);

    // Gravity now points along z alone. The fall speed already gained must stay as it is, neither
    // growing nor lost, while z gains 2 in a second.
    Physics().SetGravity({0, 0, 2});
    RunSeconds(1);
    EXPECT_NEAR(falling.GetComponent<platform::RigidBody>()->Velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(falling.GetComponent<platform::RigidBody>()->Velocity().z, 2, 0.05f);
    EXPECT_EQ(floating.Position().z, 0);
}

/// Pushes its object's body at every physics step.
struct Pusher : platform::Component {
    Vec3 force;
    ForceMode mode = ForceMode::Force;
    // Runs before the simulation of the same step, so the push counts in that step. The object
    // must have a rigid body.
    void OnPhysicsStep() override { Object().GetComponent<platform::RigidBody>()->AddForce(force, mode); }
};

TEST_F(PhysicsScene, ForceModesScaleByMassAndTimeAsNamed) {
    struct Case {
        ForceMode mode;
        bool everyStep;
        Vec3 expected;  ///< velocity after one second, mass 2, push (4, 0, 0)
    };
    const Case cases[] = {
        {ForceMode::Force, true, {2, 0, 0}},          // a = F / m for 1 s
        {ForceMode::Acceleration, true, {4, 0, 0}},   // a = 4 for 1 s
        {ForceMode::Impulse, false, {2, 0, 0}},       // once: dv = J / m
        {ForceMode::VelocityChange, false, {4, 0, 0}},  // once: dv = 4
    };
    for (const Case& c : cases) {
        auto& object = Object("Puck", {0, 0, 0});
        auto& body = Body(object);
        body.SetMass(2);
        body.SetUseGravity(false);
        if (c.everyStep) {
            auto& pusher = object.AddComponent<Pusher>();
            pusher.force = {4, 0, 0};
            pusher.mode = c.mode;
        } else {
            // These modes change the velocity within the call: the impulse gives 4 / 2 = 2, the
            // velocity change gives 4 whatever the mass. The two modes pushed at each step need
            // steps to pass before they show.
            body.AddForce({4, 0, 0}, c.mode);
            EXPECT_NEAR(body.Velocity().x, c.expected.x, 1e-4f) << "instant, before any step";
        }
        RunSeconds(1);
        EXPECT_NEAR(body.Velocity().x, c.expected.x, 0.1f) << static_cast<int>(c.mode);
        // Steady acceleration from rest covers half the final speed times the time, so 2 ends near
        // x = 1. A single push has its full speed from the start, so 2 ends near x = 2.
        EXPECT_NEAR(object.Position().x, c.everyStep ? c.expected.x / 2 : c.expected.x, 0.1f)
            << static_cast<int>(c.mode);
        // The next case makes a new puck at the origin; the extra frame lets this one leave the
        // world first.
        eng->Scenes().Destroy(object);
        RunFrames(1);
    }
}

TEST_F(PhysicsScene, AMassChangedWhileTheBodyIsSimulatedTakesEffect) {
    auto& puck = Object("Puck", {0, 0, 0});
    auto& body = Body(puck);
    body.SetUseGravity(false);
    // Two frames last 0.033 s, longer than one step, so the body is already being simulated with
    // its default mass of 1 when the mass changes. Had the old mass stayed in use, the speed would
    // end near 4 instead of 1.
    RunFrames(2);
    body.SetMass(4);
    puck.AddComponent<Pusher>().force = {4, 0, 0};
    RunSeconds(1);
    EXPECT_NEAR(body.Velocity().x, 1, 0.1f) << "a = F / m with the new mass";
}

TEST_F(PhysicsScene, ASwitchedOffBodyKeepsItsMotionAndCarriesOnWithItWhenSwitchedOn) {
    auto& puck = Object("Puck", {0, 0, 0});
    auto& body = Body(puck);
    body.SetUseGravity(false);
    RunFrames(1);
    body.SetVelocity({3, 0, 0});
    RunSeconds(0.5f);
    body.SetEnabled(false);
    const float stoppedAt = puck.Position().x;
    EXPECT_NEAR(body.Velocity().x, 3, 1e-4f) << "switched off, it still tells its velocity";
    RunSeconds(0.5f);
    EXPECT_EQ(puck.Position().x, stoppedAt) << "and stands still";
    body.SetEnabled(true);
    RunSeconds(0.5f);
    // Half a second at speed 3 adds 1.5. Had the time spent switched off counted too, it would be
    // 3.
    EXPECT_NEAR(puck.Position().x, stoppedAt + 1.5f, 0.05f) << "switched on, it carries on at the same speed";
}

TEST_F(PhysicsScene, WhileSwitchedOffAKinematicBodyTakesNoVelocityAndAFrozenOneNoSpin) {
    auto& mover = Body(Object("Mover", {0, 0, 0}));
    mover.SetKinematic(true);
    mover.SetEnabled(false);
    // The order matters: the body is kinematic before it is switched off, so the velocity is
    // refused although no simulation is there to refuse it.
    mover.SetVelocity({5, 0, 0});
    EXPECT_EQ(mover.Velocity(), Vec3::Zero()) << "a kinematic body's velocity is how it is moved";

    auto& top = Body(Object("Top", {5, 0, 0}));
    top.SetUseGravity(false);
    RunFrames(1);
    top.SetAngularVelocity({0, 2, 0});
    RunFrames(1);
    top.SetEnabled(false);
    ASSERT_NEAR(top.AngularVelocity().y, 2, 1e-3f) << "kept while switched off";
    // Frozen while still switched off, so the kept spin has to be cleared in the stored state and
    // not by a later step.
    top.SetFreezeRotation(true);
    EXPECT_EQ(top.AngularVelocity(), Vec3::Zero()) << "freezing stops the spin it kept";
    top.SetAngularVelocity({0, 3, 0});
    EXPECT_EQ(top.AngularVelocity(), Vec3::Zero()) << "and takes no new one";
}

// A push a body cannot take is dropped, not kept for when it could: a kinematic body takes no
// force, a frozen one no torque, even when made dynamic or free to turn before the next step.
TEST_F(PhysicsScene, APushABodyCannotTakeIsDroppedNotKeptForLater) {
    auto& mover = Body(Object("Mover", {0, 0, 0}));
    mover.SetUseGravity(false);
    mover.SetKinematic(true);
    auto& top = Body(Object("Top", {5, 0, 0}));
    top.SetUseGravity(false);
    top.SetFreezeRotation(true);
    // Lets both bodies join the simulation, so that the pushes below reach simulated bodies.
    RunFrames(1);
    for (ForceMode mode : {ForceMode::Force, ForceMode::Acceleration}) mover.AddForce({40, 0, 0}, mode);
    for (ForceMode mode : {ForceMode::Force, ForceMode::Acceleration, ForceMode::Impulse})
        top.AddTorque({0, 40, 0}, mode);
    // Both limits are lifted before another step can run. A kept force of 40 would show at once:
    // on mass 1, one step of 0.02 s gives a speed of 0.8, against an exact zero below.
    mover.SetKinematic(false);
    top.SetFreezeRotation(false);
    RunSeconds(0.5f);
    EXPECT_EQ(mover.Velocity(), Vec3::Zero());
    EXPECT_EQ(mover.Object().Position(), Vec3::Zero());
    EXPECT_EQ(top.AngularVelocity(), Vec3::Zero());
}

TEST_F(PhysicsScene, ASecondRigidBodyOnAnObjectIsRefusedWithALogLine) {
    auto& ball = Ball("Ball", {0, 5, 0}, 0.5f);
    auto& first = Body(ball.Object());
    first.SetUseGravity(false);
    Body(ball.Object());  // falls under gravity, if it were let in
    RunSeconds(0.5f);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "already has a rigid body"), 1u);
    EXPECT_EQ(ball.AttachedRigidBody().Get(), &first);
    // Exact, because the first body has no gravity and nothing touches it. A second body with
    // gravity would have dropped the ball by about 1.2.
    EXPECT_EQ(ball.Object().Position().y, 5) << "only the first body moves it";
}

TEST_F(PhysicsScene, ASolidOnABodysChildDoesNotPushTheBodyItself) {
    // A cart whose bumper, a solid on a child object, overlaps the cart's own ball.
    auto& cart = Ball("Cart", {0, 0, 0}, 0.5f);
    Body(cart.Object()).SetUseGravity(false);
    // The bumper spans x from 0.1 to 1.1 and the ball reaches 0.5, so they overlap by 0.4. If the
    // two could collide, they would be pushed apart and the cart would drift. The bumper has no
    // body of its own and takes its parent's.
    auto& bumper = Box("Bumper", {0.6f, 0, 0}, {1, 1, 1});
    bumper.Object().SetParent(platform::Handle<platform::SceneObject>(&cart.Object()), true);
    RunSeconds(1);
    EXPECT_NEAR(cart.Object().Position().x, 0, 1e-3f) << "they are parts of one thing";
    EXPECT_EQ(bumper.AttachedRigidBody().Get(), cart.AttachedRigidBody().Get());
}

TEST_F(PhysicsScene, AKinematicBodyStaysExactlyWhereGameplayPutsIt) {
    auto& lift = Object("Lift", {0.1f, 0.2f, 0.3f}, Quat::Euler(10, 30, 50));
    auto& box = lift.AddComponent<platform::BoxCollider>();
    box.SetCenter({0.3f, 1, 0.7f});
    box.SetSize({1, 2, 3});
    Body(lift).SetKinematic(true);
    // Read back before the first step, so the conversion from Euler angles plays no part. The
    // comparison below is exact: even a rounding in the last bit, from a pose passed through the
    // simulation and written back, would fail.
    const Vec3 position = lift.Position();
    const Quat rotation = lift.Rotation();
    RunFrames(30);
    EXPECT_EQ(lift.Position(), position) << "the steps do not write a kinematic body's pose back";
    EXPECT_EQ(lift.Rotation(), rotation);
}

TEST_F(PhysicsScene, BadMassIsRefusedAndLogged) {
    auto& body = Body(Object("Puck", {0, 0, 0}));
    body.SetMass(-1);
    body.SetMass(0);
    // Zero is refused like a negative mass, each with its own log line, and the default of 1
    // stays.
    EXPECT_EQ(body.Mass(), 1);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "mass"), 2u);
}

TEST_F(Ground, KinematicBodyPushesADynamicOneAndIgnoresGravity) {
    auto& crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Body(crate.Object());
    // Its underside is 0.1 above the ground, so it slides over without touching. At speed 2 it
    // meets the crate after 1 s, at x = -1, and ends at x = 3 with its front face at 3.5, which
    // puts the crate's centre near 4.
    auto& pusher = Box("Pusher", {-3, 0.6f, 0}, {1, 1, 1});
    auto& pusherBody = Body(pusher.Object());
    pusherBody.SetKinematic(true);
    pusher.Object().AddComponent<StepMover>().velocity = {2, 0, 0};
    RunSeconds(3);
    EXPECT_NEAR(pusher.Object().Position().y, 0.6f, 1e-5f) << "kinematic: gravity does not move it";
    EXPECT_NEAR(pusher.Object().Position().x, 3, 0.05f);
    EXPECT_NEAR(pusherBody.Velocity().x, 2, 0.05f) << "its velocity is how it is moved";
    EXPECT_GT(crate.Object().Position().x, 3) << "pushed ahead of the pusher";
}

TEST_F(Ground, AKinematicBodyMovingBeforeAnythingPushableJoinedStillPushesIt) {
    auto& pusher = Box("Pusher", {-3, 0.6f, 0}, {1, 1, 1});
    auto& pusherBody = Body(pusher.Object());
    pusherBody.SetKinematic(true);
    auto& mover = pusher.Object().AddComponent<StepMover>();
    // For the first second the scene holds just the ground and this body, neither of which can be
    // pushed. It moves from z = 0 to z = 1, which lines it up with the crate added later.
    mover.velocity = {0, 0, 1};
    RunSeconds(1);
    EXPECT_NEAR(pusherBody.Velocity().z, 1, 0.05f) << "its velocity is how it is moved, all along";
    mover.velocity = {2, 0, 0};
    auto& crate = Box("Crate", {0, 0.5f, 1}, {1, 1, 1});
    Body(crate.Object());
    RunSeconds(3);
    EXPECT_NEAR(pusherBody.Velocity().x, 2, 0.05f);
    EXPECT_GT(crate.Object().Position().x, 3) << "pushed ahead of the pusher";
}

TEST_F(Ground, ASlowlyRollingBallKeepsRollingAndDoesNotFallAsleep) {
    auto& ball = Ball("Ball", {0, 0.5f, 0}, 0.5f);
    auto& body = Body(ball.Object());
    RunFrames(1);
    body.SetVelocity({0.5f, 0, 0});
    RunSeconds(4);
    EXPECT_FALSE(body.IsSleeping());
    // A solid ball set sliding without spin settles to rolling at 5/7 of its speed: 0.5 becomes
    // about 0.36, or roughly 1.4 in four seconds.
    EXPECT_GT(ball.Object().Position().x, 1.0f) << "rolling at about a third of a unit a second";
}

TEST_F(Ground, AnUprightCapsuleRestsOnItsLowerCap) {
    auto& pillar = Object("Pillar", {0, 3, 0});
    auto& capsule = pillar.AddComponent<platform::CapsuleCollider>();
    capsule.SetRadius(0.5f);
    capsule.SetHeight(3);
    // Without this the capsule could topple over, and its centre would then rest lower than half
    // its height.
    Body(pillar).SetFreezeRotation(true);
    RunSeconds(3);
    EXPECT_NEAR(pillar.Position().y, 1.5f, 0.03f) << "half its height, caps included, above the ground";
}

TEST_F(Ground, TeleportedBodyCarriesOnFromItsNewPlace) {
    auto& ball = Ball("Ball", {0, 0.5f, 0}, 0.5f);
    auto& body = Body(ball.Object());
    RunSeconds(3);
    // The ball must be asleep here, or the move below would not show that a change of position
    // wakes a body.
    ASSERT_TRUE(body.IsSleeping());
    ball.Object().SetPosition({10, 5, 0});
    RunSeconds(0.2f);
    EXPECT_NEAR(ball.Object().Position().x, 10, 1e-3f);
    // 0.2 s of fall is about 0.2, so y should be near 4.8; a ball that kept sleeping would stay at
    // 5.
    EXPECT_LT(ball.Object().Position().y, 5) << "woken by the move, and falling from there";
    EXPECT_GT(ball.Object().Position().y, 4);
    RunSeconds(3);
    EXPECT_NEAR(ball.Object().Position().y, 0.5f, 0.02f);
}

// Among things that never push each other (the ground, kinematic movers, a trigger-only body),
// the first body that can be pushed meets what it already overlaps, however it joined, even
// while it does not move by itself.
TEST_F(Ground, TheFirstPushableBodyIsPushedOutOfWhatItJoinedIn) {
    for (const bool fromKinematic : {false, true}) {
        SCOPED_TRACE(fromKinematic ? "a kinematic body turned dynamic" : "a new dynamic body");
        auto& mover = Box("Mover", {-5, 1, 0}, {1, 2, 1});
        Body(mover.Object()).SetKinematic(true);
        mover.Object().AddComponent<StepMover>().velocity = {0, 0, 1};
        auto& stone = Ball("Stone", {0, 3, 5}, 0.1f);
        stone.SetTrigger(true);
        Body(stone.Object());
        RunSeconds(0.5f);

        // Sunk a fifth into the ground, and weightless: only the ground can move it.
        auto& crate = Box("Crate", {0, 0.3f, 0}, {1, 1, 1});
        auto& body = Body(crate.Object());
        body.SetUseGravity(false);
        if (fromKinematic) {
            body.SetKinematic(true);
            // While kinematic the crate stays sunk, since nothing pushes it. The overlap is
            // therefore already old when the body turns dynamic, and must still be resolved.
            RunSeconds(0.2f);
            body.SetKinematic(false);
        }
        RunSeconds(1);
        // Fully pushed out, the crate's centre would be at 0.5; it started at 0.3.
        EXPECT_GT(crate.Object().Position().y, 0.4f) << "the ground did not push it out";
        // The crate has to go before the next pass, or it would already be a pushable body in the
        // scene and the new one would no longer be the first.
        for (auto* o : {&mover.Object(), &stone.Object(), &crate.Object()}) eng->Scenes().Destroy(*o);
        RunFrames(1);
    }
}

TEST_F(PhysicsScene, FrozenRotationIgnoresTorque) {
    auto& spinner = Box("Spinner", {0, 0, 0}, {1, 1, 1});
    auto& body = Body(spinner.Object());
    body.SetUseGravity(false);
    auto& frozen = Box("Frozen", {5, 0, 0}, {1, 1, 1});
    auto& frozenBody = Body(frozen.Object());
    frozenBody.SetUseGravity(false);
    frozenBody.SetFreezeRotation(true);
    for (auto* b : {&body, &frozenBody}) b->AddTorque({0, 1, 0}, ForceMode::Impulse);
    RunSeconds(0.5f);
    EXPECT_GT(body.AngularVelocity().y, 1.0f);
    // The angle is in degrees. Even the least spin accepted above, 1 radian per second, turns the
    // box by about 29 degrees in half a second.
    EXPECT_GT(platform::Angle(spinner.Object().Rotation(), Quat::Identity()), 10.0f);
    EXPECT_EQ(frozenBody.AngularVelocity(), Vec3::Zero());
    EXPECT_EQ(frozen.Object().Rotation(), Quat::Identity());
}

TEST_F(PhysicsScene, FreezingASpinningBodyStopsItsTurnAtOnce) {
    auto& spinner = Box("Spinner", {0, 0, 0}, {1, 1, 1});
    auto& body = Body(spinner.Object());
    body.SetUseGravity(false);
    RunFrames(1);
    body.SetAngularVelocity({0, 2, 0});
    RunSeconds(0.2f);
    body.SetFreezeRotation(true);
    const Quat turned = spinner.Object().Rotation();
    // 2 radians per second for 0.2 s is 0.4 radians, about 23 degrees. This makes sure there is a
    // turn to hold, so that freezing cannot pass by leaving or putting the box at its starting
    // rotation.
    ASSERT_GT(platform::Angle(turned, Quat::Identity()), 10.0f);
    RunSeconds(0.5f);
    EXPECT_EQ(body.AngularVelocity(), Vec3::Zero());
    EXPECT_EQ(spinner.Object().Rotation(), turned) << "held where it was when frozen";
}

TEST_F(Ground, EveryColliderOfTheBodysObjectIsPartOfIt) {
    // A dumbbell: two balls 2 apart on one body, the lower one offset below the object.
    auto& object = Object("Dumbbell", {0, 4, 0});
    auto& low = object.AddComponent<platform::SphereCollider>();
    low.SetCenter({0, -1, 0});
    auto& high = object.AddComponent<platform::SphereCollider>();
    high.SetCenter({0, 1, 0});
    auto& body = Body(object);
    // Keeps the dumbbell upright; balanced on one ball, it could tip over and rest on both.
    body.SetFreezeRotation(true);
    RunSeconds(3);
    EXPECT_NEAR(object.Position().y, 1.5f, 0.03f) << "resting on its lower ball";
    // The point straight above finds the top of the upper ball: 1.5 for the object, 1 for the
    // offset and 0.5 for the radius.
    EXPECT_NEAR(high.ClosestPoint({0, 10, 0}).y, 3.0f, 0.03f);
    EXPECT_EQ(low.AttachedRigidBody().Get(), &body);
}

TEST_F(Ground, AColliderSwitchedOffLeavesItsBodysShape) {
    // The dumbbell again, resting on its lower ball, which is then switched off.
    auto& object = Object("Dumbbell", {0, 4, 0});
    auto& low = object.AddComponent<platform::SphereCollider>();
    low.SetCenter({0, -1, 0});
    object.AddComponent<platform::SphereCollider>().SetCenter({0, 1, 0});
    Body(object).SetFreezeRotation(true);
    RunSeconds(3);
    ASSERT_NEAR(object.Position().y, 1.5f, 0.03f);
    // The body has been resting and may be asleep, so losing its support must also set it falling
    // again.
    low.SetEnabled(false);
    RunSeconds(2);
    // The upper ball rests with its centre at 0.5, so the object's origin lies 1 lower, below the
    // ground's surface. The origin has no shape of its own to stop it.
    EXPECT_NEAR(object.Position().y, -0.5f, 0.03f) << "fallen onto its upper ball, 1 above the object";
}

TEST_F(Ground, ABodyWithOnlyATriggerFliesThroughSolidsAndReportsThem) {
    // A thrown stone: its collider only reports contacts, so it passes through the wall.
    Box("Wall", {3, 1, 0}, {0.4f, 4, 4});
    auto& stone = Ball("Stone", {0, 1.5f, 0}, 0.1f);
    stone.SetTrigger(true);
    auto& body = Body(stone.Object());
    // The stone touches the wall from x = 2.7 to x = 3.3. At 0.2 per step that is about three
    // steps, so the contact cannot be skipped between two steps.
    body.SetVelocity({10, 0, 0});
    Probe(stone.Object(), "stone");
    RunSeconds(0.5f);
    EXPECT_GT(stone.Object().Position().x, 4.5f);
    EXPECT_EQ(rec.Count("stone:enter:Wall"), 1u);
    EXPECT_EQ(rec.Count("stone:exit:Wall"), 1u);
    // Gravity still acts: in 0.5 s the stone drops about 1.2, to y = 0.27, which leaves its radius
    // of 0.1 clear of the ground. A longer run would let it reach the ground and add a contact.
    EXPECT_EQ(rec.Count("stone:enter:Ground"), 0u) << "still in the air";
}

}  // namespace
