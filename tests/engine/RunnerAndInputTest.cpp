#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/RealtimeRunner.h"
#include "engine/VirtualRunner.h"

namespace {

class KeyWatcher : public platform::Component {
public:
    std::vector<std::int64_t> pFrames, escapeFrames;
    float horizontal = 0;

protected:
    void OnFrame() override {
        if (Input().GetKeyDown(platform::KeyCode::P)) pFrames.push_back(Clock().FrameCount());
        if (Input().GetKeyDown("Escape")) escapeFrames.push_back(Clock().FrameCount());
        horizontal = Input().GetAxis("Horizontal");
    }
};

TEST(HeadlessInput, APressIsDownForExactlyOneFrame) {
    engine::Engine eng;
    auto& w = eng.Scenes().CreateObject("w")->AddComponent<KeyWatcher>();
    eng.Frame();
    eng.Input().Press(platform::KeyCode::P);
    eng.Input().Press(platform::KeyCodeFromName("escape"));
    eng.Input().SetAxis("Horizontal", 3.0f);
    eng.Frame();
    EXPECT_FALSE(eng.Input().GetKeyDown(platform::KeyCode::P)) << "down during its frame, not after it";
    eng.Frame();
    EXPECT_EQ(w.pFrames, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(w.escapeFrames, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(static_cast<int>(platform::KeyCode::Escape), 27);
    EXPECT_FLOAT_EQ(w.horizontal, 1.0f) << "axes are clamped";
    EXPECT_EQ(platform::KeyCodeFromName("P"), platform::KeyCode::P);
    EXPECT_EQ(platform::KeyCodeFromName("no such key"), platform::KeyCode::None);
}

// Notes, each frame, how the run key and P read: "D" down, "H" held, "-" neither.
class HoldWatcher : public platform::Component {
public:
    std::string shift, p;

protected:
    void OnFrame() override {
        shift += Reading(platform::KeyCode::LeftShift);
        p += Reading(platform::KeyCode::P);
    }

private:
    std::string Reading(platform::KeyCode key) const {
        std::string r = Input().GetKeyDown(key) ? "D" : "";
        if (Input().GetKey(key)) r += "H";
        return r.empty() ? "-" : r;
    }
};

TEST(HeadlessInput, AHeldKeyGoesDownOnceAndStaysHeldUntilReleased) {
    engine::Engine eng;
    auto& w = eng.Scenes().CreateObject("w")->AddComponent<HoldWatcher>();
    eng.Frame();
    eng.Input().Hold(platform::KeyCode::LeftShift);
    eng.Input().Press(platform::KeyCode::P);
    eng.Frame();
    eng.Frame();
    eng.Frame();
    eng.Input().Release(platform::KeyCode::LeftShift);
    eng.Frame();
    eng.Frame();
    EXPECT_EQ(w.shift, "-DHHH--");
    EXPECT_EQ(w.p, "-D----") << "a press is never held";

    // Held and let go before the frame came: it goes down once, as a press does, and is not held.
    eng.Input().Hold(platform::KeyCode::LeftShift);
    eng.Input().Release(platform::KeyCode::LeftShift);
    eng.Frame();
    eng.Frame();
    EXPECT_EQ(w.shift, "-DHHH--D-");
}

TEST(HeadlessInput, EachAxisKeepsItsOwnLatestValue) {
    engine::HeadlessInput input;
    input.SetAxis("Horizontal", 0.5f);
    input.SetAxis("Vertical", -0.25f);
    input.SetAxis("Horizontal", -2.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1.0f) << "a second value replaces the first, clamped";
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -0.25f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vert"), 0.0f) << "a name is matched whole";
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f) << "an axis never set reads 0";
}

// Reports each of its frames under its engine's name.
class FrameNoter : public platform::Component {
public:
    std::vector<std::string>* into = nullptr;
    std::string name;
    /// Asks its app to quit in this frame of its engine (0: never).
    std::int64_t quitInFrame = 0;

protected:
    void OnFrame() override {
        if (into) into->push_back(name);
        if (Clock().FrameCount() == quitInFrame) App().Quit();
    }
};

FrameNoter& AddNoter(engine::Engine& eng, std::vector<std::string>& into, std::string name) {
    auto& noter = eng.Scenes().CreateObject(name)->AddComponent<FrameNoter>();
    noter.into = &into;
    noter.name = std::move(name);
    return noter;
}

TEST(VirtualRunner, EnginesDueAtTheSameTimeRunInTheOrderTheyWereAdded) {
    engine::Engine first, second;
    std::vector<std::string> frames;
    AddNoter(second, frames, "second");
    AddNoter(first, frames, "first");
    engine::VirtualRunner runner;
    runner.Add(first);
    runner.Add(second);
    runner.Advance(2.5 / 60);
    EXPECT_EQ(frames, (std::vector<std::string>{"first", "second", "first", "second", "first", "second"}));
}

// An engine whose app asked to quit runs no further frame while the others go on; the run ends
// once every one has asked.
TEST(RealtimeRunner, AnEngineThatQuitRunsNoMoreFramesAndTheRunEndsWhenAllHave) {
    engine::Engine quitter, stayer;
    quitter.Clock().SetTargetFrameRate(200);
    stayer.Clock().SetTargetFrameRate(200);
    std::vector<std::string> frames;
    AddNoter(quitter, frames, "quitter").quitInFrame = 3;
    AddNoter(stayer, frames, "stayer").quitInFrame = 12;
    engine::RealtimeRunner runner;
    runner.Add(quitter);
    runner.Add(stayer);
    runner.Run(30.0);  // a limit that only a broken run reaches
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "quitter"), 3);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "stayer"), 12);
}

// Game time follows the time scale, which never runs backwards; real time and the unscaled frame
// length ignore it; a frame rate that is not positive means the default 60.
TEST(Engine, TheClockScalesGameTimeOnlyAndRefusesNonsense) {
    engine::Engine eng;
    eng.Clock().SetTimeScale(2);
    eng.Frame(0.1f);
    EXPECT_FLOAT_EQ(eng.Clock().DeltaTime(), 0.2f);
    EXPECT_FLOAT_EQ(eng.Clock().UnscaledDeltaTime(), 0.1f);
    EXPECT_NEAR(eng.Clock().Time(), 0.2, 1e-6);
    EXPECT_NEAR(eng.Clock().RealTime(), 0.1, 1e-6);

    eng.Clock().SetTimeScale(-1);
    EXPECT_EQ(eng.Clock().TimeScale(), 0.0f) << "a negative scale stops game time";
    eng.Frame(0.1f);
    EXPECT_EQ(eng.Clock().DeltaTime(), 0.0f);
    EXPECT_NEAR(eng.Clock().Time(), 0.2, 1e-6);
    EXPECT_NEAR(eng.Clock().RealTime(), 0.2, 1e-6);

    for (int fps : {0, -30}) {
        eng.Clock().SetTargetFrameRate(fps);
        EXPECT_EQ(eng.Clock().TargetFrameRate(), 60) << fps;
    }
    eng.Clock().SetTargetFrameRate(25);
    EXPECT_EQ(eng.Clock().TargetFrameRate(), 25);
}

TEST(VirtualRunner, EnginesRunAtTheirOwnRatesInTimeOrder) {
    engine::Engine fast, slow;
    fast.Clock().SetTargetFrameRate(60);
    slow.Clock().SetTargetFrameRate(20);
    engine::VirtualRunner runner;
    runner.Add(fast);
    runner.Add(slow);
    std::vector<double> times;
    runner.OnTime([&](double now) { times.push_back(now); });
    runner.Advance(1.0);
    EXPECT_EQ(fast.Clock().FrameCount(), 60);
    EXPECT_EQ(slow.Clock().FrameCount(), 20);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_DOUBLE_EQ(runner.Now(), 1.0);
    EXPECT_NEAR(fast.Clock().Time(), 1.0, 1e-4);

    bool reached = runner.RunUntil([&] { return slow.Clock().FrameCount() >= 30; }, 5.0);
    EXPECT_TRUE(reached);
    EXPECT_NEAR(runner.Now(), 1.45, 1e-6);
    EXPECT_FALSE(runner.RunUntil([] { return false; }, 0.5));
}

// At 64 frames a second a frame starts exactly as each half second ends: that frame belongs to
// the next stretch, whether the stretch is run by Advance or by RunUntil.
TEST(VirtualRunner, AFrameStartingAtTheEndOfAStretchRunsInTheNext) {
    engine::Engine eng;
    eng.Clock().SetTargetFrameRate(64);
    engine::VirtualRunner runner;
    runner.Add(eng);
    runner.Advance(0.5);
    EXPECT_EQ(eng.Clock().FrameCount(), 32);
    runner.Advance(0.5);
    EXPECT_EQ(eng.Clock().FrameCount(), 64);
    EXPECT_FALSE(runner.RunUntil([] { return false; }, 0.5));
    EXPECT_EQ(eng.Clock().FrameCount(), 96);
}

// An engine added later (a peer joining a running match) starts at the runner's time: it does
// not run the frames it was not there for.
TEST(VirtualRunner, AnEngineAddedLaterStartsFromNow) {
    engine::Engine early, late;
    engine::VirtualRunner runner;
    runner.Add(early);
    runner.Advance(1.0);
    runner.Add(late);
    runner.Advance(0.5);
    EXPECT_EQ(early.Clock().FrameCount(), 90);
    EXPECT_EQ(late.Clock().FrameCount(), 30);
}

TEST(Engine, PeerStaticsAreSeparatePerEngine) {
    struct Counter {
        int value = 0;
    };
    engine::Engine a, b;
    platform::PeerStatic<Counter>(a).value = 5;
    EXPECT_EQ(platform::PeerStatic<Counter>(b).value, 0);
    {
        platform::CurrentEngineScope scope(a);
        EXPECT_EQ(platform::PeerStatic<Counter>().value, 5);
        EXPECT_EQ(&platform::CurrentEngine(), &a);
        {
            // One peer's work inside another's (a frame of b run from a's hook): a is current again after.
            platform::CurrentEngineScope inner(b);
            EXPECT_EQ(&platform::CurrentEngine(), &b);
        }
        EXPECT_EQ(&platform::CurrentEngine(), &a);
    }
    EXPECT_FALSE(platform::HasCurrentEngine());
    EXPECT_THROW(platform::CurrentEngine(), platform::MissingObjectError);
}

TEST(SeededRandom, SameSeedSameDrawsAndRangesHold) {
    engine::SeededRandom a(7), b(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int x = a.Range(1, 4);
        EXPECT_EQ(x, b.Range(1, 4));
        EXPECT_GE(x, 1);
        EXPECT_LT(x, 4);
        float f = a.Range(0.0f, 1.0f);
        EXPECT_EQ(f, b.Range(0.0f, 1.0f));
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        sawLow |= x == 1;
        sawHigh |= x == 3;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 2), 5) << "an empty range gives its lower end";
}

}  // namespace
