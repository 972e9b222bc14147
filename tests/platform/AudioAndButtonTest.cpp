// Audio sources and buttons are state that tests and the browser view read: whether a sound is
// still playing, whether a press reaches the button's handlers.

#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"

namespace {

struct StateFixture : ::testing::Test {
    engine::Engine eng;
    platform::Handle<platform::SceneObject> object = eng.Scenes().CreateObject("thing");
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) eng.Frame(1.0f / 60);
    }
};

TEST_F(StateFixture, ASoundEndsWithItsClipUnlessItLoops) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->length = 0.5f;
    auto& once = object->AddComponent<platform::AudioSource>();
    once.SetClip(clip);
    auto& looped = object->AddComponent<platform::AudioSource>();
    looped.SetClip(clip);
    looped.SetLoop(true);
    eng.Frame(1.0f / 60);
    once.Play();
    looped.Play();
    Seconds(0.4);
    EXPECT_TRUE(once.IsPlaying());
    Seconds(0.2);
    EXPECT_FALSE(once.IsPlaying()) << "past the end of its clip";
    Seconds(2);
    EXPECT_TRUE(looped.IsPlaying()) << "a looping sound plays on until stopped";
    looped.Stop();
    EXPECT_FALSE(looped.IsPlaying());
}

TEST_F(StateFixture, APressReachesTheHandlersOnlyOfAnInteractableRunningButton) {
    auto& button = object->AddComponent<platform::Button>();
    int clicks = 0;
    button.AddClickHandler([&] { ++clicks; });
    eng.Frame(1.0f / 60);
    EXPECT_TRUE(button.Click());
    button.SetInteractable(false);
    EXPECT_FALSE(button.Click()) << "greyed out";
    button.SetInteractable(true);
    object->SetActive(false);
    EXPECT_FALSE(button.Click()) << "hidden";
    EXPECT_EQ(clicks, 1);
}

}  // namespace
