// The device services as a game meets them: answers that come between frames, dialogs that wait
// their turn, and a rating prompt that keeps to what the player said.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/FileRemoteConfig.h"
#include "engine/HeadlessConsentDialog.h"
#include "engine/HeadlessRatingPrompt.h"
#include "engine/RecordingLog.h"
#include "tests/support/ErrorWatch.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::RecordingLog;

struct Owner : platform::Component {};

// Asks for remote settings and the consent dialog as it starts, and notes when the answers come.
class Asker : public platform::Component {
public:
    testsupport::Recorder* log = nullptr;

protected:
    void OnStart() override {
        auto& remote = GetEngine().RemoteSettings();
        remote.SubscribeFetchCompleted(*this, [this, &remote](const platform::ConfigResponse& r) {
            log->Add("fetched " + std::to_string(static_cast<int>(r.requestOrigin)) + " speed " +
                     std::to_string(static_cast<int>(remote.GetFloat("EnemySpeed"))));
        });
        remote.FetchConfigs({}, {});
        GetEngine().Consent().Show({}, *this, [this] { log->Add("consent closed"); });
    }
    void OnFrame() override { log->Add("frame " + std::to_string(Clock().FrameCount())); }
};

// A fetch and a closed dialog are answered in the next frame's delivery, before its frame hooks.
TEST(DeviceServices, AnswersReachTheAskerInTheNextFramesDeliveryBeforeItsFrameHooks) {
    testsupport::TempDir profile;
    std::ofstream(profile.File("published.json")) << R"({"EnemySpeed": 6})";
    engine::EngineConfig config;
    config.profileFolder = profile.Path();
    config.remoteSettingsSource = profile.File("published.json");
    engine::Engine eng(config);
    testsupport::ErrorWatch errors;
    errors.Watch(eng.Log(), "peer");
    testsupport::Recorder rec;
    eng.Scenes().CreateObject("asker")->AddComponent<Asker>().log = &rec;
    eng.Frame();
    eng.Consent().Close(true);
    eng.Frame();
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"frame 1", "fetched 2 speed 6", "consent closed", "frame 2"}));
    eng.Frame();
    EXPECT_EQ(rec.Count("consent closed"), 1u);
    errors.Check();
}

TEST(ConsentDialog, DialogsAskedForTogetherAreShownAndClosedInTurn) {
    RecordingLog log;
    engine::HeadlessConsentDialog consent({}, true, &log);
    auto owner = std::make_shared<Owner>();
    std::vector<std::string> closed;
    consent.Show({"first terms", ""}, *owner, [&] { closed.push_back("first"); });
    consent.Show({"second terms", ""}, *owner, [&] { closed.push_back("second"); });
    ASSERT_NE(consent.Showing(), nullptr);
    EXPECT_EQ(consent.Showing()->termsOfServiceUrl, "first terms");
    consent.Close(false);
    ASSERT_NE(consent.Showing(), nullptr);
    EXPECT_EQ(consent.Showing()->termsOfServiceUrl, "second terms");
    EXPECT_FALSE(consent.IsTermsOfServiceAccepted());
    consent.Close(true);
    EXPECT_EQ(consent.Showing(), nullptr);
    consent.DeliverDue();
    EXPECT_EQ(closed, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(consent.IsTermsOfServiceAccepted());
}

// "Never" is for good, in this run and the later ones; an answer with no question on screen
// (a stray tap) decides nothing.
TEST(RatingPrompt, NeverIsForGoodAndAnAnswerToNoQuestionIsIgnored) {
    testsupport::TempDir profile;
    RecordingLog log;
    const fs::path memory = profile.File("rating-prompt.json");
    const engine::RatingRules rules{3, 2};
    {
        engine::HeadlessRatingPrompt prompt(memory, rules, &log);
        prompt.Start(1);
        prompt.Answer(engine::RatingAnswer::Never);
        prompt.Start(3);
        ASSERT_TRUE(prompt.Asking()) << "the stray answer changed nothing";
        prompt.Answer(engine::RatingAnswer::Never);
        prompt.Start(5);
        EXPECT_FALSE(prompt.Asking());
    }
    engine::HeadlessRatingPrompt later(memory, rules, &log);
    for (int open : {6, 7, 50}) {
        later.Start(open);
        EXPECT_FALSE(later.Asking()) << open;
    }
    EXPECT_EQ(log.Count(RecordingLog::Level::Error), 0u);
}

// "Later" asks again a set number of opens after the open it was given at, in later runs too,
// however late the first question came.
TEST(RatingPrompt, LaterAsksAgainThatManyOpensOnFromTheAnswer) {
    testsupport::TempDir profile;
    RecordingLog log;
    const fs::path memory = profile.File("rating-prompt.json");
    const engine::RatingRules rules{3, 2};
    {
        engine::HeadlessRatingPrompt prompt(memory, rules, &log);
        prompt.Start(4);  // first shown an open past its first chance
        ASSERT_TRUE(prompt.Asking());
        prompt.Answer(engine::RatingAnswer::Later);
        EXPECT_FALSE(prompt.Asking());
        prompt.Start(5);
        EXPECT_FALSE(prompt.Asking()) << "one open after the answer";
    }
    engine::HeadlessRatingPrompt later(memory, rules, &log);
    later.Start(5);
    EXPECT_FALSE(later.Asking());
    later.Start(6);
    EXPECT_TRUE(later.Asking()) << "two opens after the answer";
    EXPECT_EQ(log.Count(RecordingLog::Level::Error), 0u);
}

struct RemoteFixture : ::testing::Test {
    testsupport::TempDir profile;
    fs::path source = profile.File("published.json");
    RecordingLog log;
    engine::FileRemoteConfig remote{source, profile.File("cache.json"), &log};
    void Publish(const std::string& text) { std::ofstream(source) << text; }
};

// A handler that removes another subscriber: the one removed hears nothing more, this completion
// included. Each fetch completes once, however many deliveries follow.
TEST_F(RemoteFixture, EachFetchCompletesOnceForTheSubscribersPresentThen) {
    Publish(R"({"EnemySpeed": 6})");
    auto owner = std::make_shared<Owner>();
    int first = 0, second = 0;
    platform::ConfigSubscription secondSub;
    remote.SubscribeFetchCompleted(*owner, [&](const auto&) {
        ++first;
        remote.UnsubscribeFetchCompleted(secondSub);
    });
    secondSub = remote.SubscribeFetchCompleted(*owner, [&](const auto&) { ++second; });
    remote.FetchConfigs({}, {});
    remote.DeliverDue();
    remote.DeliverDue();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(remote.PendingFetches(), 0u);
    remote.FetchConfigs({}, {});
    remote.DeliverDue();
    EXPECT_EQ(first, 2);
}

TEST_F(RemoteFixture, AWholeNumberReadsAsAnIntOnlyWithinTheIntRange) {
    Publish(R"({"Big": 3000000000, "Low": -3000000000, "Top": 2147483647, "Bottom": -2147483648, "Half": 2.5})");
    remote.FetchConfigs({}, {});
    remote.DeliverDue();
    EXPECT_EQ(remote.GetInt("Big", -1), -1);
    EXPECT_EQ(remote.GetInt("Low", -1), -1);
    EXPECT_EQ(remote.GetInt("Top", -1), 2147483647);
    EXPECT_EQ(remote.GetInt("Bottom", -1), -2147483647 - 1);
    EXPECT_EQ(remote.GetInt("Half", -1), -1);
    EXPECT_FLOAT_EQ(remote.GetFloat("Big"), 3e9f) << "still a number";
    EXPECT_EQ(log.Count(RecordingLog::Level::Error), 0u);
}

}  // namespace
