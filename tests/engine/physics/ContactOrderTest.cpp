// Contact events reach the components in the order of the colliders' joining, whatever the
// order the engine happens to find the pairs in from one step to the next.

#include <string>
#include <vector>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using physicstest::PhysicsScene;
using physicstest::StepMover;
using platform::Vec3;

// Two zones far apart and two balls that swap zones between two steps: both steps have two
// pairs, found in the balls' order, which is the zones' order in one step and not in the other.
TEST_F(PhysicsScene, PairsThatSwapBetweenStepsAreReportedInJoiningOrder) {
    const Vec3 zone1{0, 0, 0}, zone2{20, 0, 0};
    Box("Zone1", zone1, {2, 2, 2}).SetTrigger(true);
    Box("Zone2", zone2, {2, 2, 2}).SetTrigger(true);
    auto& ball3 = Ball("Ball3", zone2, 0.5f);
    auto& ball4 = Ball("Ball4", zone1, 0.5f);
    Body(ball3.Object()).SetKinematic(true);
    Body(ball4.Object()).SetKinematic(true);
    Probe(ball3.Object(), "ball3");
    Probe(ball4.Object(), "ball4");
    auto& clock = Object("Clock", {0, 50, 0}).AddComponent<StepMover>();

    RunUntilStep(clock, 2);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"ball4:enter:Zone1", "ball3:enter:Zone2", "ball4:stay:Zone1",
                                                      "ball3:stay:Zone2"}))
        << "zone 1 first: it joined first";
    for (int swap = 0; swap < 2; ++swap) {
        SCOPED_TRACE(swap);
        rec.Clear();
        const bool swapped = swap == 0;
        ball3.Object().SetPosition(swapped ? zone1 : zone2);
        ball4.Object().SetPosition(swapped ? zone2 : zone1);
        RunUntilStep(clock, clock.steps + 1);
        const std::vector<std::string> expected =
            swapped ? std::vector<std::string>{"ball4:exit:Zone1", "ball3:exit:Zone2", "ball3:enter:Zone1",
                                               "ball4:enter:Zone2"}
                    : std::vector<std::string>{"ball3:exit:Zone1", "ball4:exit:Zone2", "ball4:enter:Zone1",
                                               "ball3:enter:Zone2"};
        EXPECT_EQ(rec.entries, expected);
        rec.Clear();
        RunUntilStep(clock, clock.steps + 1);
        const std::vector<std::string> stays =
            swapped ? std::vector<std::string>{"ball3:stay:Zone1", "ball4:stay:Zone2"}
                    : std::vector<std::string>{"ball4:stay:Zone1", "ball3:stay:Zone2"};
        EXPECT_EQ(rec.entries, stays);
    }
}

// In one step a ball made first moves out of a zone and a later one leaves the world in it: the
// exits of what left the world come first, then those of pairs that parted, whatever their orders.
TEST_F(PhysicsScene, ExitsOfCollidersThatLeftTheWorldComeBeforeThoseOfPairsThatParted) {
    Box("Zone", {0, 0, 0}, {2, 2, 2}).SetTrigger(true);
    auto& walker = Ball("Walker", {0, 0, 0}, 0.5f);
    auto& vanisher = Ball("Vanisher", {0, 0, 0}, 0.5f);
    for (auto* ball : {&walker, &vanisher}) {
        Body(ball->Object()).SetKinematic(true);
        Probe(ball->Object(), ball->Object().Name());
    }
    eng->Frame(0.02f);
    rec.Clear();
    walker.Object().SetPosition({5, 0, 0});
    vanisher.SetEnabled(false);
    eng->Frame(0.02f);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"Vanisher:exit:Zone", "Walker:exit:Zone"}));
}

}  // namespace
