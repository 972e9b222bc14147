#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using physicstest::ContactProbe;
using physicstest::PhysicsScene;
using physicstest::StepMover;
using platform::Vec3;

// A kinematic ball of radius 0.5 sliding along x at 5 units per second (0.1 per step) through a
// trigger cube of side 2 at the origin. The mover runs before each simulation step, so after n
// steps the ball is at -3.05 + 0.1 n: it overlaps (|x| <= 1.5) from step 16 to step 45.
struct Gate : PhysicsScene {
    platform::SphereCollider* ball = nullptr;
    platform::BoxCollider* gate = nullptr;
    StepMover* clock = nullptr;  ///< counts the steps; stays when the ball goes

    Gate() {
        gate = &Box("Gate", {0, 0, 0}, {2, 2, 2});
        gate->SetTrigger(true);
        Probe(gate->Object(), "gate");
        ball = &Ball("Ball", {-3.05f, 0, 0}, 0.5f);
        Body(ball->Object()).SetKinematic(true);
        ball->Object().AddComponent<StepMover>().velocity = {5, 0, 0};
        Probe(ball->Object(), "ball");
        clock = &Object("Clock", {0, 50, 0}).AddComponent<StepMover>();
    }
    /// Runs `steps` more physics steps.
    void RunSteps(int steps) { RunUntilStep(*clock, clock->steps + steps); }
};

TEST_F(Gate, KinematicBallEntersStaysAndExitsInOrder) {
    RunSteps(60);
    for (const std::string side : {"gate", "ball"}) {
        const std::string other = side == "gate" ? "Ball" : "Gate";
        const int enter = rec.IndexOf(side + ":enter:" + other);
        const int exit = rec.IndexOf(side + ":exit:" + other);
        ASSERT_GE(enter, 0) << side;
        ASSERT_GT(exit, enter) << side;
        EXPECT_EQ(rec.Count(side + ":enter:" + other), 1u) << side;
        EXPECT_EQ(rec.Count(side + ":stay:" + other), 29u) << side << ": steps 17 to 45";
        EXPECT_EQ(rec.Count(side + ":exit:" + other), 1u) << side;
        for (std::size_t i = 0; i < rec.entries.size(); ++i) {
            if (rec.entries[i] != side + ":stay:" + other) continue;
            EXPECT_GT(static_cast<int>(i), enter);
            EXPECT_LT(static_cast<int>(i), exit);
        }
    }
    EXPECT_EQ(rec.entries.size(), 62u) << "nothing but the two sides' enter, stays and exit";
}

TEST_F(Gate, EachStepReportsTheGateBeforeTheBall) {
    RunSteps(17);
    ASSERT_EQ(rec.entries.size(), 4u);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"gate:enter:Ball", "ball:enter:Gate", "gate:stay:Ball",
                                                      "ball:stay:Gate"}))
        << "the collider made first speaks first";
}

TEST_F(Gate, SwitchingTheBallOffOrDestroyingItReportsExitToTheGate) {
    RunSteps(20);
    rec.Clear();
    ball->SetEnabled(false);
    RunSteps(2);
    EXPECT_EQ(rec.Count("gate:exit:Ball"), 1u);
    EXPECT_EQ(rec.Count("ball:exit:Gate"), 1u) << "the ball's object still runs its other components";
    EXPECT_EQ(rec.Count("gate:stay:Ball"), 0u);

    ball->SetEnabled(true);
    RunSteps(2);
    EXPECT_EQ(rec.Count("gate:enter:Ball"), 1u) << "back in the world, back in the gate";
    rec.Clear();

    eng->Scenes().Destroy(ball->Object());
    RunSteps(3);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"gate:exit:Ball"}))
        << "the gate hears of it once, naming the ball; the ball's own components are gone";
}

TEST_F(Gate, ThrowingTriggerHookIsLoggedAndTheOtherSideStillHearsIt) {
    struct Thrower : platform::Component {
        void OnTriggerEnter(platform::Collider&) override { throw std::runtime_error("broken trigger hook"); }
    };
    // The gate speaks first: a throw in one of its hooks must end only that one call.
    gate->Object().AddComponent<Thrower>();
    Probe(gate->Object(), "after");
    RunSteps(17);
    EXPECT_EQ(rec.Count("gate:enter:Ball"), 1u);
    EXPECT_EQ(rec.Count("after:enter:Ball"), 1u) << "the gate's later components still get it";
    EXPECT_EQ(rec.Count("ball:enter:Gate"), 1u) << "and so does the other object";
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "OnTriggerEnter"), 1u);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "broken trigger hook"), 1u);
}

TEST_F(Gate, HookThatDestroysTheOtherSideDoesNotDisturbTheStep) {
    auto& probe = *gate->Object().GetComponent<ContactProbe>().Get();
    probe.onEnter = [&](platform::Collider& other) { eng->Scenes().Destroy(other.Object()); };
    RunSteps(17);
    EXPECT_EQ(rec.Count("gate:enter:Ball"), 1u);
    EXPECT_EQ(rec.Count("ball:enter:Gate"), 0u) << "a destroyed object gets no further hooks";
    EXPECT_EQ(rec.Count("gate:exit:Ball"), 1u) << "the ball left the world at the end of its frame";
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error), 0u);
}

TEST_F(Gate, HookThatAddsComponentsToItsOwnObjectDoesNotDisturbTheStep) {
    auto& probe = *gate->Object().GetComponent<ContactProbe>().Get();
    Probe(gate->Object(), "after");
    // Enough of them to move the object's component list while its hooks are being called.
    constexpr int kAdded = 16;
    probe.onEnter = [&](platform::Collider&) {
        for (int i = 0; i < kAdded; ++i) Probe(gate->Object(), "added");
    };
    RunSteps(17);
    EXPECT_EQ(rec.Count("after:enter:Ball"), 1u) << "the gate's later components still get it";
    EXPECT_EQ(rec.Count("ball:enter:Gate"), 1u);
    EXPECT_EQ(rec.Count("added:enter:Ball"), 0u) << "new components wait for their start";
    rec.Clear();
    RunSteps(3);
    EXPECT_EQ(rec.Count("gate:stay:Ball"), 3u);
    EXPECT_EQ(rec.Count("added:stay:Ball"), 3u * kAdded) << "started, they hear the pair from then on";
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error), 0u);
}

TEST_F(Gate, AComponentAHookAddsHearsNothingBeforeItsStartEvenLaterInTheFrame) {
    auto& probe = *gate->Object().GetComponent<ContactProbe>().Get();
    probe.onEnter = [&](platform::Collider&) { Probe(gate->Object(), "added"); };
    RunSteps(15);  // the ball enters at the next step
    rec.Clear();
    eng->Frame(0.04f);  // two steps: the enter, then a stay before the next start pass
    EXPECT_EQ(rec.Count("gate:enter:Ball"), 1u);
    EXPECT_EQ(rec.Count("gate:stay:Ball"), 1u);
    EXPECT_EQ(rec.Count("added:stay:Ball"), 0u) << "it has not started yet";
    rec.Clear();
    RunSteps(1);
    EXPECT_EQ(rec.Count("added:stay:Ball"), 1u) << "started, it hears the pair";
}

TEST_F(Gate, ASwitchedOffComponentHearsNoContactsUntilSwitchedOnAgain) {
    auto& deaf = Probe(gate->Object(), "deaf");
    RunSteps(5);  // started, before the ball arrives
    deaf.SetEnabled(false);
    RunSteps(20);
    EXPECT_EQ(rec.Count("gate:enter:Ball"), 1u);
    EXPECT_EQ(rec.Count("deaf:enter:Ball") + rec.Count("deaf:stay:Ball"), 0u)
        << "the gate's other components hear the ball, the switched-off one does not";
    rec.Clear();
    deaf.SetEnabled(true);
    RunSteps(2);
    EXPECT_EQ(rec.Count("deaf:stay:Ball"), 2u) << "switched on again, it hears the pair from the next step";
}

TEST_F(PhysicsScene, APairThatTouchedPartsOnlyOnceMoreThanAHairApart) {
    // A body at rest against a trigger's face is kept a hair away by rounding; it must not flicker
    // out and in again. The gate's faces are at x = +-1, the ball's radius is 0.5.
    auto& gate = Box("Gate", {0, 0, 0}, {2, 2, 2});
    gate.SetTrigger(true);
    Probe(gate.Object(), "gate");
    auto& ball = Ball("Ball", {-1.4f, 0, 0}, 0.5f);
    Body(ball.Object()).SetKinematic(true);
    const auto step = [&](float x) {
        ball.Object().SetPosition({x, 0, 0});
        eng->Frame(0.02f);
    };
    step(-1.4f);
    ASSERT_EQ(rec.Count("gate:enter:Ball"), 1u);
    rec.Clear();
    step(-1.505f);  // 0.005 apart
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"gate:stay:Ball"}));
    rec.Clear();
    step(-1.52f);  // 0.02 apart
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"gate:exit:Ball"}));
    rec.Clear();
    step(-1.505f);
    EXPECT_TRUE(rec.entries.empty()) << "coming that near again is not touching";
}

TEST_F(PhysicsScene, ASolidPairMeetsWithinAHundredthHoldsWithinThreeAndPartsWithoutAnExit) {
    // A kinematic ball of radius 0.5 set down step by step beside a solid unit cube at the
    // origin, its gap to the cube's face changing. A collision is reported once as the pair
    // meets; a solid pair that parts, or whose side leaves the world, has no exit to report.
    Probe(Box("Rock", {0, 0, 0}, {1, 1, 1}).Object(), "rock");
    auto& ball = Ball("Ball", {3, 0, 0}, 0.5f);
    Body(ball.Object()).SetKinematic(true);
    Probe(ball.Object(), "ball");
    struct Move {
        float gap;
        std::size_t collisions;  ///< the ball's, so far
        const char* what;
    };
    const Move moves[] = {
        {0.005f, 1, "meets within a hundredth"},
        {0.025f, 1, "held a little further off: still the same touch"},
        {0.005f, 1, "near again, no second collision"},
        {0.04f, 1, "parted past three hundredths"},
        {0.02f, 1, "not near enough to meet again"},
        {0.005f, 2, "meets again"},
    };
    for (const Move& m : moves) {
        ball.Object().SetPosition({1 + m.gap, 0, 0});
        eng->Frame(0.02f);  // one physics step
        EXPECT_EQ(rec.Count("ball:collision:Rock"), m.collisions) << m.what;
        EXPECT_EQ(rec.Count("rock:collision:Ball"), m.collisions) << m.what;
    }
    ball.SetEnabled(false);
    RunFrames(3);
    EXPECT_EQ(rec.entries.size(), 4u) << "two collisions on each side, and no exit, also when the ball left";
}

TEST_F(PhysicsScene, ABallJustTouchingASphereTriggerIsInIt) {
    // Centres exactly 1 apart and radii of 0.5: the surfaces meet, with no gap and no overlap.
    auto& zone = Ball("Zone", {0, 0, 0}, 0.5f);
    zone.SetTrigger(true);
    Probe(zone.Object(), "zone");
    auto& ball = Ball("Ball", {1, 0, 0}, 0.5f);
    Body(ball.Object()).SetKinematic(true);
    eng->Frame(0.02f);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"zone:enter:Ball"}));
}

TEST_F(PhysicsScene, TwoTriggersMakeATriggerPairWhenABodyMovesOne) {
    // A thrown stone's volume, on a kinematic body, passing through a pick-up's volume.
    auto& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.SetTrigger(true);
    Probe(zone.Object(), "zone");
    auto& stone = Ball("Stone", {0, 0, 0}, 0.2f);
    stone.SetTrigger(true);
    Body(stone.Object()).SetKinematic(true);
    Probe(stone.Object(), "stone");
    eng->Frame(0.02f);
    eng->Frame(0.02f);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"zone:enter:Stone", "stone:enter:Zone", "zone:stay:Stone",
                                                      "stone:stay:Zone"}));
    rec.Clear();
    stone.Object().SetPosition({5, 0, 0});
    eng->Frame(0.02f);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"zone:exit:Stone", "stone:exit:Zone"}));
}

TEST_F(PhysicsScene, NothingIsReportedWithoutARigidBody) {
    auto& gate = Box("Gate", {0, 0, 0}, {2, 2, 2});
    gate.SetTrigger(true);
    Probe(gate.Object(), "gate");
    auto& post = Ball("Post", {0.5f, 0, 0}, 0.5f);
    Probe(post.Object(), "post");
    Box("Wall", {0, 0.5f, 0}, {1, 1, 1});
    RunFrames(10);
    EXPECT_TRUE(rec.entries.empty()) << "static pairs never report";
}

TEST_F(PhysicsScene, BodyOnAnAncestorHearsItsChildsTriggerAndNotItsOwnParts) {
    // A kinematic character whose hit volume is a child object, overlapping its own capsule.
    auto& character = Object("Character", {0, 0, 0});
    Body(character).SetKinematic(true);
    character.AddComponent<platform::CapsuleCollider>();
    Probe(character, "character");
    auto& bat = Object("Bat", {0.6f, 0, 0});
    bat.SetParent(platform::Handle<platform::SceneObject>(&character));
    auto& batVolume = bat.AddComponent<platform::BoxCollider>();
    batVolume.SetTrigger(true);
    Probe(bat, "bat");
    RunFrames(5);
    EXPECT_TRUE(rec.entries.empty()) << "a body's own parts do not touch each other";

    Ball("Survivor", {1.3f, 0, 0}, 0.3f);
    RunFrames(3);
    EXPECT_EQ(rec.Count("bat:enter:Survivor"), 1u);
    EXPECT_EQ(rec.Count("character:enter:Survivor"), 1u) << "the body's object hears its child's contacts";
    EXPECT_LT(rec.IndexOf("bat:enter:Survivor"), rec.IndexOf("character:enter:Survivor"));
}

TEST_F(PhysicsScene, PartsOfOneBodyOnItsChildrenDoNotTouchEachOther) {
    // A kinematic character with no collider of its own: a bat volume and a solid guard on two
    // children, overlapping each other. Both move with the one body.
    auto& character = Object("Character", {0, 0, 0});
    Body(character).SetKinematic(true);
    Probe(character, "character");
    for (const bool trigger : {true, false}) {
        auto& part = Object(trigger ? "Bat" : "Guard", {0.3f, 0, 0});
        part.SetParent(platform::Handle<platform::SceneObject>(&character), true);
        part.AddComponent<platform::BoxCollider>().SetTrigger(trigger);
        Probe(part, trigger ? "bat" : "guard");
    }
    RunFrames(5);
    EXPECT_TRUE(rec.entries.empty()) << rec.entries.size() << " reports among one body's parts";
}

TEST_F(PhysicsScene, FallingBallCollidesWithTheGroundOnce) {
    auto& ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& groundProbe = Probe(ground.Object(), "ground");
    auto& ball = Ball("Ball", {0, 3, 0}, 0.5f);
    Body(ball.Object());
    auto& ballProbe = Probe(ball.Object(), "ball");
    RunSeconds(0.5f);
    EXPECT_TRUE(rec.entries.empty()) << "still falling";
    RunSeconds(3);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"ground:collision:Ball", "ball:collision:Ground"}));

    // Seen from the ball, the ground comes up at it at roughly the speed of the fall (about 7).
    const auto& hit = ballProbe.lastCollision;
    EXPECT_EQ(hit.collider.Get(), static_cast<platform::Collider*>(&ground));
    EXPECT_NEAR(hit.point.x, 0, 0.05f);
    EXPECT_NEAR(hit.point.y, 0, 0.05f);
    EXPECT_GT(hit.relativeVelocity.y, 5.0f);
    EXPECT_NEAR(groundProbe.lastCollision.relativeVelocity.y, -hit.relativeVelocity.y, 1e-5f);
}

TEST(PhysicsDeterminism, SameSceneReportsInTheSameOrder) {
    auto run = [] {
        physicstest::SceneKit scene;
        auto& ground = scene.Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
        scene.Probe(ground.Object(), "ground");
        auto& pool = scene.Box("Pool", {0, 0.5f, 0}, {20, 1, 20});
        pool.SetTrigger(true);
        scene.Probe(pool.Object(), "pool");
        for (int i = 0; i < 6; ++i) {
            auto& ball = scene.Ball("Ball" + std::to_string(i), {i * 1.5f - 4, 2.0f + (i % 3) * 0.01f, 0}, 0.5f);
            scene.Body(ball.Object());
        }
        scene.RunSeconds(2);
        return scene.rec.entries;
    };
    const auto first = run();
    for (int i = 0; i < 6; ++i) {
        const std::string ball = "Ball" + std::to_string(i);
        EXPECT_EQ(std::count(first.begin(), first.end(), "pool:enter:" + ball), 1) << ball;
        EXPECT_EQ(std::count(first.begin(), first.end(), "ground:collision:" + ball), 1) << ball;
    }
    EXPECT_EQ(run(), first);
}

}  // namespace

TEST_F(PhysicsScene, SolidsCollideWithinAHundredthOfAUnitMeasuredExactly) {
    // A kinematic ball of radius 0.5 set down beside a solid unit cube at the origin, or beside
    // a second ball there. Along a face the gap is what the bounds show; off a corner it is
    // longer than the bounds show, and only the exact distance may decide.
    struct Case {
        const char* name;
        bool cube;
        Vec3 position;
        bool touches;
    };
    const float r = 0.5f, face = 0.5f + r;
    const float diagonal = 0.5f + r / std::sqrt(2.0f);  // the ball's centre, per axis, off the corner edge
    const Case cases[] = {
        {"beside the face, 0.005 off", true, {face + 0.005f, 0, 0}, true},
        {"beside the face, 0.02 off", true, {face + 0.02f, 0, 0}, false},
        {"off the edge, 0.005 per axis (0.007)", true, {diagonal + 0.005f, diagonal + 0.005f, 0}, true},
        {"off the edge, 0.009 per axis (0.013)", true, {diagonal + 0.009f, diagonal + 0.009f, 0}, false},
        {"beside a ball, 0.005 off", false, {2 * r + 0.005f, 0, 0}, true},
        {"beside a ball, 0.02 off", false, {2 * r + 0.02f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        physicstest::SceneKit scene;
        if (c.cube)
            scene.Box("Rock", {0, 0, 0}, {1, 1, 1});
        else
            scene.Ball("Rock", {0, 0, 0}, r);
        auto& ball = scene.Ball("Ball", c.position, r);
        scene.Body(ball.Object()).SetKinematic(true);
        auto& probe = scene.Probe(ball.Object(), "ball");
        scene.RunFrames(3);
        EXPECT_EQ(scene.rec.Count("ball:collision:Rock"), c.touches ? 1u : 0u) << c.name;
        if (!c.touches) continue;
        // Where they meet: on the rock, nearest the ball.
        const Vec3 p = c.position;
        const Vec3 expected = c.cube ? Vec3{std::clamp(p.x, -0.5f, 0.5f), std::clamp(p.y, -0.5f, 0.5f),
                                            std::clamp(p.z, -0.5f, 0.5f)}
                                     : p.Normalized() * r;
        const Vec3 point = probe.lastCollision.point;
        EXPECT_NEAR(point.x, expected.x, 0.01f) << c.name;
        EXPECT_NEAR(point.y, expected.y, 0.01f) << c.name;
        EXPECT_NEAR(point.z, expected.z, 0.01f) << c.name;
    }
}
