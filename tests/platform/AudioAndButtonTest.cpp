// Audio sources and buttons are state that tests and the browser view read: whether a sound is
// still playing, whether a press reaches the button's handlers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"

namespace {

// Each test gets a fresh engine and one object in it. The object's initializer calls into the
// engine, so the engine has to stay declared first; members are destroyed in reverse, so the
// handle goes before the engine does.
struct StateFixture : ::testing::Test {
    engine::Engine eng;
    platform::Handle<platform::SceneObject> object = eng.Scenes().CreateObject("thing");
    // Adding 0.5 before the cast rounds to the nearest frame count: 0.4 s gives 24 frames and 0.2
    // s gives 12. Plain truncation would lose a frame whenever the product fell just under a whole
    // number.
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
    // Together with the 24 frames before, this makes 36 frames or 0.6 s, past the 0.5 s clip.
    Seconds(0.2);
    EXPECT_FALSE(once.IsPlaying()) << "past the end of its clip";
    Seconds(2);
    EXPECT_TRUE(looped.IsPlaying()) << "a looping sound plays on until stopped";
    looped.Stop();
    EXPECT_FALSE(looped.IsPlaying());
}

TEST_F(StateFixture, ASoundHasEndedOnceItsWholeClipHasPlayed) {
    // Frames of a quarter second add up to the clip's half second exactly.
    auto clip = std::make_shared<platform::AudioClip>();
    clip->length = 0.5f;
    auto& source = object->AddComponent<platform::AudioSource>();
    source.SetClip(clip);
    // This frame comes before Play and must not count towards the clip. If it did, the sound would
    // already be over after the next quarter second.
    eng.Frame(0.25f);
    source.Play();
    eng.Frame(0.25f);
    EXPECT_TRUE(source.IsPlaying());
    // 0.25 and 0.5 have exact binary forms, so the played time equals the length with no rounding.
    // Reaching the length is enough to end the sound; it need not be exceeded.
    eng.Frame(0.25f);
    EXPECT_FALSE(source.IsPlaying()) << "all 0.5 s of it have played";
}

TEST_F(StateFixture, PlayingAgainStartsTheSoundFromItsBeginningAndNeedsAClip) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = "door";
    clip->length = 0.5f;
    auto& source = object->AddComponent<platform::AudioSource>();
    eng.Frame(1.0f / 60);
    source.Play();
    EXPECT_FALSE(source.IsPlaying()) << "without a clip there is nothing to play";
    source.SetClip(clip);
    source.Play();
    Seconds(0.4);
    source.Play();  // a door opened again while its sound still plays
    // Had the second Play kept the old position, the sound would be at 0.8 s here and already
    // over.
    Seconds(0.4);
    EXPECT_TRUE(source.IsPlaying()) << "0.4 s into the second play of a 0.5 s clip";
    Seconds(0.2);
    EXPECT_FALSE(source.IsPlaying());
    // The count is of calls to Play, so the one made without a clip is included along with the
    // start and the restart.
    EXPECT_EQ(source.PlayCount(), 3);

    source.PlayOneShot(nullptr);  // a sound the content does not have
    EXPECT_EQ(source.OneShotCount(), 0);
    source.PlayOneShot(clip);
    EXPECT_EQ(source.OneShotCount(), 1);
    EXPECT_EQ(source.LastOneShot(), "door");
}

TEST_F(StateFixture, HandlersAddedOrClearedDuringAPressChangeOnlyTheNextPress) {
    auto& button = object->AddComponent<platform::Button>();
    std::vector<std::string> ran;
    button.AddClickHandler([&] {
        ran.push_back("first");
        // This runs on every press, so the list grows by one each time. The second press still
        // runs only one "added", because the handler it adds itself waits for a third.
        button.AddClickHandler([&] { ran.push_back("added"); });
    });
    eng.Frame(1.0f / 60);
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    ran.clear();
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "added"}));

    // A handler that clears them all (a page closing) lets the others of that press run.
    button.ClearClickHandlers();
    // The clearing handler is added first so that it runs before the other one; in the opposite
    // order the test could not show that the press outlives the clear.
    button.AddClickHandler([&] { button.ClearClickHandlers(); });
    button.AddClickHandler([&] { ran.push_back("after the clear"); });
    ran.clear();
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(ran, (std::vector<std::string>{"after the clear"}));
    ran.clear();
    // Click reports that the button took the press, not that a handler ran: it is true here with
    // no handlers left.
    EXPECT_TRUE(button.Click());
    EXPECT_TRUE(ran.empty());
}

TEST_F(StateFixture, APressReachesTheHandlersOnlyOfAnInteractableRunningButton) {
    auto& button = object->AddComponent<platform::Button>();
    int clicks = 0;
    button.AddClickHandler([&] { ++clicks; });
    eng.Frame(1.0f / 60);
    EXPECT_TRUE(button.Click());
    button.SetInteractable(false);
    EXPECT_FALSE(button.Click()) << "greyed out";
    // Each state is put back before the next is tried, so every refusal has a single cause.
    button.SetInteractable(true);
    button.SetEnabled(false);
    EXPECT_FALSE(button.Click()) << "switched off";
    button.SetEnabled(true);
    object->SetActive(false);
    EXPECT_FALSE(button.Click()) << "hidden";
    EXPECT_EQ(clicks, 1);
}

}  // namespace
