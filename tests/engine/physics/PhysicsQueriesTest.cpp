#include <cmath>
#include <limits>
#include <optional>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using physicstest::PhysicsScene;
using platform::AllLayers;
using platform::Quat;
using platform::TriggerQuery;
using platform::Vec3;

constexpr float kTol = 1e-4f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol) << actual;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual;
    EXPECT_NEAR(actual.z, expected.z, tol) << actual;
}

// A wall (Default layer) at x = 0 between A = (-5, 1, 0) and B = (5, 1, 0), and a key trigger
// (Interactable layer) at x = -2 on the way from A.
struct Corridor : PhysicsScene {
    platform::BoxCollider* wall = nullptr;
    platform::BoxCollider* key = nullptr;
    const Vec3 a{-5, 1, 0};
    const Vec3 b{5, 1, 0};

    Corridor() {
        wall = &Box("Wall", {0, 1, 0}, {0.2f, 3, 3});
        key = &Box("Key", {-2, 1, 0}, {1, 1, 1});
        key->SetTrigger(true);
        key->Object().SetLayer(Layer("Interactable"));
    }
    std::string Name(const std::optional<platform::RaycastHit>& hit) {
        return hit ? hit->collider->Object().Name() : "nothing";
    }
};

TEST_F(Corridor, RaycastSeesTriggersAndMasksAsAsked) {
    const int defaultOnly = Physics().Mask({"Default"});
    const int interactable = Physics().Mask({"Interactable"});
    struct Case {
        const char* what;
        float maxDistance;
        int mask;
        TriggerQuery triggers;
        std::string expected;
        float distance;
    };
    const Case cases[] = {
        {"trigger first", 100, AllLayers, TriggerQuery::Include, "Key", 2.5f},
        {"triggers ignored", 100, AllLayers, TriggerQuery::Ignore, "Wall", 4.9f},
        {"mask without the key", 100, defaultOnly, TriggerQuery::Include, "Wall", 4.9f},
        {"mask of the key only", 100, interactable, TriggerQuery::Include, "Key", 2.5f},
        {"mask without the wall", 100, ~defaultOnly, TriggerQuery::Ignore, "nothing", 0},
        {"too short for the wall", 4.8f, AllLayers, TriggerQuery::Ignore, "nothing", 0},
        {"endless", std::numeric_limits<float>::infinity(), AllLayers, TriggerQuery::Ignore, "Wall", 4.9f},
    };
    for (const Case& c : cases) {
        // A direction that is not of unit length must not scale the distance.
        auto hit = Physics().Raycast(a, (b - a) * 3, c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(Name(hit), c.expected) << c.what;
        if (hit && c.expected != "nothing") {
            EXPECT_NEAR(hit->distance, c.distance, kTol) << c.what;
            ExpectNear(hit->point, a + Vec3{c.distance, 0, 0});
            ExpectNear(hit->normal, {-1, 0, 0});
        }
    }
}

TEST_F(Corridor, RayStartingInsideAShapeSeesOnlyWhatLiesBeyond) {
    Box("FarWall", {3, 1, 0}, {0.2f, 3, 3});
    auto hit = Physics().Raycast({0, 1, 0}, {1, 0, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(Name(hit), "FarWall");
    EXPECT_NEAR(hit->distance, 2.9f, kTol);
}

TEST_F(Corridor, RaycastFindsTheRotatedFaceItHits) {
    // A cube turned 45 degrees about y shows an edge to a ray along x; a ray along the face
    // normal meets the face at its true distance.
    Box("Diamond", {0, 5, 10}, {2, 2, 2}, Quat::AngleAxis(45, Vec3::Up()));
    const Vec3 n = Vec3{1, 0, 1}.Normalized();
    const Vec3 origin = Vec3{0, 5, 10} + n * 4;
    auto hit = Physics().Raycast(origin, -n, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(Name(hit), "Diamond");
    EXPECT_NEAR(hit->distance, 3.0f, kTol);
    ExpectNear(hit->normal, n);
    auto edge = Physics().Raycast({-5, 5, 10}, {1, 0, 0}, 10);
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->distance, 5 - std::sqrt(2.0f), kTol);
}

TEST_F(Corridor, RaycastBadInputFindsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Physics().Raycast(a, {0, 0, 0}, 100));
    EXPECT_FALSE(Physics().Raycast(a, {nan, 0, 0}, 100));
    EXPECT_FALSE(Physics().Raycast(a, b - a, -1));
    EXPECT_FALSE(Physics().Raycast(a, b - a, nan));
    EXPECT_FALSE(Physics().SphereCast(a, -1, b - a, 100));
    EXPECT_TRUE(Physics().OverlapSphere(a, nan).empty());
}

TEST_F(Corridor, SphereCastHitsSurfacesWithItsRimAndSkipsWhatItStartsIn) {
    auto hit = Physics().SphereCast(a, 0.5f, b - a, 100, AllLayers, TriggerQuery::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(Name(hit), "Wall");
    EXPECT_NEAR(hit->distance, 4.4f, kTol);
    ExpectNear(hit->point, {-0.1f, 1, 0});
    ExpectNear(hit->normal, {-1, 0, 0});

    EXPECT_EQ(Name(Physics().SphereCast(a, 0.5f, b - a, 100)), "Key") << "triggers are seen unless ignored";

    // Starting inside the key's volume: the key is not reported, the wall is.
    auto fromInside = Physics().SphereCast({-2, 1, 0}, 0.3f, {1, 0, 0}, 100);
    EXPECT_EQ(Name(fromInside), "Wall");
    ASSERT_TRUE(fromInside);
    EXPECT_NEAR(fromInside->distance, 1.6f, kTol);

    // Passing the wall's vertical edge (x = -0.1, z = 1.5) 0.3 to the side: the rim of a sphere
    // of radius 0.5 meets the edge once the centre is 0.4 short of it.
    auto grazing = Physics().SphereCast({-5, 1, 1.8f}, 0.5f, {1, 0, 0}, 100, AllLayers, TriggerQuery::Ignore);
    ASSERT_TRUE(grazing);
    EXPECT_EQ(Name(grazing), "Wall");
    EXPECT_NEAR(grazing->distance, 4.5f, 1e-3f);
    ExpectNear(grazing->point, {-0.1f, 1, 1.5f}, 1e-3f);
    EXPECT_FALSE(Physics().SphereCast({-5, 1, 2.1f}, 0.5f, {1, 0, 0}, 100)) << "0.6 to the side passes by";
    // The same pass as a short cast, like a look underfoot.
    auto shortGrazing = Physics().SphereCast({-1, 1, 1.8f}, 0.5f, {1, 0, 0}, 2, AllLayers, TriggerQuery::Ignore);
    ASSERT_TRUE(shortGrazing) << "a short cast meets the edge with its rim too";
    EXPECT_NEAR(shortGrazing->distance, 0.5f, 1e-3f);
    EXPECT_FALSE(Physics().SphereCast({-1, 1, 1.8f}, 0.5f, {1, 0, 0}, 0.4f)) << "it stops short of the edge";
}

TEST_F(Corridor, OverlapSphereIsExactAndInCreationOrder) {
    Box("Diamond", {0, 1, 10}, {2, 2, 2}, Quat::AngleAxis(45, Vec3::Up()));
    // Inside the diamond's bounding box, near its corner, but outside the shape itself.
    EXPECT_TRUE(Physics().OverlapSphere({1.2f, 1, 11.2f}, 0.2f).empty());
    EXPECT_EQ(Physics().OverlapSphere({0.8f, 1, 10.8f}, 0.2f).size(), 1u);

    // Touching the wall and the key at once, from between them.
    auto both = Physics().OverlapSphere({-1, 1, 0}, 1.0f);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->Object().Name(), "Wall") << "created first";
    EXPECT_EQ(both[1]->Object().Name(), "Key");
    auto noTriggers = Physics().OverlapSphere({-1, 1, 0}, 1.0f, AllLayers, TriggerQuery::Ignore);
    ASSERT_EQ(noTriggers.size(), 1u);
    EXPECT_EQ(noTriggers[0]->Object().Name(), "Wall");
    auto keysOnly = Physics().OverlapSphere({-1, 1, 0}, 1.0f, Physics().Mask({"Interactable"}));
    ASSERT_EQ(keysOnly.size(), 1u);
    EXPECT_EQ(keysOnly[0]->Object().Name(), "Key");
    EXPECT_TRUE(Physics().OverlapSphere({-1, 1, 0}, 0.45f).empty()) << "0.9 from the wall, 0.5 from the key";
    // The key's face lies exactly at the radius: a sphere that just touches a shape overlaps it.
    EXPECT_EQ(Physics().OverlapSphere({-0.5f, 1, 0}, 1.0f).size(), 2u);
    // A sphere of no size finds what holds its centre: a look at one point.
    auto atPoint = Physics().OverlapSphere({-2, 1, 0}, 0);
    ASSERT_EQ(atPoint.size(), 1u);
    EXPECT_EQ(atPoint[0]->Object().Name(), "Key");
}

TEST_F(Corridor, OfTwoHitsAtTheSameDistanceTheEarlierMadeIsTheAnswer) {
    Box("Twin", {0, 1, 0}, {0.2f, 3, 3});  // the wall's very shape and place, made after it
    auto ray = Physics().Raycast(a, b - a, 100, AllLayers, TriggerQuery::Ignore);
    EXPECT_EQ(Name(ray), "Wall");
    auto sweep = Physics().SphereCast(a, 0.25f, b - a, 100, AllLayers, TriggerQuery::Ignore);
    EXPECT_EQ(Name(sweep), "Wall");
}

TEST_F(Corridor, QueriesSeeWhatGameplayMovedOrSwitchedOffThisFrame) {
    RunFrames(2);
    wall->Object().SetPosition({2, 1, 0});
    auto hit = Physics().Raycast(a, b - a, 100, AllLayers, TriggerQuery::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6.9f, kTol) << "no physics step needed to see the move";

    wall->SetEnabled(false);
    EXPECT_FALSE(Physics().Raycast(a, b - a, 100, AllLayers, TriggerQuery::Ignore));
    wall->SetEnabled(true);
    key->Object().SetActive(false);
    EXPECT_EQ(Name(Physics().Raycast(a, b - a, 100)), "Wall");

    wall->SetSize({0.2f, 3, 1});
    EXPECT_FALSE(Physics().Raycast({-5, 1, 0.7f}, {1, 0, 0}, 100)) << "a resized wall is seen at its new size";
    wall->SetCenter({-1, 0, 0});
    hit = Physics().Raycast(a, b - a, 100, AllLayers, TriggerQuery::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.9f, kTol) << "and one whose centre moved, at its new place";

    // A capsule standing up, 1 unit short of the ray above it until it grows.
    auto& post = Object("Post", {0, 0, -3}).AddComponent<platform::CapsuleCollider>();
    post.SetRadius(0.5f);
    post.SetHeight(2);
    const Vec3 over{0, 2, -8};
    EXPECT_FALSE(Physics().Raycast(over, {0, 0, 1}, 10));
    post.SetHeight(5);
    EXPECT_EQ(Name(Physics().Raycast(over, {0, 0, 1}, 10)), "Post");
    // Grown fatter, the post reaches a ray that passed 1 beside its axis; so does a ball.
    const Vec3 beside{-1, 0, -8};
    EXPECT_FALSE(Physics().Raycast(beside, {0, 0, 1}, 10));
    post.SetRadius(1.2f);
    EXPECT_EQ(Name(Physics().Raycast(beside, {0, 0, 1}, 10)), "Post");
    auto& orb = Ball("Orb", {0, 0, 5}, 0.5f);
    EXPECT_FALSE(Physics().Raycast({1, 0, 3}, {0, 0, 1}, 5));
    orb.SetRadius(1.5f);
    EXPECT_EQ(Name(Physics().Raycast({1, 0, 3}, {0, 0, 1}, 5)), "Orb");
}

TEST_F(Corridor, AnObjectIsGoneFromQueriesFromTheMomentItIsDestroyed) {
    RunFrames(1);
    eng->Scenes().Destroy(key->Object());
    // Its collider leaves the world only at the end of the frame; queries pass it by before.
    EXPECT_EQ(Name(Physics().Raycast(a, b - a, 100)), "Wall");
    EXPECT_TRUE(Physics().OverlapSphere({-2, 1, 0}, 0.1f).empty());
    EXPECT_EQ(Name(Physics().SphereCast(a, 0.3f, b - a, 100)), "Wall");
    RunFrames(1);
    EXPECT_EQ(Name(Physics().Raycast(a, b - a, 100)), "Wall");
}

TEST_F(Corridor, AColliderSwitchedOffAndOnKeepsItsPlaceInTheOrder) {
    Box("Twin", {0, 1, 0}, {0.2f, 3, 3});  // the wall's very shape and place, made after the key
    RunFrames(1);
    wall->SetEnabled(false);
    RunFrames(1);
    wall->SetEnabled(true);
    EXPECT_EQ(Name(Physics().Raycast(a, b - a, 100, AllLayers, TriggerQuery::Ignore)), "Wall")
        << "of two hits at one distance, the wall made first is still the answer";
    auto all = Physics().OverlapSphere({-1, 1, 0}, 1.0f);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->Object().Name(), "Wall");
    EXPECT_EQ(all[1]->Object().Name(), "Key");
    EXPECT_EQ(all[2]->Object().Name(), "Twin");
}

TEST_F(PhysicsScene, AnEndlessRayReachesFarAndOneOfNoLengthMeetsOnlyTheFaceItStartsOn) {
    Box("FarWall", {5000, 0, 0}, {1, 10, 10});
    auto far = Physics().Raycast({0, 0, 0}, {1, 0, 0}, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->distance, 4999.5f, 1e-2f);
    EXPECT_FALSE(Physics().Raycast({0, 0, 0}, {1, 0, 0}, 4999));
    auto onFace = Physics().Raycast({4999.5f, 0, 0}, {1, 0, 0}, 0);
    ASSERT_TRUE(onFace) << "a ray of no length from the face meets it where it starts";
    EXPECT_EQ(onFace->distance, 0);
    EXPECT_FALSE(Physics().Raycast({4999.4f, 0, 0}, {1, 0, 0}, 0)) << "and nothing a little off";
}

TEST_F(PhysicsScene, QueriesSeeAMovingBodyExactlyWhereItIsAfterSmallAndLargeMoves) {
    // A kinematic ball of radius 0.5 on a body, moved along z between queries. A short look
    // down and a long ray across each graze it 0.45 from its centre on the side it moved to,
    // and pass 0.55 from it on the side it left.
    auto& ball = Ball("Ball", {0, 1, 0}, 0.5f);
    Body(ball.Object()).SetKinematic(true);
    RunFrames(2);
    float z = 0;
    for (const float move : {0.1f, 0.1f, 3.0f, -0.05f, -6.0f}) {
        z += move;
        ball.Object().SetPosition({0, 1, z});
        const float ahead = z + (move > 0 ? 0.45f : -0.45f), behind = z + (move > 0 ? -0.55f : 0.55f);
        for (const float side : {ahead, behind}) {
            const bool hits = side == ahead;
            EXPECT_EQ(static_cast<bool>(Physics().Raycast({0, 2.5f, side}, {0, -1, 0}, 3)), hits)
                << "short look down at z " << side << ", ball at " << z;
            EXPECT_EQ(static_cast<bool>(Physics().Raycast({-50, 1, side}, {1, 0, 0}, 100)), hits)
                << "long ray at z " << side << ", ball at " << z;
        }
        RunFrames(1);
    }
}

// A cast that looks at one layer only may leave the moves of colliders on other layers (a body's
// own ball, a trigger) for later; any query after it that looks at them sees them where they
// now are, also with no move in between, after a change of layer, or after one left the world.
TEST_F(PhysicsScene, MovesACastDidNotLookAtAreSeenByTheNextQueryThatDoes) {
    const auto ground = platform::LayerMask{1} << 0;
    const auto players = platform::LayerMask{1} << Layer("Player");
    Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    auto& ball = Ball("Ball", {0, 1, 0}, 0.5f);
    Body(ball.Object()).SetKinematic(true);
    ball.Object().SetLayer(Layer("Player"));
    auto& ring = Ball("Ring", {0, 1, 5}, 0.5f);
    ring.SetTrigger(true);
    ring.Object().SetLayer(Layer("Interactable"));
    RunFrames(2);
    auto lookDown = [&] { return Physics().SphereCast({0, 0.6f, 30}, 0.5f, {0, -1, 0}, 0.3f, ground, TriggerQuery::Ignore); };
    auto alongZ = [&](platform::LayerMask mask) {
        return Physics().Raycast({0, 1, -5}, {0, 0, 1}, 100, mask, TriggerQuery::Include);
    };
    auto found = [&](Vec3 at, const char* name) {
        for (const auto& c : Physics().OverlapSphere(at, 0.1f, AllLayers, TriggerQuery::Include))
            if (c->Object().Name() == name) return true;
        return false;
    };

    ball.Object().SetPosition({0, 1, 10});
    ring.Object().SetPosition({0, 1, 20});
    ASSERT_TRUE(lookDown()) << "the ground is there";
    auto hit = alongZ(players);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 14.5f, kTol) << "the ball where it went, no move since the last cast";
    EXPECT_TRUE(found({0, 1, 20}, "Ring"));
    EXPECT_FALSE(found({0, 1, 5}, "Ring"));

    ball.Object().SetPosition({0, 1, 15});
    ASSERT_TRUE(lookDown());
    ball.Object().SetLayer(0);
    hit = Physics().Raycast({0, 1, -5}, {0, 0, 1}, 100, ground, TriggerQuery::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 19.5f, kTol) << "the ball, now on the cast's layer, where it went";

    ball.Object().SetPosition({0, 1, 25});
    ring.Object().SetPosition({0, 1, 40});
    ball.Object().SetLayer(Layer("Player"));
    ASSERT_TRUE(lookDown());
    ball.SetEnabled(false);
    EXPECT_FALSE(found({0, 1, 25}, "Ball")) << "left the world while its move waited";
    EXPECT_TRUE(found({0, 1, 40}, "Ring"));
    RunFrames(2);
    EXPECT_TRUE(found({0, 1, 40}, "Ring"));
}

TEST_F(PhysicsScene, CastsMeetARoundedShapeOnItsSurfaceFacingOut) {
    Ball("Orb", {0, 1, 0}, 0.5f);
    // A ray 0.3 above the centre meets the surface at x = -0.4, where it faces (-0.8, 0.6, 0).
    auto ray = Physics().Raycast({-5, 1.3f, 0}, {1, 0, 0}, 10);
    ASSERT_TRUE(ray);
    EXPECT_NEAR(ray->distance, 4.6f, kTol);
    ExpectNear(ray->point, {-0.4f, 1.3f, 0});
    ExpectNear(ray->normal, {-0.8f, 0.6f, 0});
    // A sphere of radius 0.5 along the centre line stops 1 short of the centre, rim to rim.
    auto sweep = Physics().SphereCast({-5, 1, 0}, 0.5f, {1, 0, 0}, 10);
    ASSERT_TRUE(sweep);
    EXPECT_NEAR(sweep->distance, 4.0f, kTol);
    ExpectNear(sweep->point, {-0.5f, 1, 0});
    ExpectNear(sweep->normal, {-1, 0, 0});
}

TEST_F(PhysicsScene, ClosestPointOfRotatedBoxAndOffsetSphere) {
    auto& diamond = Box("Diamond", {0, 0, 0}, {2, 2, 2}, Quat::AngleAxis(45, Vec3::Up()));
    const float r2 = std::sqrt(2.0f);
    ExpectNear(diamond.ClosestPoint({0.3f, 0.5f, 0.2f}), {0.3f, 0.5f, 0.2f});  // inside: the point itself
    ExpectNear(diamond.ClosestPoint({3, 0, 0}), {r2, 0, 0});                 // nearest is a vertical edge
    ExpectNear(diamond.ClosestPoint({3, 5, 0}), {r2, 1, 0});
    ExpectNear(diamond.ClosestPoint({2, 0, 2}), {r2 / 2, 0, r2 / 2});        // on the face, along its normal
    const auto bounds = diamond.WorldBounds();
    ExpectNear(bounds.min, {-r2, -1, -r2});
    ExpectNear(bounds.max, {r2, 1, r2});

    // A sphere whose centre sits 1 above its object, on an object tipped over onto its side.
    auto& ball = Ball("Ball", {5, 0, 0}, 0.5f);
    ball.SetCenter({0, 1, 0});
    ball.Object().SetRotation(Quat::AngleAxis(90, Vec3::Forward()));
    ExpectNear(ball.ClosestPoint({4.1f, 0.1f, 0}), {4.1f, 0.1f, 0});
    ExpectNear(ball.ClosestPoint({0, 0, 0}), {3.5f, 0, 0});
    ExpectNear(ball.ClosestPoint({4, 3, 0}), {4, 0.5f, 0});
    ExpectNear(ball.WorldBounds().min, {3.5f, -0.5f, -0.5f});
}

TEST_F(PhysicsScene, CapsuleStandsAlongItsObjectsUpAxis) {
    auto& capsule = Object("Pillar", {0, 0, 0}, Quat::AngleAxis(90, Vec3::Right())).AddComponent<platform::CapsuleCollider>();
    capsule.SetRadius(0.5f);
    capsule.SetHeight(3);
    // Turned about x, the capsule's axis lies along z: caps at z = +-1, reach +-1.5.
    ExpectNear(capsule.WorldBounds().min, {-0.5f, -0.5f, -1.5f});
    ExpectNear(capsule.ClosestPoint({0, 0, 5}), {0, 0, 1.5f});
    ExpectNear(capsule.ClosestPoint({0, 2, 0.5f}), {0, 0.5f, 0.5f});
    auto hit = Physics().Raycast({0, 0, -5}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 3.5f, kTol);
}

TEST_F(PhysicsScene, LayersByNameAndIndex) {
    EXPECT_EQ(Physics().LayerIndex("Player"), 8);
    EXPECT_EQ(Physics().LayerIndex("Default"), 0) << "built in";
    EXPECT_EQ(Physics().LayerIndex("Ignore Raycast"), 2) << "built in";
    EXPECT_EQ(Physics().LayerIndex("Nowhere"), -1);
    for (const char* unused : {"TransparentFX", "Water", "UI"}) EXPECT_EQ(Physics().LayerIndex(unused), -1) << unused;
    for (int index : {1, 4, 5}) EXPECT_EQ(Physics().LayerName(index), "") << index;
    EXPECT_EQ(Physics().LayerName(11), "Jail");
    EXPECT_EQ(Physics().LayerName(30), "");
    EXPECT_EQ(Physics().Mask({"Player", "Enemy", "Nowhere"}), (1 << 8) | (1 << 9));
}

TEST_F(PhysicsScene, BadShapeSizesAreRefusedWithALogLine) {
    auto& box = Box("Crate", {0, 0, 0}, {1, 1, 1});
    box.SetSize({1, -2, 1});
    EXPECT_EQ(box.Size(), (Vec3{1, 1, 1}));
    auto& ball = Ball("Ball", {0, 0, 0}, 0.5f);
    ball.SetRadius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(ball.Radius(), 0.5f);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "Crate"), 1u);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "Ball"), 1u);
}

TEST_F(PhysicsScene, EverySizeOfEveryShapeIsCheckedAndSizesOfZeroAreTaken) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto& box = Box("Crate", {10, 0, 0}, {1, 1, 1});
    auto& capsule = Object("Post", {0, 0, 0}).AddComponent<platform::CapsuleCollider>();
    auto& ball = Ball("Ball", {-10, 0, 0}, 0.5f);
    for (const Vec3 bad : {Vec3{-1, 1, 1}, Vec3{1, 1, -2}, Vec3{1, 1, nan}}) {
        box.SetSize(bad);
        EXPECT_EQ(box.Size(), (Vec3{1, 1, 1})) << bad;
    }
    for (const float bad : {-1.0f, nan}) {
        capsule.SetHeight(bad);
        capsule.SetRadius(bad);
        ball.SetRadius(bad);
    }
    EXPECT_EQ(capsule.Height(), 2);
    EXPECT_EQ(capsule.Radius(), 0.5f);
    EXPECT_EQ(ball.Radius(), 0.5f);
    const auto errors = [&] { return eng->Log().Count(engine::RecordingLog::Level::Error); };
    EXPECT_EQ(errors(), 9u) << "one line for each size refused";

    box.SetSize({2, 0, 2});
    ball.SetRadius(0);
    capsule.SetHeight(0);
    EXPECT_EQ(box.Size(), (Vec3{2, 0, 2})) << "a flat box";
    EXPECT_EQ(ball.Radius(), 0);
    EXPECT_EQ(capsule.Height(), 0);
    EXPECT_EQ(errors(), 9u) << "sizes of zero are no error";
    auto hit = Physics().Raycast({10, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit) << "the flat box is still there to be hit";
    EXPECT_NEAR(hit->distance, 5, kTol);
}

}  // namespace
