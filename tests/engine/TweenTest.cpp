#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Tween.h"
#include "tests/support/ErrorWatch.h"

namespace {

using platform::Quat;
using platform::Vec3;

/// A door-like object to turn, on a parent tilted so that its own up axis is not the world's.
struct TweenWorld {
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    testsupport::ErrorWatch errors;
    platform::SceneObject* door = nullptr;
    platform::Tween* tween = nullptr;
    Quat start = Quat::AngleAxis(30, Vec3::Up());

    TweenWorld() {
        errors.Watch(eng->Log(), "peer");
        auto frame = eng->Scenes().CreateObject("Frame");
        frame->SetRotation(Quat::AngleAxis(20, Vec3::Right()));
        door = eng->Scenes().CreateObject("Door").Get();
        door->SetParent(frame, false);
        door->SetLocalRotation(start);
        tween = &door->AddComponent<platform::Tween>();
    }
    /// Degrees the door has turned about its own up axis since it started.
    float Turned() const {
        const Vec3 ahead = start.Inverse() * door->LocalRotation() * Vec3::Forward();
        EXPECT_NEAR(ahead.y, 0, 1e-4f) << "turned about its own up axis only";
        return std::atan2(ahead.x, ahead.z) * 180 / 3.14159265f;
    }
    void Frames(int n, float seconds) {
        for (int i = 0; i < n; ++i) eng->Frame(seconds);
    }
};

struct PaceCase {
    int fps;
    float timeScale;
};

TEST(Tween, TurnsEvenlyOverGameTimeAndCallsBackOnceAtTheEnd) {
    // At 50 frames a second the frame times summed fall a hair short of the turn's time.
    for (const PaceCase c : {PaceCase{60, 1}, PaceCase{10, 1}, PaceCase{50, 1}, PaceCase{60, 0.5f}}) {
        SCOPED_TRACE("fps " + std::to_string(c.fps) + ", time scale " + std::to_string(c.timeScale));
        TweenWorld w;
        w.eng->Clock().SetTimeScale(c.timeScale);
        int calls = 0;
        w.tween->RotateAroundLocalUp(90, 0.5f, [&] { ++calls; });
        const float frame = 1.0f / static_cast<float>(c.fps);
        const int framesToEnd = static_cast<int>(std::lround(0.5f / (frame * c.timeScale)));
        for (int i = 1; i < framesToEnd; ++i) {
            w.eng->Frame(frame);
            EXPECT_NEAR(w.Turned(), 90.0f * static_cast<float>(i) / static_cast<float>(framesToEnd), 0.01f) << i;
            EXPECT_EQ(calls, 0) << i;
        }
        w.eng->Frame(frame);
        EXPECT_NEAR(w.Turned(), 90, 1e-3f);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(w.tween->Running(), 0);
        w.Frames(10, frame);
        EXPECT_NEAR(w.Turned(), 90, 1e-3f);
        EXPECT_EQ(calls, 1);
        w.errors.Check();
    }
}

TEST(Tween, TurnsAtTheSameTimeAddUp) {
    TweenWorld w;
    std::vector<std::string> done;
    w.tween->RotateAroundLocalUp(90, 0.5f, [&] { done.push_back("first"); });
    w.Frames(12, 1 / 60.f);  // 0.2 s
    w.tween->RotateAroundLocalUp(90, 0.5f, [&] { done.push_back("second"); });
    EXPECT_EQ(w.tween->Running(), 2);
    w.Frames(18, 1 / 60.f);  // 0.5 s
    EXPECT_EQ(done, std::vector<std::string>{"first"});
    w.Frames(12, 1 / 60.f);  // 0.7 s
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
    EXPECT_NEAR(std::fabs(w.Turned()), 180, 1e-2f) << "half a turn in all";
    w.errors.Check();
}

// A callback that starts the next turn, as a door that swings back does: the new turn begins in
// the next frame, not in the one the first ended in.
TEST(Tween, ATurnStartedFromACallbackBeginsInTheNextFrame) {
    TweenWorld w;
    int backCalls = 0;
    w.tween->RotateAroundLocalUp(90, 0.5f, [&] { w.tween->RotateAroundLocalUp(-90, 0.5f, [&] { ++backCalls; }); });
    w.Frames(30, 1 / 60.f);
    EXPECT_NEAR(w.Turned(), 90, 1e-3f) << "the turn back has not moved yet";
    EXPECT_EQ(w.tween->Running(), 1);
    w.Frames(29, 1 / 60.f);
    EXPECT_EQ(backCalls, 0);
    w.Frames(1, 1 / 60.f);
    EXPECT_EQ(backCalls, 1);
    EXPECT_NEAR(w.Turned(), 0, 1e-3f);
    w.errors.Check();
}

TEST(Tween, ATurnOfADestroyedObjectEndsWithoutCallingBack) {
    TweenWorld w;
    bool called = false;
    w.tween->RotateAroundLocalUp(90, 0.5f, [&] { called = true; });
    w.Frames(29, 1 / 60.f);
    w.eng->Scenes().Destroy(*w.door);  // in the frame before the one its turn ends in
    w.Frames(5, 1 / 60.f);
    EXPECT_FALSE(called);
    w.errors.Check();
}

TEST(Tween, ATurnOfNoTimeEndsAtTheNextFrameAndBadNumbersAreRefused) {
    TweenWorld w;
    bool called = false;
    w.tween->RotateAroundLocalUp(45, 0, [&] { called = true; });
    EXPECT_FALSE(called);
    w.eng->Frame(1 / 60.f);
    EXPECT_TRUE(called);
    EXPECT_NEAR(w.Turned(), 45, 1e-3f);

    w.errors.Expect("was refused");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (auto [degrees, seconds] : {std::pair{nan, 1.0f}, {90.0f, inf}, {inf, 1.0f}}) {
        w.tween->RotateAroundLocalUp(degrees, seconds, [] { ADD_FAILURE() << "refused turns never call back"; });
        EXPECT_EQ(w.tween->Running(), 0);
    }
    w.Frames(70, 1 / 60.f);
    EXPECT_NEAR(w.Turned(), 45, 1e-3f);
    EXPECT_EQ(w.errors.Count("was refused"), 3u);
    w.errors.Check();
}

}  // namespace
