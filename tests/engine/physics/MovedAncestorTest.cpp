// Colliders that stay put on their own objects while an ancestor moves, turns, switches off or
// gains a body: queries and contacts must see them where and as they now are, as soon as the
// next query or step, although nothing changed on the collider's own object.

#include <string>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using physicstest::PhysicsScene;
using platform::AllLayers;
using platform::Handle;
using platform::Quat;
using platform::SceneObject;
using platform::TriggerQuery;
using platform::Vec3;

// Rack (root, at the origin) > Arm (local (2, 0, 0)) > Panel (local (0, 1, 0)) carrying a box of
// 1 x 2 x 1: the panel's box is centred at (2, 1, 0) until something above it moves.
struct Rack : PhysicsScene {
    SceneObject* rack = nullptr;
    SceneObject* arm = nullptr;
    platform::BoxCollider* panel = nullptr;

    Rack() {
        rack = &Object("Rack", {0, 0, 0});
        arm = &Child("Arm", *rack, {2, 0, 0});
        auto& holder = Child("Panel", *arm, {0, 1, 0});
        panel = &holder.AddComponent<platform::BoxCollider>();
        panel->SetSize({1, 2, 1});
        RunFrames(2);  // the world has synced the panel where it starts
    }
    SceneObject& Child(const std::string& name, SceneObject& parent, Vec3 localPosition) {
        auto& child = Object(name, {});
        child.SetParent(Handle<SceneObject>(&parent), false);
        child.SetLocalPosition(localPosition);
        return child;
    }
    bool PanelNear(Vec3 point, platform::LayerMask mask = AllLayers, TriggerQuery triggers = TriggerQuery::Include) {
        for (const auto& found : Physics().OverlapSphere(point, 0.1f, mask, triggers))
            if (found.Get() == static_cast<platform::Collider*>(panel)) return true;
        return false;
    }
    /// The panel is found at `now` and no longer at `before`, by a query before any step and
    /// again after one.
    void ExpectMoved(const char* what, Vec3 before, Vec3 now) {
        for (int step = 0; step < 2; ++step) {
            EXPECT_TRUE(PanelNear(now)) << what << (step ? ", after a step" : ", before any step");
            EXPECT_FALSE(PanelNear(before)) << what << (step ? ", after a step" : ", before any step");
            RunFrames(2);
        }
    }
};

TEST_F(Rack, QueriesFollowEveryAncestorsMove) {
    ASSERT_TRUE(PanelNear({2, 1, 0}));

    rack->SetPosition({0, 0, 5});
    ExpectMoved("the root moved", {2, 1, 0}, {2, 1, 5});

    const Quat turn = Quat::Euler(0, 90, 0);
    rack->SetRotation(turn);
    ExpectMoved("the root turned", {2, 1, 5}, Vec3{0, 0, 5} + turn * Vec3{2, 1, 0});

    rack->SetRotation({});
    arm->SetLocalPosition({-2, 0, 0});
    ExpectMoved("the middle one moved", Vec3{0, 0, 5} + turn * Vec3{2, 1, 0}, {-2, 1, 5});

    auto& cart = Object("Cart", {10, 0, 0});
    arm->SetParent(Handle<SceneObject>(&cart), false);
    ExpectMoved("the middle one changed parents", {-2, 1, 5}, {8, 1, 0});

    auto hit = Physics().Raycast({0, 1, 0}, {1, 0, 0}, 100, AllLayers, TriggerQuery::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 7.5f, 1e-4f) << "a ray meets the panel's near face at its new place";
    EXPECT_NEAR(panel->ClosestPoint({0, 1, 0}).x, 7.5f, 1e-4f);
}

TEST_F(Rack, ParentSwitchedOffTakesTheColliderOutAndBack) {
    arm->SetActive(false);
    EXPECT_FALSE(PanelNear({2, 1, 0}));
    RunFrames(2);
    EXPECT_FALSE(PanelNear({2, 1, 0}));
    rack->SetPosition({0, 0, 3});  // moved while out of the world
    arm->SetActive(true);
    EXPECT_TRUE(PanelNear({2, 1, 3})) << "back, at the place it was moved to meanwhile";
    EXPECT_FALSE(PanelNear({2, 1, 0}));
}

TEST_F(Rack, LayerAndTriggerFlagChangesAreSeenByTheNextQuery) {
    const auto defaultOnly = Physics().Mask({"Default"});
    const auto interactable = Physics().Mask({"Interactable"});
    panel->Object().SetLayer(Layer("Interactable"));
    EXPECT_FALSE(PanelNear({2, 1, 0}, defaultOnly));
    EXPECT_TRUE(PanelNear({2, 1, 0}, interactable));
    panel->SetTrigger(true);
    EXPECT_FALSE(PanelNear({2, 1, 0}, AllLayers, TriggerQuery::Ignore));
    RunFrames(2);
    rack->SetPosition({0, 0, 5});
    EXPECT_TRUE(PanelNear({2, 1, 5}, interactable, TriggerQuery::Include)) << "moved as a trigger";
    EXPECT_FALSE(PanelNear({2, 1, 5}, AllLayers, TriggerQuery::Ignore));
}

// A kinematic visitor stands still at (2, 1, 5); the rack brings the panel to it and takes it
// away, by moving and turning, and the panel changes kind and switches off on the way.
TEST_F(Rack, ContactsFollowTheAncestorsInTheNextStep) {
    auto& visitor = Ball("Visitor", {2, 1, 5}, 0.3f);
    Body(visitor.Object()).SetKinematic(true);
    Probe(visitor.Object(), "visitor");
    Probe(panel->Object(), "panel");
    RunFrames(3);
    EXPECT_TRUE(rec.entries.empty()) << "the panel is 5 away";

    rack->SetPosition({0, 0, 5});
    RunFrames(2);
    EXPECT_EQ(rec.Count("visitor:collision:Panel"), 1u);
    EXPECT_EQ(rec.Count("panel:collision:Visitor"), 1u);
    rec.Clear();

    panel->SetTrigger(true);
    RunFrames(2);
    EXPECT_EQ(rec.Count("visitor:enter:Panel"), 1u) << "the same pair, now a trigger pair";
    rec.Clear();

    rack->SetRotation(Quat::Euler(0, 90, 0));  // swings the panel 2 units off
    RunFrames(2);
    EXPECT_EQ(rec.Count("visitor:exit:Panel"), 1u);
    rack->SetRotation({});
    RunFrames(2);
    EXPECT_EQ(rec.Count("visitor:enter:Panel"), 1u) << "swung back";
    rec.Clear();

    arm->SetActive(false);
    RunFrames(2);
    EXPECT_EQ(rec.Count("visitor:exit:Panel"), 1u) << "its parent switched off";
    rec.Clear();
    arm->SetActive(true);
    RunFrames(2);
    EXPECT_EQ(rec.Count("visitor:enter:Panel"), 1u);
}

TEST_F(Rack, PairThatStandsStillKeepsReportingUntilAShapeChanges) {
    auto& visitor = Ball("Visitor", {2, 1, 0.7f}, 0.3f);  // 0.1 inside the panel's face at z = 0.5
    Body(visitor.Object()).SetKinematic(true);
    Probe(visitor.Object(), "visitor");
    panel->SetTrigger(true);
    RunFrames(30);  // 25 steps
    EXPECT_EQ(rec.Count("visitor:enter:Panel"), 1u);
    EXPECT_EQ(rec.Count("visitor:stay:Panel"), 24u) << "every step while neither moves";
    rec.Clear();

    panel->SetSize({1, 2, 0.2f});  // the face goes back to z = 0.1, 0.3 from the ball
    RunFrames(2);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"visitor:exit:Panel"})) << "the smaller panel is left";
    rec.Clear();
    rack->SetPosition({0, 0, 0.4f});  // brings the face to z = 0.5, within the ball again
    RunFrames(2);
    EXPECT_EQ(rec.Count("visitor:enter:Panel"), 1u);
}

TEST_F(Rack, BodyJoiningOrLeavingAnAncestorChangesWhatTheColliderReports) {
    panel->SetTrigger(true);
    Ball("Bystander", {2, 1, 0}, 0.3f);
    Probe(panel->Object(), "panel");
    Probe(*rack, "rack");
    RunFrames(3);
    EXPECT_TRUE(rec.entries.empty()) << "neither side moves";

    auto& body = Body(*rack);
    body.SetKinematic(true);
    RunFrames(2);
    EXPECT_EQ(rec.Count("panel:enter:Bystander"), 1u) << "carried by the rack's body now";
    EXPECT_EQ(rec.Count("rack:enter:Bystander"), 1u) << "and the body's object hears it";
    rec.Clear();

    body.SetEnabled(false);
    RunFrames(2);
    EXPECT_EQ(rec.Count("panel:exit:Bystander"), 1u) << "fixed again: a pair of fixed things never reports";
    EXPECT_EQ(rec.Count("panel:stay:Bystander"), 0u);
}

TEST_F(PhysicsScene, SleepingBallFallsWhenTheGroundsParentMovesAway) {
    auto& stage = Object("Stage", {0, 0, 0});
    auto& ground = Box("Ground", {}, {4, 1, 4});
    ground.Object().SetParent(Handle<SceneObject>(&stage), false);
    ground.Object().SetLocalPosition({0, -0.5f, 0});
    auto& ball = Ball("Ball", {0, 0.5f, 0}, 0.5f);
    auto& body = Body(ball.Object());
    RunSeconds(4);
    ASSERT_TRUE(body.IsSleeping());
    ASSERT_NEAR(ball.Object().Position().y, 0.5f, 0.02f);

    stage.SetPosition({10, 0, 0});
    RunSeconds(0.5f);
    EXPECT_FALSE(body.IsSleeping()) << "the ground left from under it";
    EXPECT_LT(ball.Object().Position().y, 0.0f);
}

}  // namespace

TEST_F(Rack, ManyMovesBetweenTwoQueriesAreAllSeen) {
    // Far more moves between two queries than the scene keeps a list of, each one read back so
    // that the next counts again, and only then one move of another collider: the query must
    // find both where they ended.
    auto& crate = Object("Crate", {0, 0, -10});
    crate.AddComponent<platform::SphereCollider>().SetRadius(0.5f);
    RunFrames(1);
    SceneObject& holder = panel->Object();
    for (int i = 1; i <= 10000; ++i) {
        arm->SetLocalPosition({2, 0, static_cast<float>(i % 7)});
        ASSERT_EQ(holder.Position().z, static_cast<float>(i % 7));
    }
    crate.SetPosition({0, 0, 30});
    EXPECT_TRUE(PanelNear(holder.Position()));
    EXPECT_FALSE(PanelNear({2, 1, 0}));
    EXPECT_EQ(Physics().OverlapSphere({0, 0, 30}, 0.1f).size(), 1u) << "the crate is found where it went";
    EXPECT_TRUE(Physics().OverlapSphere({0, 0, -10}, 0.1f).empty()) << "and no longer where it was";
}
