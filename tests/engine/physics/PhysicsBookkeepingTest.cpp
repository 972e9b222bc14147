// What the physics world keeps about its colliders and bodies between reads (the body that
// carries a collider, which objects moved) must follow every change.

#include <string>
#include <utility>
#include <vector>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using physicstest::PhysicsScene;

// A zone's enter hook changes who carries the ball that entered it, before the ball's side
// hears of it: the ball's side is told with the carrier as it is then.
TEST_F(PhysicsScene, CarrierOfAColliderIsWhoCarriesItWhenItsSideIsTold) {
    enum class Change { None, BodyOff, MovedToOtherBody };
    struct Case {
        const char* name;
        Change change;
        std::vector<std::string> told;  ///< after the zone's and the ball's own enter
    };
    const Case cases[] = {
        {"nothing changes", Change::None, {"rider:enter:Zone"}},
        {"the rider's body is switched off", Change::BodyOff, {}},
        {"the ball moves to another body", Change::MovedToOtherBody, {"other:enter:Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physicstest::SceneKit kit;
        auto& zone = kit.Box("Zone", {0, 0, 0}, {2, 2, 2});
        zone.SetTrigger(true);
        auto& rider = kit.Object("Rider", {0, 0, 0});
        auto& riderBody = kit.Body(rider);
        riderBody.SetKinematic(true);
        kit.Probe(rider, "rider");
        auto& other = kit.Object("Other", {5, 0, 0});
        kit.Body(other).SetKinematic(true);
        kit.Probe(other, "other");
        auto& ball = kit.Ball("Ball", {0, 0, 0}, 0.5f);
        ball.Object().SetParent(platform::Handle<platform::SceneObject>(&rider), true);
        kit.Probe(ball.Object(), "ball");
        kit.Probe(zone.Object(), "zone").onEnter = [&](platform::Collider&) {
            if (c.change == Change::BodyOff) riderBody.SetEnabled(false);
            if (c.change == Change::MovedToOtherBody)
                ball.Object().SetParent(platform::Handle<platform::SceneObject>(&other), true);
        };
        kit.RunFrames(3);  // two physics steps: the enter, then a stay
        const int enter = kit.rec.IndexOf("ball:enter:Zone");
        ASSERT_EQ(kit.rec.IndexOf("zone:enter:Ball"), 0);
        ASSERT_EQ(enter, 1);
        const std::vector<std::string> told(kit.rec.entries.begin() + enter + 1,
                                            kit.rec.entries.begin() + enter + 1 + static_cast<long>(c.told.size()));
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(kit.rec.Count("rider:enter:Zone"), c.change == Change::None ? 1u : 0u);
        EXPECT_EQ(kit.rec.Count("other:enter:Zone"), c.change == Change::MovedToOtherBody ? 1u : 0u);
    }
}

// A collider whose own object's body goes is moved by what is left above it: by nothing (its
// pair with a fixed trigger parts), then by a body its parent gains (the parent hears the pair).
TEST_F(PhysicsScene, ABallWhoseOwnBodyGoesIsCarriedByWhatIsLeftAboveIt) {
    auto& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.SetTrigger(true);
    Probe(zone.Object(), "zone");
    auto& holder = Object("Holder", {0, 0, 0});
    Probe(holder, "holder");
    auto& ball = Ball("Ball", {0, 0, 0}, 0.5f);
    ball.Object().SetParent(platform::Handle<platform::SceneObject>(&holder), true);
    auto& own = Body(ball.Object());
    own.SetKinematic(true);
    RunFrames(3);
    EXPECT_EQ(rec.Count("zone:enter:Ball"), 1u);
    EXPECT_EQ(rec.Count("holder:enter:Zone"), 0u) << "the ball's own body carries it";

    rec.Clear();
    own.SetEnabled(false);
    RunFrames(3);
    EXPECT_EQ(rec.Count("zone:exit:Ball"), 1u) << "nothing moves the ball any more";
    EXPECT_EQ(rec.Count("zone:stay:Ball"), 0u);

    rec.Clear();
    Body(holder).SetKinematic(true);
    RunFrames(3);
    EXPECT_EQ(rec.Count("zone:enter:Ball"), 1u);
    EXPECT_EQ(rec.Count("holder:enter:Zone"), 1u) << "the holder's body carries it now";
}

// A collider moved from under one body to under another, to where no body is, or from there to
// under a body, while no body joins or leaves: the body it is moved by now carries it in the next
// step.
TEST_F(PhysicsScene, AColliderMovedUnderAnotherBodyIsCarriedByIt) {
    enum class Target { OtherBody, PlainChildOfOtherBody, Root };
    struct Case {
        const char* name;
        bool fromRoot;  ///< the ball starts at the root, under no body, instead of under the first
        Target target;
    };
    const Case cases[] = {{"to the other body's object", false, Target::OtherBody},
                          {"to a plain child of the other body", false, Target::PlainChildOfOtherBody},
                          {"to the root, under no body", false, Target::Root},
                          {"from the root to a plain child of the other body", true, Target::PlainChildOfOtherBody}};
    for (const auto& [name, fromRoot, target] : cases) {
        SCOPED_TRACE(name);
        physicstest::SceneKit kit;
        auto& zone = kit.Box("Zone", {0, 0, 0}, {2, 2, 2});
        zone.SetTrigger(true);
        kit.Probe(zone.Object(), "zone");
        auto& first = kit.Object("First", {0, 0, 0});
        kit.Body(first).SetKinematic(true);
        kit.Probe(first, "first");
        auto& second = kit.Object("Second", {0, 0, 0});
        kit.Body(second).SetKinematic(true);
        kit.Probe(second, "second");
        auto& plain = kit.Object("Plain", {0, 0, 0});
        plain.SetParent(platform::Handle<platform::SceneObject>(&second), true);
        auto& ball = kit.Ball("Ball", {0, 0, 0}, 0.5f);
        if (!fromRoot) ball.Object().SetParent(platform::Handle<platform::SceneObject>(&first), true);
        kit.RunFrames(3);
        ASSERT_EQ(kit.rec.Count("first:enter:Zone"), fromRoot ? 0u : 1u);

        kit.rec.Clear();
        platform::SceneObject* parent = target == Target::OtherBody               ? &second
                                        : target == Target::PlainChildOfOtherBody ? &plain
                                                                                  : nullptr;
        ball.Object().SetParent(platform::Handle<platform::SceneObject>(parent), true);
        kit.RunFrames(3);
        EXPECT_EQ(kit.rec.Count("first:stay:Zone"), 0u) << "the first body no longer carries the ball";
        if (target == Target::Root) {
            EXPECT_EQ(kit.rec.Count("zone:exit:Ball"), 1u) << "nothing moves the ball any more";
        } else {
            EXPECT_GE(kit.rec.Count(fromRoot ? "second:enter:Zone" : "second:stay:Zone"), 1u);
        }
    }
}

// A body whose object has no collider of its own still follows that object when gameplay moves
// it, or moves what it hangs from.
TEST_F(PhysicsScene, BodyMovedByGameplayCarriesOnFromThere) {
    enum class Setup { ColliderOnAChild, NoCollider, MovedByItsParent };
    const std::pair<const char*, Setup> cases[] = {{"collider on a child", Setup::ColliderOnAChild},
                                                   {"no collider", Setup::NoCollider},
                                                   {"moved by its parent", Setup::MovedByItsParent}};
    for (const auto& [name, setup] : cases) {
        SCOPED_TRACE(name);
        physicstest::SceneKit kit;
        auto& cart = kit.Object("Cart", {0, 0, 0});
        auto& crate = kit.Object("Crate", {0, 0, 0});
        crate.SetParent(platform::Handle<platform::SceneObject>(&cart), true);
        kit.Body(crate).SetUseGravity(false);
        if (setup == Setup::ColliderOnAChild) {
            auto& part = kit.Box("Part", {0, 0, 0}, {1, 1, 1});
            part.Object().SetParent(platform::Handle<platform::SceneObject>(&crate), true);
        }
        kit.RunFrames(5);
        (setup == Setup::MovedByItsParent ? cart : crate).SetPosition({10, 0, 0});
        kit.RunFrames(5);
        EXPECT_NEAR(crate.Position().x, 10, 1e-4f) << "the body went where its object was put";
    }
}

// Components that each listen to one contact hook alone, the others left as the base has them.
struct HearsOne : platform::Component {
    testsupport::Recorder* log = nullptr;
    void Note(const char* hook) { log->Add(hook); }
};
struct HearsEnter : HearsOne {
    void OnTriggerEnter(platform::Collider&) override { Note("enter"); }
};
struct HearsStay : HearsOne {
    void OnTriggerStay(platform::Collider&) override { Note("stay"); }
};
struct HearsExit : HearsOne {
    void OnTriggerExit(platform::Collider&) override { Note("exit"); }
};
struct HearsCollision : HearsOne {
    void OnCollisionEnter(const platform::Collision&) override { Note("collision"); }
};

TEST_F(PhysicsScene, AComponentHearsTheOneContactHookItListensTo) {
    // A kinematic ball sliding along x at 5 units per second through a trigger gate and into a wall.
    Box("Gate", {0, 0, 0}, {2, 2, 2}).SetTrigger(true);
    Box("Wall", {4, 0, 0}, {1, 1, 1});
    auto& ball = Ball("Ball", {-3, 0, 0}, 0.5f);
    Body(ball.Object()).SetKinematic(true);
    ball.Object().AddComponent<physicstest::StepMover>().velocity = {5, 0, 0};
    ball.Object().AddComponent<HearsEnter>().log = &rec;
    ball.Object().AddComponent<HearsStay>().log = &rec;
    ball.Object().AddComponent<HearsExit>().log = &rec;
    ball.Object().AddComponent<HearsCollision>().log = &rec;
    RunSeconds(1.4f);
    EXPECT_EQ(rec.Count("enter"), 1u);
    EXPECT_GT(rec.Count("stay"), 10u);
    EXPECT_EQ(rec.Count("exit"), 1u);
    EXPECT_EQ(rec.Count("collision"), 1u);
}

}  // namespace
