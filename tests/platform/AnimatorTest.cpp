/*
 * Runs an engine in frames of chosen length and checks which animation events a listener component
 * heard, and when. Triggers start one-shot clips, while a forward amount and a speed drive a
 * repeating walk-run cycle that falls silent during a triggered clip. Both report through
 * OnAnimationEvent, so a single record shows the order, times and number of their events. Tests
 * set triggers or parameters first and then step frames, as it is the frames that move the clips
 * on. Some handlers set a trigger from inside an event, to check that the rest of that frame's
 * events are dropped.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Animator.h"

namespace {

using platform::AnimationEvent;
using platform::Animator;

// Stores each event with the engine clock's time when it arrives. That time moves in whole frames,
// not to the event's exact moment in the clip, which is why the timing checks below allow a frame
// or more.
class EventListener : public platform::Component {
public:
    std::vector<std::pair<AnimationEvent, double>> heard;

protected:
    void OnAnimationEvent(AnimationEvent e) override { heard.emplace_back(e, Clock().Time()); }
};

const int kAttack = Animator::StringToHash("Attack");

// The engine is declared first because members are built in order: the body comes from its scene,
// and the two references point at components on that body. Moving them up would use objects that
// do not exist yet.
struct AnimatorFixture : ::testing::Test {
    engine::Engine eng;
    platform::Handle<platform::SceneObject> body = eng.Scenes().CreateObject("body");
    Animator& animator = body->AddComponent<Animator>();
    EventListener& listener = body->AddComponent<EventListener>();

    AnimatorFixture() {
        // The later event is listed first on purpose, so the test of time order fails if events
        // merely fire in the order they were given.
        animator.AddClip({"Swing", 1.0f, kAttack,
                          {{0.6f, AnimationEvent::AttackEvent}, {0.2f, AnimationEvent::EnableAttack}}});
    }
    // Steps frames of a sixtieth, rounded to the nearest whole number: 1.2 s gives 72.5, cut to 72
    // frames. Without the added half, a product that falls just under a whole number would lose a
    // frame.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) eng.Frame(1.0f / 60);
    }
};

TEST_F(AnimatorFixture, ClipEventsFireAtTheirMomentsInTimeOrder) {
    eng.Frame(1.0f / 60);
    const double startedAt = eng.Clock().Time();
    animator.SetTrigger(kAttack);
    EXPECT_EQ(animator.PlayingClip(), "Swing");
    Seconds(1.2);
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[0].first, AnimationEvent::EnableAttack);
    // Sixtieths are not exact in binary, so the sum of the frames may reach 0.2 s one frame late;
    // the extra 1e-6 absorbs rounding in the clock.
    EXPECT_NEAR(listener.heard[0].second - startedAt, 0.2, 1.0 / 60 + 1e-6);
    EXPECT_EQ(listener.heard[1].first, AnimationEvent::AttackEvent);
    EXPECT_NEAR(listener.heard[1].second - startedAt, 0.6, 1.0 / 60 + 1e-6);
    EXPECT_EQ(animator.PlayingClip(), "");
}

TEST_F(AnimatorFixture, AnEventAtTheClipsLastMomentStillFires) {
    // A throw released as the clip ends, with frames that land exactly on it.
    const int kThrow = Animator::StringToHash("Throw");
    animator.AddClip({"Throw", 0.5f, kThrow, {{0.5f, AnimationEvent::ThrowEvent}}});
    animator.SetTrigger(kThrow);
    // Quarters and halves are exact in floating point, so the second frame ends at precisely 0.5
    // s, the clip's length and its event's time. Frames of a sixtieth could not be relied on to
    // hit that boundary.
    eng.Frame(0.25f);
    EXPECT_TRUE(listener.heard.empty());
    eng.Frame(0.25f);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, AnimationEvent::ThrowEvent);
    EXPECT_EQ(animator.PlayingClip(), "") << "and the clip is over with it";
}

TEST_F(AnimatorFixture, AHandlerThatStartsAnotherClipEndsTheOldClipsEvents) {
    // A stun that lands as the swing opens: the rest of the swing never comes.
    const int kFlinch = Animator::StringToHash("Flinch"), kJab = Animator::StringToHash("Jab");
    animator.AddClip({"Jab", 0.5f, kJab, {{0.1f, AnimationEvent::EnableAttack}, {0.2f, AnimationEvent::AttackEvent}}});
    animator.AddClip({"Flinch", 0.5f, kFlinch, {}});
    struct Flinches : platform::Component {
        Animator* animator = nullptr;
        int flinch = 0;
        bool done = false;
        void OnAnimationEvent(AnimationEvent e) override {
            if (e != AnimationEvent::EnableAttack || done) return;
            done = true;
            animator->SetTrigger(flinch);
        }
    };
    auto& flinches = body->AddComponent<Flinches>();
    flinches.animator = &animator;
    flinches.flinch = kFlinch;
    eng.Frame(1.0f / 60);
    animator.SetTrigger(kJab);
    eng.Frame(0.3f);  // both of the jab's moments pass in this frame
    // The jab's AttackEvent at 0.2 s also lies within the 0.3 s frame, so a second entry here
    // would mean the animator kept walking the old clip's events after the handler replaced it.
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, AnimationEvent::EnableAttack);
    EXPECT_EQ(animator.PlayingClip(), "Flinch");
    // Long enough to outlast the half-second flinch, which has no events, so a jab event that was
    // merely postponed would show up in the count.
    Seconds(1);
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(AnimatorFixture, AHandlerThatRestartsItsOwnClipStartsItsMomentsAfresh) {
    // A swing that is swung again as it opens: its moments come again from the new start.
    struct Reswings : platform::Component {
        Animator* animator = nullptr;
        // Limits the handler to one restart. Without it each new swing would be restarted at its
        // own EnableAttack, 0.2 s in, and the AttackEvent at 0.6 s would never be reached.
        bool done = false;
        void OnAnimationEvent(AnimationEvent e) override {
            if (e != AnimationEvent::EnableAttack || done) return;
            done = true;
            animator->SetTrigger(kAttack);
        }
    };
    body->AddComponent<Reswings>().animator = &animator;
    eng.Frame(1.0f / 60);
    animator.SetTrigger(kAttack);
    eng.Frame(0.7f);  // the first EnableAttack and AttackEvent both lie in this frame
    ASSERT_EQ(listener.heard.size(), 1u) << "the restart ends the pass; the new swing starts at 0";
    EXPECT_EQ(listener.heard[0].first, AnimationEvent::EnableAttack);
    EXPECT_EQ(animator.PlayingClip(), "Swing");
    // Time left over in the long frame is not handed to the new swing: 0.5 s of the 0.7 s lay
    // beyond the event that restarted it, yet the clip stands at exactly 0.
    EXPECT_EQ(animator.ClipTime(), 0);
    Seconds(1.2);
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(listener.heard[1].first, AnimationEvent::EnableAttack);
    EXPECT_NEAR(listener.heard[1].second - listener.heard[0].second, 0.2, 1.0 / 60 + 1e-6);
    EXPECT_EQ(listener.heard[2].first, AnimationEvent::AttackEvent);
}

TEST_F(AnimatorFixture, RetriggerRestartsTheClip) {
    animator.SetTrigger(kAttack);
    Seconds(0.5);  // EnableAttack fired, AttackEvent not yet
    animator.SetTrigger(kAttack);
    Seconds(1.1);
    // One EnableAttack from the first swing, then both events of the second. Two entries would
    // mean the second trigger was ignored, four that the first swing also ran on to its
    // AttackEvent.
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(listener.heard[1].first, AnimationEvent::EnableAttack);
    EXPECT_EQ(animator.TriggerCount(kAttack), 2);
}

TEST_F(AnimatorFixture, ParametersKeepTheirValues) {
    const int walking = Animator::StringToHash("Walk");
    const int speed = Animator::StringToHash("Speed");
    const int stun = Animator::StringToHash("Stun");
    EXPECT_NE(walking, speed);
    animator.SetBool(walking, true);
    EXPECT_TRUE(animator.GetBool(walking));
    EXPECT_FALSE(animator.GetBool(stun));
    // The last two arguments are the damping time and the frame time. Here 0.05 / 0.1 covers half
    // the way from 0 to 1; in the next call 1.0 / 0.1 would be ten times the way, and the value
    // has to stop at its target.
    animator.SetFloat(speed, 1.0f, 0.1f, 0.05f);
    EXPECT_NEAR(animator.GetFloat(speed), 0.5f, 1e-6) << "half way with a frame of half the damping time";
    animator.SetFloat(speed, 1.0f, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(animator.GetFloat(speed), 1.0f) << "a long frame does not overshoot";
    animator.SetTrigger(stun);
    EXPECT_TRUE(animator.IsTriggerSet(stun)) << "no clip takes it, so it stays set";
    animator.SetTrigger(kAttack);
    EXPECT_FALSE(animator.IsTriggerSet(kAttack)) << "the swing it starts takes it";
    animator.ResetTrigger(stun);
    EXPECT_FALSE(animator.IsTriggerSet(stun));
}

/// A body with a walk-run cycle: walk 1.2 s at 1.5 units/s, run 0.8 s at 4.5, a footfall at a
/// quarter and three quarters of each.
struct StrideFixture : AnimatorFixture {
    const int forward = Animator::StringToHash("Forward");
    const int speed = Animator::StringToHash("Speed");

    StrideFixture() {
        // Builds a gait clip with footfalls at fixed fractions of its length, again listed out of
        // time order. The 0 stands where Swing has its trigger's hash, since the parameters choose
        // these clips.
        auto cycle = [](const char* name, float seconds) {
            return platform::AnimationClip{name, seconds, 0,
                                           {{seconds * 0.75f, AnimationEvent::PlayFootStepAudio},
                                            {seconds * 0.25f, AnimationEvent::PlayFootStepAudio}}};
        };
        platform::LocomotionCycle gait;
        gait.forwardParameter = forward;
        gait.speedParameter = speed;
        gait.walk = cycle("Walk", 1.2f);
        gait.walkSpeed = 1.5f;
        gait.run = cycle("Run", 0.8f);
        gait.runSpeed = 4.5f;
        animator.SetLocomotion(gait);
    }
    // Sets both parameters without damping, so they hold in full from the next frame. A stride
    // needs both: a forward amount above the threshold and a speed that is not zero.
    void Move(float forwardAmount, float unitsPerSecond) {
        animator.SetFloat(forward, forwardAmount);
        animator.SetFloat(speed, unitsPerSecond);
    }
    // Reads the listener's whole record, so clearing listener.heard also restarts this list.
    std::vector<double> Footfalls() const {
        std::vector<double> at;
        for (const auto& [event, time] : listener.heard)
            if (event == AnimationEvent::PlayFootStepAudio) at.push_back(time);
        return at;
    }
};

TEST_F(StrideFixture, FootfallsComeTwiceACycleWhoseLengthFollowsTheSpeed) {
    // The interval is half a cycle. Between the gaits the length is blended by speed: at 2.5 the
    // weight is (2.5 - 1.5) / (4.5 - 1.5) = 1/3, giving 1.2 - 0.4 / 3 = 1.067 s. Outside them the
    // nearer gait is played slower or faster: 0.75 is half of 1.5, so 1.2 s becomes 2.4 s. An even
    // blend is named after the run.
    struct Case {
        float speed;
        const char* gait;
        double interval;  ///< seconds between footfalls
    } cases[] = {
        {1.5f, "Walk", 0.6},   // the walk as it is
        {4.5f, "Run", 0.4},    // the run as it is
        {2.5f, "Walk", 0.533}, // a third of the way: 1.067 s a cycle
        {3.0f, "Run", 0.5},    // half way, the run weighs as much: 1.0 s a cycle
        {0.75f, "Walk", 1.2},  // half the walk's speed, the same stride
        {9.0f, "Run", 0.2},    // twice the run's speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        listener.heard.clear();
        Move(1, c.speed);
        Seconds(0.05);
        EXPECT_EQ(animator.LocomotionClip(), c.gait);
        // The slowest case has a cycle of 2.4 s, with footfalls at 0.6, 1.8, 3.0, 4.2 and 5.4 s,
        // enough for the four required below.
        Seconds(6);
        const std::vector<double> at = Footfalls();
        ASSERT_GE(at.size(), 4u);
        for (std::size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], c.interval, 1.0 / 60 + 1e-3) << i;
        // Standing still ends the stride, so the next case begins a fresh one rather than carrying
        // on from this one's place in the cycle.
        Move(0, 0);
        Seconds(0.1);
    }
}

TEST_F(StrideFixture, NoFootfallsWhileStandingOrWhileATriggeredClipPlays) {
    // The speed stays at 3 throughout, so the forward amount alone holds the stride back: at rest,
    // barely pressed, and backwards.
    for (float forwardAmount : {0.0f, 0.1f, -1.0f}) {
        Move(forwardAmount, 3);
        Seconds(3);
        EXPECT_TRUE(Footfalls().empty()) << "forward " << forwardAmount;
        EXPECT_EQ(animator.LocomotionClip(), "");
    }
    Move(1, 0);
    Seconds(3);
    EXPECT_TRUE(Footfalls().empty()) << "pressing on without moving";

    Move(1, 3);  // 0.5 s between footfalls, the first a quarter cycle in
    Seconds(0.3);
    ASSERT_EQ(Footfalls().size(), 1u);
    animator.SetTrigger(kAttack);  // one second of swing
    const double swingAt = eng.Clock().Time();
    Seconds(1.5);
    const std::vector<double> at = Footfalls();
    ASSERT_GE(at.size(), 2u);
    // The swing takes 1 s and the first footfall comes a quarter into the 1 s cycle, so 1.25 s
    // after the trigger. Had the stride resumed from where it stood, 0.3 s in, the next footfall
    // would be the one at 0.75 s, about 1.45 s after the trigger.
    EXPECT_NEAR(at[1] - swingAt, 1.0 + 0.25, 2.0 / 60) << "the stride starts afresh once the swing is done";
}

TEST_F(StrideFixture, ALongFramePassesEachFootfallOnceAtMost) {
    Move(1, 18);  // four times the run's speed: a cycle of 0.2 s
    // The footfalls lie at 0.05 and 0.15 s of the cycle, so 0.3 s of stride passes 0.05, 0.15 and
    // 0.25 s; the third repeats the first and is dropped.
    eng.Frame(0.3f);  // a cycle and a half in one frame
    EXPECT_EQ(Footfalls().size(), 2u) << "one step of each foot, not three steps";
    listener.heard.clear();
    Seconds(1);
    EXPECT_NEAR(static_cast<double>(Footfalls().size()), 10, 1) << "then two a cycle again";
}

TEST_F(StrideFixture, AFootfallJustPastTheCyclesStartFiresInTheFrameThatWrapsPastIt) {
    // A one-second walk with its footfall a twentieth into the cycle, in frames of 0.3 s: the frames
    // that close a cycle (at 1.2 s and 2.1 s) also pass the next cycle's footfall.
    platform::LocomotionCycle gait;
    gait.forwardParameter = forward;
    gait.speedParameter = speed;
    gait.walk = {"Walk", 1.0f, 0, {{0.05f, AnimationEvent::PlayFootStepAudio}}};
    gait.run = {"Run", 1.0f, 0, {}};
    animator.SetLocomotion(gait);
    // At exactly the walk's speed the run has no weight and the clip plays at its own rate, which
    // keeps the cycle at 1 s and the frame sums predictable.
    Move(1, gait.walkSpeed);
    for (int i = 0; i < 9; ++i) eng.Frame(0.3f);
    EXPECT_EQ(Footfalls().size(), 3u) << "one a cycle, the cycles begun at 0, 1 and 2 s";
}

TEST_F(StrideFixture, AFootfallThatStartsAClipEndsTheStrideThere) {
    // A footfall that trips the body into its swing: the rest of that frame's stride never comes.
    struct Trips : platform::Component {
        Animator* animator = nullptr;
        bool done = false;
        void OnAnimationEvent(AnimationEvent e) override {
            if (e != AnimationEvent::PlayFootStepAudio || done) return;
            done = true;
            animator->SetTrigger(kAttack);
        }
    };
    body->AddComponent<Trips>().animator = &animator;
    Move(1, 18);      // a cycle of 0.2 s
    eng.Frame(0.3f);  // both footfalls of a cycle lie in this frame
    // The same frame gives two footfalls when no handler steps in, as the long-frame test shows;
    // the swing started by the first cuts off the second.
    EXPECT_EQ(Footfalls().size(), 1u);
    EXPECT_EQ(animator.PlayingClip(), "Swing");
}

TEST_F(StrideFixture, EachGaitFiresItsOwnEventsAndANewCycleReplacesTheOldOnes) {
    // Steps in the walk, a swing in the run: what fires tells which gait's events were used.
    platform::LocomotionCycle gait;
    gait.forwardParameter = forward;
    gait.speedParameter = speed;
    gait.walk = {"Walk", 1.0f, 0, {{0.5f, AnimationEvent::PlayFootStepAudio}}};
    gait.walkSpeed = 1.5f;
    gait.run = {"Run", 1.0f, 0, {{0.25f, AnimationEvent::EnableAttack}}};
    gait.runSpeed = 4.5f;
    // Replaces the cycle set by the fixture, whose run clip had footfalls. The zero footfalls
    // counted at run speed below show that none of its events remain.
    animator.SetLocomotion(gait);
    auto count = [&](AnimationEvent which) {
        return std::count_if(listener.heard.begin(), listener.heard.end(),
                             [&](const auto& heard) { return heard.first == which; });
    };
    Move(1, 1.5f);
    Seconds(3.1);
    EXPECT_EQ(count(AnimationEvent::PlayFootStepAudio), 3) << "once a one-second walk cycle";
    EXPECT_EQ(count(AnimationEvent::EnableAttack), 0);
    listener.heard.clear();
    Move(1, 4.5f);
    // The pace changes without a stop, yet the count is three whether the stride carries on from
    // 0.1 s or starts at 0: the run's event at 0.25 s would come a fourth time at 3.25 s, and the
    // stride gets to 3.2 s at most.
    Seconds(3.1);
    EXPECT_EQ(count(AnimationEvent::PlayFootStepAudio), 0);
    EXPECT_EQ(count(AnimationEvent::EnableAttack), 3) << "once a one-second run cycle";
}

TEST_F(StrideFixture, ABadCycleIsRefusedWithOneLine) {
    // The walk speed is set to 3 below, so the first two runs are slower than it and equal to it.
    // The third has valid speeds but a NaN threshold, which compares false with any forward
    // amount.
    const struct {
        const char* name;
        float runSpeed, movingAbove;
    } cases[] = {
        {"the run slower than the walk", 2, 0.1f},
        {"the run as fast as the walk: no blend between them", 3, 0.1f},
        {"no threshold for moving", 4.5f, std::numeric_limits<float>::quiet_NaN()},
    };
    std::size_t lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener.heard.clear();
        platform::LocomotionCycle bad;
        bad.forwardParameter = forward;
        bad.speedParameter = speed;
        bad.walk = {"Walk", 1, 0, {{0.5f, AnimationEvent::PlayFootStepAudio}}};
        bad.run = {"Run", 1, 0, {{0.5f, AnimationEvent::PlayFootStepAudio}}};
        bad.walkSpeed = 3;
        bad.runSpeed = c.runSpeed;
        bad.movingAbove = c.movingAbove;
        animator.SetLocomotion(bad);
        // The log's count adds up over the loop, so each refusal must add exactly one error. The
        // first pass also shows that the fixture's own cycle logged none.
        EXPECT_EQ(eng.Log().Count(engine::RecordingLog::Level::Error), ++lines);
        Move(1, 4);
        Seconds(2);
        // The first pass is the one that tests the loss of an earlier cycle, since the fixture's
        // valid one is still in place then; later passes start with none.
        EXPECT_TRUE(Footfalls().empty()) << "the body keeps no cycle, not even the one it had";
        EXPECT_EQ(animator.LocomotionClip(), "");
        Move(0, 0);
        Seconds(0.1);
    }
}

TEST_F(StrideFixture, AFootfallAtTheCyclesStartComesOnceACycleAsItCloses) {
    platform::LocomotionCycle gait;
    gait.forwardParameter = forward;
    gait.speedParameter = speed;
    gait.walk = {"Walk", 1.0f, 0, {{0.0f, AnimationEvent::PlayFootStepAudio}}};
    gait.walkSpeed = 1.5f;
    gait.run = {"Run", 1.0f, 0, {{1.0f, AnimationEvent::PlayFootStepAudio}}};  // the same place: its end
    gait.runSpeed = 4.5f;
    animator.SetLocomotion(gait);
    // The walk has its footfall at 0 and the run at its full length, which are the same point of a
    // repeating cycle, so both paces must give footfalls at 1, 2 and 3 s.
    for (float pace : {1.5f, 4.5f}) {
        SCOPED_TRACE(pace);
        listener.heard.clear();
        Move(1, pace);
        const double startedAt = eng.Clock().Time();
        Seconds(3.5);
        const std::vector<double> at = Footfalls();
        ASSERT_EQ(at.size(), 3u) << "a one-second cycle, three times over";
        EXPECT_NEAR(at[0] - startedAt, 1.0, 2.0 / 60) << "not at the start, where the stride only begins";
        // After 3.5 s the stride is half way through a cycle. Without this stop the run would go
        // on from there and sound its first footfall after about 0.5 s instead of 1 s.
        Move(0, 0);
        Seconds(0.1);
    }
}

}  // namespace
