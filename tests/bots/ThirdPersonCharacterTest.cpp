#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bots/ThirdPersonCharacter.h"
#include "engine/Engine.h"
#include "net/Codec.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/NetworkView.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using bots::ThirdPersonCharacter;
using engine::RecordingLog;
using platform::Animator;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;

constexpr float kPi = 3.14159265358979f;
constexpr float kFrame = 1.0f / 60;

/// Stands in for a bot's controller: hands the driver a desired velocity every frame.
class Driver : public platform::Component {
public:
    Vec3 velocity;

protected:
    void OnFrame() override { Object().GetComponent<ThirdPersonCharacter>()->Move(velocity); }
};

/// Degrees the object's forward is turned right of +z, in (−180, 180].
float Yaw(const SceneObject& object) {
    const Vec3 f = object.Forward();
    return std::atan2(f.x, f.z) * 180 / kPi;
}
/// Horizontal direction `degrees` right of +z, of length `length`.
Vec3 Heading(float degrees, float length) {
    const float r = degrees * kPi / 180;
    return {std::sin(r) * length, 0, std::cos(r) * length};
}
float Param(const Animator& animator, const char* name) { return animator.GetFloat(Animator::StringToHash(name)); }
bool Flag(const Animator& animator, const char* name) { return animator.GetBool(Animator::StringToHash(name)); }

/// One engine, a bot body (capsule, Animator, driver, controller) and what it may stand on.
struct BotBody : ::testing::Test {
    engine::Engine eng;
    SceneObject* body = nullptr;
    Animator* animator = nullptr;
    ThirdPersonCharacter* character = nullptr;
    Driver* driver = nullptr;

    BotBody() {
        auto handle = eng.Scenes().CreateObject("Bot");
        body = handle.Get();
        // The body's own capsule holds the ray's start; the ray must see past it to the ground.
        auto& capsule = body->AddComponent<platform::CapsuleCollider>();
        capsule.SetHeight(2);
        capsule.SetRadius(0.3f);
        capsule.SetCenter({0, 1, 0});
        animator = &body->AddComponent<Animator>();
        character = &body->AddComponent<ThirdPersonCharacter>();
        driver = &body->AddComponent<Driver>();
    }
    ~BotBody() override { EXPECT_EQ(eng.Log().Count(RecordingLog::Level::Error), expectedErrors); }

    /// A flat floor whose top is 0.05 above y = 0, so that feet at y = 0 stand within the ray.
    void Floor() {
        auto floor = eng.Scenes().CreateObject("Floor");
        floor->SetPosition({0, -0.45f, 0});
        floor->AddComponent<platform::BoxCollider>().SetSize({40, 1, 40});
    }
    /// A ramp about `centre`, rising at `slope` degrees towards the heading `yaw`; returns the
    /// point of its surface above the centre.
    Vec3 Ramp(Vec3 centre, float yaw, float slope) {
        auto ramp = eng.Scenes().CreateObject("Ramp");
        ramp->SetPosition(centre);
        ramp->SetRotation(RampRotation(yaw, slope));
        ramp->AddComponent<platform::BoxCollider>().SetSize({20, 1, 20});
        return centre + Vec3{0, 0.5f / std::cos(slope * kPi / 180), 0};
    }
    static Quat RampRotation(float yaw, float slope) { return Quat::Euler(0, yaw, 0) * Quat::Euler(-slope, 0, 0); }
    void Place(Vec3 position, float yaw) {
        body->SetPosition(position);
        body->SetRotation(Quat::Euler(0, yaw, 0));
    }
    void Frames(int count, float seconds = kFrame) {
        for (int i = 0; i < count; ++i) eng.Frame(seconds);
    }

    std::size_t expectedErrors = 0;
};

TEST_F(BotBody, TurnsTowardsTheDesiredVelocityAndSetsTheAmounts) {
    Floor();
    struct Case {
        const char* name;
        float yaw;      ///< the body's heading, degrees
        Vec3 velocity;  ///< world space
        float turn;     ///< radians
        float forward;
        float turnSpeed;  ///< degrees per second the extra turn uses
    };
    const float diagonal = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {"straight ahead at 3 units/s", 0, {0, 0, 3}, 0, 1, 360},
        {"straight behind at 3 units/s", 0, {0, 0, -3}, kPi, -1, 180},
        {"to the right", 0, {3, 0, 0}, kPi / 2, 0, 180},
        {"+z, for a body facing +x, is to its left", 90, {0, 0, 2}, -kPi / 2, 0, 180},
        {"slow, ahead and right: no normalising below 1", 0, {0.3f, 0, 0.3f}, kPi / 4, 0.3f, 180 + 180 * 0.3f},
        {"fast, ahead and right of a turned body", 30, Heading(75, 2), kPi / 4, diagonal, 180 + 180 * diagonal},
        {"standing, body facing +z", 0, {}, 0, 0, 0},
        {"standing, body facing +x", 90, {}, 0, 0, 0},
        {"standing, body facing -z", 180, {}, 0, 0, 0},
        {"standing, body turned 217 degrees", 217, {}, 0, 0, 0},
    };
    EXPECT_TRUE(animator->applyRootMotion);
    for (const auto& c : cases) {
        Place({}, c.yaw);
        animator->SetFloat(Animator::StringToHash("Forward"), 0);
        animator->SetFloat(Animator::StringToHash("Turn"), 0);
        const Quat before = body->Rotation();
        driver->velocity = c.velocity;
        Frames(1);
        EXPECT_NEAR(character->TurnAmount(), c.turn, 1e-5) << c.name;
        EXPECT_NEAR(character->ForwardAmount(), c.forward, 1e-5) << c.name;
        EXPECT_TRUE(character->IsGrounded()) << c.name;
        EXPECT_TRUE(Flag(*animator, "OnGround")) << c.name;
        EXPECT_EQ(character->GroundNormal(), Vec3::Up()) << c.name;
        const float expectedTurn = c.turn * c.turnSpeed * kFrame;  // degrees
        EXPECT_NEAR(std::remainder(Yaw(*body) - c.yaw, 360.0f), expectedTurn, 1e-3) << c.name;
        if (c.turn == 0) {
            EXPECT_EQ(body->Rotation(), before) << c.name << ": turns nothing";
        }
        // The parameters start from 0 and go a sixth of the way in a frame of a sixth of 0.1 s.
        EXPECT_NEAR(Param(*animator, "Forward"), c.forward / 6, 1e-5) << c.name;
        EXPECT_NEAR(Param(*animator, "Turn"), c.turn / 6, 1e-5) << c.name;
    }
    EXPECT_FALSE(animator->applyRootMotion) << "the agent places the body, not the clips";
}

TEST_F(BotBody, ItsTurnInAFrameIsInProportionToTheFramesLength) {
    // The same desired velocity, to the right, in frames of a sixtieth and of a twentieth of a
    // second: the longer frame turns the body three times as far.
    Floor();
    for (float frame : {1.0f / 60, 1.0f / 20}) {
        Place({}, 0);
        driver->velocity = {3, 0, 0};
        Frames(1, frame);
        EXPECT_NEAR(Yaw(*body), kPi / 2 * 180 * frame, 1e-3) << "frames of " << frame << " s";
    }
}

TEST_F(BotBody, ASlopeReadsTheSameWhicheverWayItFacesAndNoGroundMeansLevel) {
    const float slope = 30;
    const float cosine = std::cos(slope * kPi / 180);
    for (float yaw : {0.0f, 90.0f, 217.0f}) {
        const std::string name = "ramp rising towards " + std::to_string(yaw) + " degrees";
        // Each ramp far from the others; the feet a little into its surface, within the ray.
        const Vec3 surface = Ramp({yaw * 10, 0, 0}, yaw, slope);
        Place(surface - Vec3{0, 0.03f, 0}, yaw);
        driver->velocity = Heading(yaw, 3);
        Frames(1);
        EXPECT_TRUE(character->IsGrounded()) << name;
        EXPECT_TRUE(ApproximatelyEqual(character->GroundNormal(), RampRotation(yaw, slope) * Vec3::Up()))
            << name << ": " << character->GroundNormal();
        // Uphill along the body's forward: the velocity laid on the slope keeps cos² of its
        // forward part.
        EXPECT_NEAR(character->ForwardAmount(), cosine * cosine, 1e-4) << name;
        EXPECT_NEAR(character->TurnAmount(), 0, 1e-4) << name;

        // A unit up: the ray finds nothing, and the velocity is laid on the level, not on the
        // slope seen last.
        Place(surface + Vec3{0, 1, 0}, yaw);
        animator->applyRootMotion = true;
        driver->velocity = Heading(yaw, 0.8f) + Vec3{0, 0.6f, 0};
        Frames(1);
        EXPECT_FALSE(character->IsGrounded()) << name;
        EXPECT_FALSE(Flag(*animator, "OnGround")) << name;
        EXPECT_EQ(character->GroundNormal(), Vec3::Up()) << name;
        EXPECT_NEAR(character->ForwardAmount(), 0.8f, 1e-4) << name;
        EXPECT_NEAR(character->TurnAmount(), 0, 1e-4) << name;
        EXPECT_FALSE(animator->applyRootMotion) << name << ": off without ground too";
    }
}

TEST_F(BotBody, LocomotionParametersFollowOverAboutATenthOfASecond) {
    Floor();
    for (float frame : {1.0f / 60, 1.0f / 20}) {
        const std::string name = "frames of " + std::to_string(frame) + " s";
        animator->SetFloat(Animator::StringToHash("Forward"), 0);
        Place({}, 0);
        driver->velocity = {0, 0, 3};
        const float keep = 1 - frame / 0.1f;  // the part of the gap left after each frame
        for (int k = 1; k <= 5; ++k) {
            Frames(1, frame);
            EXPECT_NEAR(Param(*animator, "Forward"), 1 - std::pow(keep, k), 1e-5) << name << ", frame " << k;
        }
        const float reached = Param(*animator, "Forward");
        driver->velocity = {};
        Frames(1, frame);
        EXPECT_NEAR(Param(*animator, "Forward"), reached * keep, 1e-5) << name << ": and back down when it stops";
    }
}

// "Speed" is the ground the body covered, whatever moved it: the height it gained is no stride,
// and a body put elsewhere in one frame (a warp to the jail, a release) did not walk there.
TEST_F(BotBody, SpeedFollowsTheGroundCoveredAndAJumpAcrossTheMapLeavesItAlone) {
    Floor();
    Place({}, 0);
    const int frames = 30;
    for (int k = 0; k < frames; ++k) {
        body->SetPosition(body->Position() + Vec3{0, 2 * kFrame, 3 * kFrame});  // 3 forward, 2 up, per second
        Frames(1);
    }
    const float keep = 1 - kFrame / 0.1f;
    const float walked = Param(*animator, "Speed");
    EXPECT_NEAR(walked, 3 * (1 - std::pow(keep, frames - 1)), 1e-3) << "the first frame has no motion to read";
    body->SetPosition(body->Position() + Vec3{10, 0, 0});  // 600 units per second
    Frames(1);
    EXPECT_EQ(Param(*animator, "Speed"), walked);
    body->SetPosition(body->Position() + Vec3{0, 0, 0.75f});  // 45 units per second: no stride either
    Frames(1);
    EXPECT_EQ(Param(*animator, "Speed"), walked);
}

TEST_F(BotBody, EachActionFiresItsOwnTriggerHere) {
    struct Case {
        const char* trigger;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"Attack", [&] { character->AttackAnimation(); }},
        {"Hurt", [&] { character->HurtAnimation(); }},
        {"Throw", [&] { character->ThrowAnimation(); }},
        {"Timeout", [&] { character->Reset(); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].call();
        for (std::size_t j = 0; j < cases.size(); ++j)
            EXPECT_EQ(animator->TriggerCount(Animator::StringToHash(cases[j].trigger)), j <= i ? 1 : 0)
                << "after " << cases[i].trigger << ", " << cases[j].trigger;
    }
    EXPECT_FALSE(Flag(*animator, "Interact")) << "no trigger touches the interact state";
}

TEST_F(BotBody, ANonFiniteVelocityChangesNothingAndIsReportedOncePerRun) {
    Floor();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Vec3> bad = {{std::nanf(""), 0, 0}, {0, inf, 0}, {0, 0, -inf}};
    for (std::size_t i = 0; i < bad.size(); ++i) {
        driver->velocity = {1, 0, 1};
        Frames(3);
        const Quat rotation = body->Rotation();
        const float forward = Param(*animator, "Forward"), turn = Param(*animator, "Turn");
        const float forwardAmount = character->ForwardAmount(), turnAmount = character->TurnAmount();
        ASSERT_NE(turnAmount, 0);

        driver->velocity = bad[i];
        Frames(3);
        EXPECT_EQ(eng.Log().Count(RecordingLog::Level::Error, "not finite"), i + 1) << bad[i] << ": one line for the run";
        EXPECT_EQ(body->Rotation(), rotation) << bad[i];
        EXPECT_EQ(Param(*animator, "Forward"), forward) << bad[i];
        EXPECT_EQ(Param(*animator, "Turn"), turn) << bad[i];
        EXPECT_EQ(character->ForwardAmount(), forwardAmount) << bad[i];
        EXPECT_EQ(character->TurnAmount(), turnAmount) << bad[i];
        EXPECT_TRUE(character->IsGrounded()) << bad[i];
    }
    expectedErrors = bad.size();
}

TEST_F(BotBody, WithoutAnAnimatorItSaysSoOnceAndStillTurns) {
    Floor();
    auto bare = eng.Scenes().CreateObject("Bare");
    auto& lone = bare->AddComponent<ThirdPersonCharacter>();
    EXPECT_EQ(eng.Log().Count(RecordingLog::Level::Error, "no Animator"), 1u);
    auto& drive = bare->AddComponent<Driver>();
    drive.velocity = {3, 0, 0};
    Frames(2);
    EXPECT_GT(Yaw(*bare), 0) << "turned right";
    lone.AttackAnimation();
    lone.RPC_Sync(true);
    expectedErrors = 1;
}

/// Three peers in one room sharing a room-owned bot body with the driver, as the master client
/// makes the bots.
struct SharedBot : nettest::LoopbackTest {
    nettest::Peer* ann = nullptr;  // the master client
    nettest::Peer* bob = nullptr;
    nettest::Peer* cat = nullptr;
    int id = 0;

    SharedBot() {
        catalog->AddTemplate("AnimatedBot", [](SceneObject& root) {
            root.AddComponent<platform::NetworkView>();
            root.AddComponent<Animator>();
            root.AddComponent<ThirdPersonCharacter>();
        });
        platform::RoomOptions options;
        options.name = "r";
        ann = &Hosting("ann", options);
        bob = &Joining("bob", "r");
        cat = &Joining("cat", "r");
        id = ann->Net().InstantiateRoomObject("AnimatedBot", {}, {})->GetComponent<platform::NetworkView>()->ViewId();
        Advance(0.2);
    }
    std::vector<nettest::Peer*> Everyone() { return {ann, bob, cat}; }
    ThirdPersonCharacter& Character(nettest::Peer& p) const { return *p.Object(id)->GetComponent<ThirdPersonCharacter>(); }
    Animator& AnimatorOf(nettest::Peer& p) const { return *p.Object(id)->GetComponent<Animator>(); }
};

TEST_F(SharedBot, InteractFromAnyPeerReachesEveryPeerAndTriggersStayWhereTheyRun) {
    Character(*bob).InteractAnimation(true);
    EXPECT_TRUE(Flag(AnimatorOf(*bob), "Interact")) << "the sender at once";
    EXPECT_FALSE(Flag(AnimatorOf(*ann), "Interact")) << "the others once the call arrives";
    Advance(0.2);
    for (auto* p : Everyone()) EXPECT_TRUE(Flag(AnimatorOf(*p), "Interact")) << p->name;

    Character(*ann).InteractAnimation(false);
    Character(*ann).AttackAnimation();
    Advance(0.2);
    for (auto* p : Everyone()) {
        EXPECT_FALSE(Flag(AnimatorOf(*p), "Interact")) << p->name;
        EXPECT_EQ(AnimatorOf(*p).TriggerCount(Animator::StringToHash("Attack")), p == ann ? 1 : 0) << p->name;
    }
}

// A copy that does not drive reads "Forward" from the motion it is shown: a slow walk is a
// part of the full forward amount, as the driver's Move would make it, not a full stride.
TEST_F(SharedBot, ACopyThatDoesNotDriveReadsTheForwardAmountFromItsMotion) {
    struct Case {
        float speed, forward;
    } cases[] = {{0.5f, 0.5f}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("shown walking at " + std::to_string(c.speed) + " units per second");
        SceneObject& shown = *bob->Object(id);
        shown.SetRotation(Quat::Identity());
        for (int k = 0; k < 90; ++k) {  // 1.5 s, ample for the damping
            shown.SetPosition(shown.Position() + Vec3{0, 0, c.speed * kFrame});
            Advance(kFrame);
        }
        EXPECT_NEAR(Param(AnimatorOf(*bob), "Forward"), c.forward, 0.02f);
        EXPECT_NEAR(Param(AnimatorOf(*bob), "Turn"), 0, 1e-3f);
    }
    EXPECT_EQ(Param(AnimatorOf(*ann), "Forward"), 0) << "the driving copy is left to Move";
}

TEST_F(SharedBot, ABadSyncIsDroppedWithOneLineAndLaterOnesStillWork) {
    auto toBob = [&](int view, std::vector<platform::NetworkValue> args) {
        network.InjectToPeer(*bob->service, net::Encode(net::DownMessage(net::down::RemoteCall{1, view, "RPC_Sync", args})));
    };
    struct Case {
        const char* name;
        std::vector<platform::NetworkValue> args;
    };
    const std::vector<Case> cases = {
        {"no argument", {}},
        {"an integer for the flag", {platform::NetworkValue::Int32(1)}},
        {"two flags", {platform::NetworkValue::Bool(true), platform::NetworkValue::Bool(true)}},
    };
    errors.Expect("remote call RPC_Sync");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        toBob(id, cases[i].args);
        Advance(0.2);
        EXPECT_EQ(bob->Errors("RPC_Sync"), i + 1) << cases[i].name;
        EXPECT_FALSE(Flag(AnimatorOf(*bob), "Interact")) << cases[i].name;
    }
    toBob(id, {platform::NetworkValue::Bool(true)});
    Advance(0.2);
    EXPECT_TRUE(Flag(AnimatorOf(*bob), "Interact")) << "a good call after the bad ones";

    ASSERT_TRUE(ann->Net().Destroy(*ann->Object(id)));
    Advance(0.2);
    ASSERT_EQ(bob->Object(id), nullptr);
    toBob(id, {platform::NetworkValue::Bool(false)});
    Advance(0.2);
    // A call sent before its sender heard the body went is a race, dropped with a note.
    EXPECT_EQ(bob->Errors("unknown view"), 0u) << "a call for the body gone here";
    EXPECT_EQ(bob->engine->Log().Count(engine::RecordingLog::Level::Info, "to view " + std::to_string(id) + ", destroyed here; dropped"), 1u);
}

}  // namespace
