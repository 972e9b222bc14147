#include <memory>
#include <string>
#include <vector>

#include "platform/AudioSource.h"
#include "survivor/FootSteps.h"
#include "tests/engine/locomotion/WalkScene.h"

namespace {

using platform::Vec3;
using survivor::FootSteps;

struct Heard {
    double at;
    std::string clip;
};

/// A character walking at 4 units per second on the walk scene's floor, with footsteps.
struct StepWorld : locotest::WalkWorld {
    platform::LocomotionController& walker;
    FootSteps& steps;
    platform::AudioSource& audio;
    std::vector<Heard> heard;
    double now = 0;

    explicit StepWorld(Vec3 start = {}, int clips = 3)
        : walker(Character(start)),
          steps(walker.Object().AddComponent<FootSteps>()),
          audio(Object("FootStepAudio", {}).AddComponent<platform::AudioSource>()) {
        walker.SetSpeed(4, 4);
        steps.FootAudioSrc = platform::Handle<platform::AudioSource>(&audio);
        for (int i = 1; i <= clips; ++i)
            steps.m_FootstepSounds.push_back(
                std::make_shared<platform::AudioClip>(platform::AudioClip{"step" + std::to_string(i), 0.3f}));
    }
    void Run(float seconds) {
        Play(seconds, 60, [&] {
            now += 1.0 / 60;
            if (audio.OneShotCount() > static_cast<int>(heard.size())) heard.push_back({now, audio.LastOneShot()});
        });
    }
};

TEST(FootSteps, AStepEveryDistanceWalkedNeverTheSameClipTwiceAndNoneStandingStill) {
    StepWorld world;
    world.Run(2);
    EXPECT_TRUE(world.heard.empty()) << "standing still, from the start";

    world.Input().SetAxis("Vertical", 1);
    world.Run(9);
    // 4 units per second, a step every 1.8 units: about every 0.45 s.
    ASSERT_GE(world.heard.size(), 19u);
    EXPECT_LE(world.heard.size(), 20u);
    for (std::size_t i = 1; i < world.heard.size(); ++i) {
        EXPECT_NEAR(world.heard[i].at - world.heard[i - 1].at, 0.45, 0.02) << "step " << i;
        EXPECT_NE(world.heard[i].clip, world.heard[i - 1].clip) << "step " << i;
    }
    std::vector<std::string> used;
    for (const auto& h : world.heard)
        if (std::find(used.begin(), used.end(), h.clip) == used.end()) used.push_back(h.clip);
    EXPECT_EQ(used.size(), 3u) << "every clip gets its turn";

    world.Input().SetAxis("Vertical", 0);
    const std::size_t walked = world.heard.size();
    world.Run(2);
    EXPECT_EQ(world.heard.size(), walked) << "stopping stops the steps";
    world.errors.Check();
}

TEST(FootSteps, LandingPlaysOneStep) {
    StepWorld world({0, 1.5f, 0});
    world.Run(0.2f);
    EXPECT_TRUE(world.heard.empty()) << "in the air";
    world.Run(1.8f);
    ASSERT_EQ(world.heard.size(), 1u) << "one step at the landing";
    EXPECT_GT(world.heard[0].at, 0.35) << "once down, not when it appeared";
    EXPECT_LT(world.heard[0].at, 0.7);
    world.errors.Check();
}

TEST(FootSteps, WithFewerThanTwoClipsTheOneThereIsPlaysOrNothing) {
    for (int clips : {1, 0}) {
        SCOPED_TRACE(std::to_string(clips) + " clips");
        StepWorld world({}, clips);
        world.Input().SetAxis("Vertical", 1);
        world.Run(2);
        if (clips == 1) {
            EXPECT_GE(world.heard.size(), 4u);
            for (const auto& h : world.heard) EXPECT_EQ(h.clip, "step1");
        } else {
            EXPECT_TRUE(world.heard.empty());
        }
        EXPECT_GT(world.walker.Object().Position().z, 7) << "walking goes on";
        world.errors.Check();
    }
}

TEST(FootSteps, ALongFallThroughATriggerVolumePlaysNoStepBeforeTheLanding) {
    // Six units of falling would be more than three steps of walking; only ground counts, and a
    // trigger volume on the ground's layer on the way down is not ground.
    StepWorld world({0, 6, 0});
    world.Box("Volume", {0, 3, 0}, {4, 1, 4}).SetTrigger(true);
    world.Run(2.5f);
    ASSERT_EQ(world.heard.size(), 1u) << "one step, at the landing";
    EXPECT_GT(world.heard[0].at, 1.0) << "a drop of 6 units takes about 1.1 s";
    world.errors.Check();
}

TEST(FootSteps, WithoutGroundLayersTheFirstLayerIsTheGround) {
    StepWorld world;
    world.steps.groundLayers = 0;  // as a character set up without any would have it
    world.Input().SetAxis("Vertical", 1);
    world.Run(2);
    EXPECT_GE(world.heard.size(), 3u) << "the floor, on the first layer, is ground";
    world.errors.Check();
}

// The distance walked before leaving the ground counts on after the landing: a character 0.3
// units short of its next step when it went over the edge plays the landing's step, and its
// next one after 0.3 units more of walking (0.075 s at 4 units per second), not after 1.8.
TEST(FootSteps, TheDistanceWalkedBeforeAFallCountsTowardsTheNextStepAfterTheLanding) {
    StepWorld world({0, 1.5f, 0});
    world.steps.stepCycleProgress = 1.5f;
    world.Input().SetAxis("Vertical", 1);
    world.Run(1.5f);
    ASSERT_GE(world.heard.size(), 2u);
    EXPECT_LT(world.heard[1].at - world.heard[0].at, 0.15) << "the walk before the fall was kept";
    world.errors.Check();
}

// Leaving the ground plays nothing: a character standing on a box that goes falls to the floor
// below with one step, at the landing.
TEST(FootSteps, LeavingTheGroundPlaysNoStep) {
    StepWorld world({0, 1.5f, 0});
    auto& box = world.Box("Box", {0, 0.75f, 0}, {4, 1.5f, 4});
    world.Run(0.3f);
    ASSERT_TRUE(world.heard.empty()) << "standing on the box";
    world.eng->Scenes().Destroy(box.Object());
    std::vector<float> heights;  // the character's height at each step
    world.Play(1.5f, 60, [&] {
        world.now += 1.0 / 60;
        if (world.audio.OneShotCount() > static_cast<int>(world.heard.size())) {
            world.heard.push_back({world.now, world.audio.LastOneShot()});
            heights.push_back(world.walker.Object().Position().y);
        }
    });
    ASSERT_LT(world.walker.Object().Position().y, 0.05f) << "it fell to the floor";
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_LT(heights[0], 0.35f) << "the step is the landing's";
    world.errors.Check();
}

}  // namespace
