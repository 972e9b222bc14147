#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/Animator.h"

namespace {

using platform::AnimationEvent;
using platform::Animator;

class EventListener : public platform::Component {
public:
    std::vector<std::pair<AnimationEvent, double>> heard;

protected:
    void OnAnimationEvent(AnimationEvent e) override { heard.emplace_back(e, Clock().Time()); }
};

const int kAttack = Animator::StringToHash("Attack");

struct AnimatorFixture : ::testing::Test {
    engine::Engine eng;
    platform::Handle<platform::SceneObject> body = eng.Scenes().CreateObject("body");
    Animator& animator = body->AddComponent<Animator>();
    EventListener& listener = body->AddComponent<EventListener>();

    AnimatorFixture() {
        animator.AddClip({"Swing", 1.0f, kAttack,
                          {{0.6f, AnimationEvent::AttackEvent}, {0.2f, AnimationEvent::EnableAttack}}});
    }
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
    EXPECT_NEAR(listener.heard[0].second - startedAt, 0.2, 1.0 / 60 + 1e-6);
    EXPECT_EQ(listener.heard[1].first, AnimationEvent::AttackEvent);
    EXPECT_NEAR(listener.heard[1].second - startedAt, 0.6, 1.0 / 60 + 1e-6);
    EXPECT_EQ(animator.PlayingClip(), "");
}

TEST_F(AnimatorFixture, RetriggerRestartsTheClip) {
    animator.SetTrigger(kAttack);
    Seconds(0.5);  // EnableAttack fired, AttackEvent not yet
    animator.SetTrigger(kAttack);
    Seconds(1.1);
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
    animator.SetFloat(speed, 1.0f, 0.1f, 0.05f);
    EXPECT_NEAR(animator.GetFloat(speed), 0.5f, 1e-6) << "half way with a frame of half the damping time";
    animator.SetFloat(speed, 1.0f, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(animator.GetFloat(speed), 1.0f) << "a long frame does not overshoot";
    animator.SetTrigger(stun);
    EXPECT_TRUE(animator.IsTriggerSet(stun)) << "no clip takes it, so it stays set";
    animator.ResetTrigger(stun);
    EXPECT_FALSE(animator.IsTriggerSet(stun));
}

}  // namespace
