#include <gtest/gtest.h>

#include <functional>

#include "engine/Engine.h"

namespace {

using platform::Routine;

// Counts its steps through a routine chosen by the test.
class Stepper : public platform::Component {
public:
    std::vector<double> wokeAt;  ///< game time at each resume
    std::vector<std::int64_t> wokeInFrame;
    std::vector<double> realAt;  ///< real time at each resume

    Routine WaitTwice(double seconds) {
        co_await platform::Wait(seconds);
        Mark();
        co_await platform::Wait(seconds);
        Mark();
    }
    Routine FramesApart() {
        co_await platform::NextFrame();
        Mark();
        co_await platform::WaitFrames(3);
        Mark();
    }
    Routine Forever() {
        while (true) {
            co_await platform::NextFrame();
            Mark();
        }
    }
    Routine StopsAllItsOwn() {
        co_await platform::NextFrame();
        Mark();
        StopAllRoutines();
        co_await platform::NextFrame();
        Mark();  // never reached
    }
    Routine StopsItself(platform::RoutineHandle* self) {
        co_await platform::NextFrame();
        Mark();
        StopRoutine(*self);
        co_await platform::NextFrame();
        Mark();  // never reached
    }
    Routine WaitReal(double seconds) {
        co_await platform::WaitRealtime(seconds);
        Mark();
    }
    Routine Fails() {
        co_await platform::NextFrame();
        throw std::runtime_error("routine went wrong");
    }

private:
    void Mark() {
        realAt.push_back(Clock().RealTime());
        wokeAt.push_back(Clock().Time());
        wokeInFrame.push_back(Clock().FrameCount());
    }
};

struct RoutineFixture : ::testing::Test {
    engine::Engine eng;
    platform::Handle<platform::SceneObject> obj = eng.Scenes().CreateObject("stepper");
    Stepper& stepper = obj->AddComponent<Stepper>();

    void Frames(int n, float seconds = 1.0f / 60) {
        for (int i = 0; i < n; ++i) eng.Frame(seconds);
    }
};

TEST_F(RoutineFixture, WaitSecondsResumesAtFirstFrameAtOrAfterTheTime) {
    auto h = stepper.StartRoutine(stepper.WaitTwice(0.5));
    EXPECT_TRUE(h.IsRunning());
    Frames(29, 1.0f / 60);  // 0.483 s
    EXPECT_TRUE(stepper.wokeAt.empty());
    Frames(2, 1.0f / 60);
    ASSERT_EQ(stepper.wokeAt.size(), 1u);
    EXPECT_NEAR(stepper.wokeAt[0], 0.5, 1.0 / 60 + 1e-6);
    Frames(31);
    EXPECT_EQ(stepper.wokeAt.size(), 2u);
    EXPECT_FALSE(h.IsRunning());
}

// The frame that reaches the wait resumes it: frames of a quarter second add up to it exactly,
// and frames of 0.02f (a hair below 0.02 s, at 50 a second) to a hair less than it, which
// must not hold the routine back a frame.
TEST(RoutineWait, ResumesInTheFrameThatReachesTheTime) {
    struct Case {
        float frameSeconds;
        double wait;
        std::int64_t firstWake, secondWake;  // frame numbers, counting the one before the start
    };
    for (const Case c : {Case{0.25f, 0.5, 3, 5}, Case{0.02f, 0.1, 6, 11}, Case{0.02f, 1.0, 51, 101}}) {
        SCOPED_TRACE(testing::Message() << c.wait << " s in frames of " << c.frameSeconds << " s");
        engine::Engine eng;
        auto obj = eng.Scenes().CreateObject("stepper");
        Stepper& stepper = obj->AddComponent<Stepper>();
        eng.Frame(c.frameSeconds);  // frame 1
        stepper.StartRoutine(stepper.WaitTwice(c.wait));
        for (std::int64_t frame = 2; frame <= c.secondWake; ++frame) eng.Frame(c.frameSeconds);
        EXPECT_EQ(stepper.wokeInFrame, (std::vector<std::int64_t>{c.firstWake, c.secondWake}));
        EXPECT_NEAR(stepper.wokeAt.at(0), c.frameSeconds * (c.firstWake), 1e-6);
    }
}

TEST_F(RoutineFixture, WaitZeroStillWaitsForTheNextFrame) {
    eng.Frame();
    stepper.StartRoutine(stepper.WaitTwice(0));
    EXPECT_TRUE(stepper.wokeAt.empty());
    eng.Frame();
    EXPECT_EQ(stepper.wokeInFrame, (std::vector<std::int64_t>{2}));
}

TEST_F(RoutineFixture, FramesAreCountedNotTimed) {
    eng.Frame();  // frame 1
    stepper.StartRoutine(stepper.FramesApart());
    Frames(5, 0.25f);
    EXPECT_EQ(stepper.wokeInFrame, (std::vector<std::int64_t>{2, 5}));
}

TEST_F(RoutineFixture, StoppedByHandleAndByItself) {
    auto forever = stepper.StartRoutine(stepper.Forever());
    Frames(3);
    stepper.StopRoutine(forever);
    EXPECT_FALSE(forever.IsRunning());
    Frames(3);
    EXPECT_EQ(stepper.wokeAt.size(), 3u);

    stepper.wokeAt.clear();
    platform::RoutineHandle self;
    self = stepper.StartRoutine(stepper.StopsItself(&self));
    Frames(4);
    EXPECT_EQ(stepper.wokeAt.size(), 1u);
    EXPECT_FALSE(self.IsRunning());
    stepper.StopRoutine(self);  // a finished handle is ignored
    stepper.StopRoutine({});

    // StopAllRoutines from inside one of them ends that one too, once it has suspended.
    stepper.wokeAt.clear();
    auto all = stepper.StartRoutine(stepper.StopsAllItsOwn());
    Frames(4);
    EXPECT_EQ(stepper.wokeAt.size(), 1u);
    EXPECT_FALSE(all.IsRunning());
}

TEST_F(RoutineFixture, EndWhenTheObjectIsDestroyedOrDeactivated) {
    auto a = stepper.StartRoutine(stepper.Forever());
    Frames(2);
    obj->SetActive(false);
    EXPECT_FALSE(a.IsRunning());
    obj->SetActive(true);
    auto b = stepper.StartRoutine(stepper.Forever());
    Frames(1);
    const auto woke = stepper.wokeAt.size();
    eng.Scenes().Destroy(*obj);
    Frames(3);
    EXPECT_FALSE(b.IsRunning());
    EXPECT_FALSE(obj);
    EXPECT_EQ(eng.Routines().Count(), 0u);
    EXPECT_GE(woke, 3u);
}

// Each of a component's routines ends with its object's deactivation or StopAllRoutines, and
// only that component's: a routine of another component on the same object goes on.
TEST_F(RoutineFixture, EveryRoutineOfTheComponentEndsAndOnlyItsOwn) {
    struct Case {
        const char* how;
        std::function<void(Stepper&, platform::SceneObject&)> end;
        bool othersGoOn;
    };
    const Case cases[] = {
        {"StopAllRoutines", [](Stepper& s, platform::SceneObject&) { s.StopAllRoutines(); }, true},
        {"object deactivated", [](Stepper&, platform::SceneObject& o) { o.SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto object = eng.Scenes().CreateObject(c.how);
        auto& mine = object->AddComponent<Stepper>();
        auto& neighbour = object->AddComponent<Stepper>();
        auto first = mine.StartRoutine(mine.Forever());
        auto second = mine.StartRoutine(mine.Forever());
        auto third = mine.StartRoutine(mine.WaitTwice(10));
        auto other = neighbour.StartRoutine(neighbour.Forever());
        Frames(2);
        c.end(mine, *object);
        EXPECT_FALSE(first.IsRunning());
        EXPECT_FALSE(second.IsRunning());
        EXPECT_FALSE(third.IsRunning());
        EXPECT_EQ(other.IsRunning(), c.othersGoOn);
        const auto woke = mine.wokeAt.size();
        Frames(2);
        EXPECT_EQ(mine.wokeAt.size(), woke);
        EXPECT_EQ(neighbour.wokeAt.size(), c.othersGoOn ? 4u : 2u);
    }
}

// Switching the component off leaves its routines running: they end with the object's
// activation, not with the component's flag.
TEST_F(RoutineFixture, DisablingTheComponentLeavesItsRoutinesRunning) {
    auto h = stepper.StartRoutine(stepper.Forever());
    Frames(1);
    stepper.SetEnabled(false);
    Frames(2);
    EXPECT_TRUE(h.IsRunning());
    EXPECT_EQ(stepper.wokeAt.size(), 3u);
}

// Removing one component ends its routines at the end of that frame, even while something (a
// callback that captured it) keeps the component itself alive; its neighbour's go on.
TEST_F(RoutineFixture, ADestroyedComponentsRoutinesEndWithIt) {
    auto& neighbour = obj->AddComponent<Stepper>();
    auto mine = stepper.StartRoutine(stepper.Forever());
    auto other = neighbour.StartRoutine(neighbour.Forever());
    Frames(1);
    const auto held = stepper.shared_from_this();
    eng.Scenes().Destroy(stepper);
    Frames(1);
    EXPECT_FALSE(mine.IsRunning()) << "gone with its owner as the frame ended";
    const auto woke = stepper.wokeAt.size();
    Frames(2);
    EXPECT_EQ(stepper.wokeAt.size(), woke);
    EXPECT_TRUE(other.IsRunning());
    EXPECT_EQ(neighbour.wokeAt.size(), 4u);
}

TEST_F(RoutineFixture, RoutineOnInactiveObjectIsRefused) {
    obj->SetActive(false);
    auto h = stepper.StartRoutine(stepper.Forever());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(eng.Log().Count(engine::RecordingLog::Level::Error, "inactive"), 1u);
}

TEST_F(RoutineFixture, DelayedCallAndFailingRoutine) {
    int calls = 0;
    stepper.Invoke([&] { ++calls; }, 1.0);
    stepper.StartRoutine(stepper.Fails());
    Frames(59);
    EXPECT_EQ(calls, 0);
    Frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(eng.Log().Count(engine::RecordingLog::Level::Error, "routine went wrong"), 1u);

    // The delay is game time: a slowed clock holds the call back.
    eng.Clock().SetTimeScale(0.5f);
    stepper.Invoke([&] { ++calls; }, 0.5);
    Frames(50);  // 0.83 s of real time, 0.42 s of game time
    EXPECT_EQ(calls, 1);
    Frames(20);
    EXPECT_EQ(calls, 2);
}

TEST_F(RoutineFixture, GameTimeScaleSlowsWaitsButNotRealTimeWaits) {
    eng.Clock().SetTimeScale(0.5f);
    stepper.StartRoutine(stepper.WaitTwice(0.5));
    Frames(60);  // one real second = half a game second
    EXPECT_EQ(stepper.wokeAt.size(), 1u);
    EXPECT_NEAR(eng.Clock().RealTime(), 1.0, 1e-4);
    EXPECT_NEAR(eng.Clock().Time(), 0.5, 1e-4);
    // Game and real time have parted by now: the second wait is measured on the game clock too.
    Frames(59);
    EXPECT_EQ(stepper.wokeAt.size(), 1u);
    Frames(1);
    ASSERT_EQ(stepper.wokeAt.size(), 2u);
    EXPECT_NEAR(stepper.wokeAt[1], 1.0, 1e-4);
}

// Real-time waits keep to the real clock whatever the time scale, even when game time stands.
TEST_F(RoutineFixture, RealTimeWaitsIgnoreTheTimeScale) {
    for (float scale : {0.5f, 0.0f}) {
        SCOPED_TRACE(scale);
        stepper.wokeAt.clear();
        stepper.realAt.clear();
        eng.Clock().SetTimeScale(scale);
        const double startedAt = eng.Clock().RealTime();
        stepper.StartRoutine(stepper.WaitReal(0.5));
        Frames(29, 1.0f / 60);
        EXPECT_TRUE(stepper.realAt.empty());
        Frames(2, 1.0f / 60);
        ASSERT_EQ(stepper.realAt.size(), 1u);
        EXPECT_NEAR(stepper.realAt[0] - startedAt, 0.5, 1.0 / 60 + 1e-6);
    }
}

}  // namespace
