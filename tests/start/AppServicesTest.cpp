// The app services of a headless device: save files, remote settings and their cache, the
// consent dialog and the rating prompt, each across runs that share one device profile.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <optional>

#include "engine/FileRemoteConfig.h"
#include "engine/FileSaveStore.h"
#include "engine/HeadlessConsentDialog.h"
#include "engine/HeadlessRatingPrompt.h"
#include "engine/RecordingLog.h"
#include "tests/start/TempFolder.h"

namespace {

using engine::RecordingLog;
using starttest::ReadFile;
using starttest::TempFolder;
using starttest::WriteFile;
namespace fs = std::filesystem;

// A bare component that subscribes or asks in the tests below. Its shared pointer decides how long
// it lives, so resetting that pointer plays the part of a listener that has gone away.
struct Owner : platform::Component {};

std::size_t Errors(const RecordingLog& log, std::string_view text = "") { return log.Count(RecordingLog::Level::Error, text); }

// Each store built on the same profile stands for one run of the app. The first is destroyed
// before the second is made, so the values read back must have come from disk.
TEST(SaveFiles, TextsSurviveANewRunAndDeletingRemovesOnlyThatFile) {
    TempFolder profile;
    RecordingLog log;
    {
        engine::FileSaveStore saves(profile.path, &log);
        ASSERT_TRUE(saves.SaveText("Settings", "UserName", "Zoë"));
        ASSERT_TRUE(saves.SaveText("Heist", "level", "3"));
    }
    engine::FileSaveStore saves(profile.path, &log);
    EXPECT_TRUE(saves.KeyExists("Settings", "UserName"));
    EXPECT_EQ(saves.LoadText("Settings", "UserName"), "Zoë");
    EXPECT_FALSE(saves.KeyExists("Settings", "Other"));
    EXPECT_EQ(saves.LoadText("Settings", "Other", "none"), "none");

    saves.DeleteFile("Settings");
    saves.DeleteFile("Camp");  // never saved: no effect
    // The deletion is checked through a third store, so the answer cannot come from what the
    // second one holds in memory.
    engine::FileSaveStore later(profile.path, &log);
    EXPECT_FALSE(later.KeyExists("Settings", "UserName"));
    EXPECT_EQ(later.LoadText("Heist", "level"), "3");
    EXPECT_EQ(Errors(log), 0u);
}

TEST(SaveFiles, AWriteTheDeviceCutsOffLeavesThePreviousFileWhole) {
    TempFolder profile;
    RecordingLog log;
    // The good value has to be on disk before the fork, since the folder is what parent and child
    // share from then on.
    ASSERT_TRUE(engine::FileSaveStore(profile.path, &log).SaveText("Settings", "UserName", "Ann"));
    // A child process whose files may not grow past 200 bytes: its write of a longer file stops
    // partway, as a crash or a full disk would stop it.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child must leave through _exit and never return to the test runner, or it would go on
    // running tests as a second copy. _exit also skips destructors, so the child's copy of the
    // profile object does nothing to the folder the parent still needs.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process, so the store gets to report it. The 1000-character value cannot fit in 200
        // bytes.
        const rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // After the fork the child's memory is its own, so the parent would not see what is logged
        // here. The verdict travels back as the exit code.
        RecordingLog childLog;
        engine::FileSaveStore saves(profile.path, &childLog);
        const bool saved = saves.SaveText("Settings", "UserName", std::string(1000, 'x'));
        ::_exit(!saved && childLog.Count(RecordingLog::Level::Error, "could not write") == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended normally; a child killed by a signal
    // fails here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-off save is reported as not saved";

    engine::FileSaveStore saves(profile.path, &log);
    EXPECT_EQ(saves.LoadText("Settings", "UserName"), "Ann");
    // Whatever the cut-off write left behind must not stand in the way of the next save, nor be
    // logged as an error by the parent's stores.
    ASSERT_TRUE(saves.SaveText("Settings", "UserName", "Bob"));
    EXPECT_EQ(engine::FileSaveStore(profile.path, &log).LoadText("Settings", "UserName"), "Bob");
    EXPECT_EQ(Errors(log), 0u);
}

TEST(SaveFiles, AnUnreadableFileReadsAsEmptyAndStaysUntilAValueIsSaved) {
    TempFolder profile;
    RecordingLog log;
    engine::FileSaveStore saves(profile.path, &log);
    const fs::path file = saves.PathOf("Settings");
    // The text breaks off after a key's colon, so it is not complete JSON, as if a write had
    // stopped there.
    WriteFile(file, "{\"format\":1,\"entries\":{\"UserName\":");

    EXPECT_FALSE(saves.KeyExists("Settings", "UserName"));
    EXPECT_EQ(saves.LoadText("Settings", "UserName", "fallback"), "fallback");
    EXPECT_EQ(Errors(log, "unreadable"), 1u) << "reported once";
    EXPECT_EQ(ReadFile(file), "{\"format\":1,\"entries\":{\"UserName\":") << "left as it was";

    // Saving is what replaces the damaged file. Its old bytes move to a neighbour whose name is
    // the file's own with ".corrupt" added; concat appends to the name, where the / operator would
    // start a new path part.
    ASSERT_TRUE(saves.SaveText("Settings", "UserName", "Ann"));
    EXPECT_EQ(engine::FileSaveStore(profile.path, &log).LoadText("Settings", "UserName"), "Ann");
    EXPECT_EQ(ReadFile(fs::path(file).concat(".corrupt")), "{\"format\":1,\"entries\":{\"UserName\":")
        << "set aside, not destroyed";
}

TEST(SaveFiles, RefusesNamesThatLeaveItsFolderAndTextThatIsNotUtf8) {
    TempFolder profile;
    RecordingLog log;
    engine::FileSaveStore saves(profile.path, &log);
    for (const char* name : {"../outside", "a/b", ".hidden", ""}) {
        SCOPED_TRACE(name);
        // Errors pile up across the loop, so each name is measured from its own start: the refused
        // save and the refused lookup log one each, hence two more.
        const std::size_t before = Errors(log);
        EXPECT_FALSE(saves.SaveText(name, "k", "v"));
        EXPECT_FALSE(saves.KeyExists(name, "k"));
        EXPECT_EQ(Errors(log), before + 2);
    }
    // The bytes ff and fe never occur in UTF-8. The refusal must leave nothing behind, neither a
    // key in memory nor a file on disk, as the checks below confirm.
    EXPECT_FALSE(saves.SaveText("Settings", "UserName", "bad \xff\xfe"));
    EXPECT_EQ(Errors(log, "not valid UTF-8"), 1u);
    EXPECT_FALSE(saves.KeyExists("Settings", "UserName"));
    EXPECT_FALSE(fs::exists(profile.path.parent_path() / "outside.json"));
    EXPECT_FALSE(fs::exists(saves.PathOf("Settings")));
}

// Remote settings. Each case is one run of the app on a device profile, after an optional
// earlier run that fetched from a source of its own; the cache file may be damaged in between.
struct OriginCase {
    // Also becomes the test's name suffix, so it must be unique and hold only characters that
    // googletest accepts in a name.
    const char* name;
    std::optional<std::string> earlierSource;  ///< the source of an earlier run, if there was one
    std::optional<std::string> damagedCache;   ///< written over the cache before this run
    std::optional<std::string> source;         ///< this run's source; none: nothing to fetch
    platform::ConfigOrigin origin;
    float enemySpeed;  ///< read with the default 7
    std::size_t errors;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OriginCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class RemoteSettingsOrigins : public ::testing::TestWithParam<OriginCase> {};

TEST_P(RemoteSettingsOrigins, ComeFromWhatTheSourceAndTheDeviceHold) {
    const OriginCase& c = GetParam();
    TempFolder profile;
    const fs::path cache = profile.path / "remote-settings-cache.json";
    const fs::path source = profile.path / "published.json";
    RecordingLog log;
    if (c.earlierSource) {
        WriteFile(source, *c.earlierSource);
        engine::FileRemoteConfig earlier(source, cache, &log);
        earlier.FetchConfigs({}, {});
        // The earlier run must get as far as delivery, since its fetch completes there and its
        // values are then kept for this run.
        earlier.DeliverDue();
    }
    // The order matters: damage written before the earlier run could be replaced by its fetch, and
    // the earlier source must be gone before this run looks for its own.
    if (c.damagedCache) WriteFile(cache, *c.damagedCache);
    fs::remove(source);
    if (c.source) WriteFile(source, *c.source);
    const std::string cacheBefore = fs::exists(cache) ? ReadFile(cache) : "";
    const std::size_t errorsBefore = Errors(log);

    // An empty path tells the remote config that there is no source, which is different from a
    // path whose file is missing or broken.
    engine::FileRemoteConfig remote(c.source ? source : fs::path(), cache, &log);
    auto owner = std::make_shared<Owner>();
    std::vector<platform::ConfigOrigin> heard;
    remote.SubscribeFetchCompleted(*owner, [&](const platform::ConfigResponse& r) { heard.push_back(r.requestOrigin); });
    remote.FetchConfigs({}, {});
    EXPECT_TRUE(heard.empty()) << "a fetch completes at the next delivery, not at once";
    remote.DeliverDue();

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], c.origin);
    EXPECT_EQ(remote.GetFloat("EnemySpeed", 7), c.enemySpeed);
    // Only this run's errors count; what the earlier run logged is subtracted.
    EXPECT_EQ(Errors(log) - errorsBefore, c.errors);
    if (c.origin != platform::ConfigOrigin::Remote && fs::exists(cache)) {
        EXPECT_EQ(ReadFile(cache), cacheBefore) << "only fresh values replace the cache";
    }
}

// Fresh values win over cached ones, and cached ones over defaults. With 5 kept and 8 published
// the speed is 8; with 5 kept and a broken source it is 5 and one error; with the cache broken too
// it is the default 7. Empty braces mean an absent optional, not an empty text.
INSTANTIATE_TEST_SUITE_P(
    Runs, RemoteSettingsOrigins,
    ::testing::Values(
        OriginCase{"FirstRunNothingToFetch", {}, {}, {}, platform::ConfigOrigin::Default, 7, 0},
        OriginCase{"FetchedNow", {}, {}, R"({"EnemySpeed": 6.5})", platform::ConfigOrigin::Remote, 6.5f, 0},
        OriginCase{"KeptFromAnEarlierRun", R"({"EnemySpeed": 5})", {}, {}, platform::ConfigOrigin::Cached, 5, 0},
        OriginCase{"FreshValuesWinOverKeptOnes", R"({"EnemySpeed": 5})", {}, R"({"EnemySpeed": 8})",
                   platform::ConfigOrigin::Remote, 8, 0},
        OriginCase{"SourceUnreadableKeptValuesServe", R"({"EnemySpeed": 5})", {}, R"({"EnemySpeed": )",
                   platform::ConfigOrigin::Cached, 5, 1},
        OriginCase{"SourceWithATextValueIsRefusedWhole", {}, {}, R"({"AppVersion": 2, "EnemySpeed": "fast"})",
                   platform::ConfigOrigin::Default, 7, 1},
        OriginCase{"CacheUnreadableDefaultsServe", R"({"EnemySpeed": 5})", "{\"format\":1,\"val", {},
                   platform::ConfigOrigin::Default, 7, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteSettings, AnUnreadableCacheIsReplacedOnlyByAGoodFetch) {
    TempFolder profile;
    const fs::path cache = profile.path / "remote-settings-cache.json";
    const fs::path source = profile.path / "published.json";
    WriteFile(cache, "garbage");
    RecordingLog log;
    engine::FileRemoteConfig remote(source, cache, &log);
    remote.FetchConfigs({}, {});
    // A fetch that finds no source must leave even a useless cache file alone; only good values
    // may take its place.
    remote.DeliverDue();  // the source is not there yet
    EXPECT_EQ(ReadFile(cache), "garbage");

    WriteFile(source, R"({"EnemySpeed": 9, "SettingVersion": 3, "Half": 2.5})");
    remote.FetchConfigs({}, {});
    remote.DeliverDue();
    EXPECT_EQ(remote.GetInt("SettingVersion", -1), 3);
    EXPECT_EQ(remote.GetInt("Half", -1), -1) << "not a whole number";
    EXPECT_EQ(ReadFile(fs::path(cache).concat(".corrupt")), "garbage");
    fs::remove(source);
    // This run has no source, so the 9 it reads can come only from the cache the good fetch wrote.
    engine::FileRemoteConfig nextRun({}, cache, &log);
    nextRun.FetchConfigs({}, {});
    nextRun.DeliverDue();
    EXPECT_EQ(nextRun.GetFloat("EnemySpeed"), 9);
}

TEST(RemoteSettings, OnlyLiveSubscribersHearOfAFetch) {
    RecordingLog log;
    engine::FileRemoteConfig remote({}, {}, &log);
    auto kept = std::make_shared<Owner>();
    auto gone = std::make_shared<Owner>();
    int keptHeard = 0, goneHeard = 0, leftHeard = 0;
    remote.SubscribeFetchCompleted(*kept, [&](const auto&) { ++keptHeard; });
    remote.SubscribeFetchCompleted(*gone, [&](const auto&) { ++goneHeard; });
    // It shares its owner with the first subscription, which is still alive, so its silence can
    // come only from the unsubscribe and not from a lost owner.
    auto left = remote.SubscribeFetchCompleted(*kept, [&](const auto&) { ++leftHeard; });
    remote.UnsubscribeFetchCompleted(left);
    gone.reset();
    remote.FetchConfigs({}, {});
    // Two fetches wait for a single delivery, and each is reported separately rather than merged
    // into one.
    remote.FetchConfigs({}, {});
    remote.DeliverDue();
    EXPECT_EQ(keptHeard, 2) << "each fetch completes once";
    EXPECT_EQ(goneHeard, 0);
    EXPECT_EQ(leftHeard, 0);
}

TEST(ConsentDialog, AnAcceptanceIsKeptForLaterRunsAndADismissalIsNot) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "dismissed");
        TempFolder profile;
        RecordingLog log;
        const fs::path memory = profile.path / "consent.json";
        {
            engine::HeadlessConsentDialog consent(memory, true, &log);
            auto owner = std::make_shared<Owner>();
            int closed = 0;
            consent.Show({"https://terms.example", "https://privacy.example"}, *owner, [&] { ++closed; });
            ASSERT_NE(consent.Showing(), nullptr);
            EXPECT_EQ(consent.Showing()->privacyPolicyUrl, "https://privacy.example");
            // Closing takes the dialog down at once but only queues the callback, which runs in
            // DeliverDue. Code that waits for the answer therefore needs that later step.
            consent.Close(accept);
            EXPECT_EQ(consent.Showing(), nullptr);
            EXPECT_EQ(closed, 0) << "the asker hears of it at the next delivery";
            consent.DeliverDue();
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(consent.IsTermsOfServiceAccepted(), accept);
        }
        // A new dialog on the same memory file plays the next run. The one above is already
        // destroyed, so the answer has to come from the file.
        EXPECT_EQ(engine::HeadlessConsentDialog(memory, true, &log).IsTermsOfServiceAccepted(), accept);
    }
}

TEST(ConsentDialog, AnAskerThatIsGoneHearsNothing) {
    RecordingLog log;
    engine::HeadlessConsentDialog consent({}, true, &log);
    auto owner = std::make_shared<Owner>();
    int closed = 0;
    consent.Show({}, *owner, [&] { ++closed; });
    // The owner goes while the dialog is still up, so the close that follows has nobody to tell
    // and the callback must be dropped at delivery.
    owner.reset();
    consent.Close(true);
    consent.DeliverDue();
    EXPECT_EQ(closed, 0);
}

TEST(RatingPrompt, AsksAtItsThresholdAgainAfterLaterAndNeverAfterARating) {
    TempFolder profile;
    RecordingLog log;
    const fs::path memory = profile.path / "rating-prompt.json";
    // The first number is the open count at which the prompt first asks, the second how many more
    // opens must pass after "later".
    const engine::RatingRules rules{3, 2};
    {
        engine::HeadlessRatingPrompt prompt(memory, rules, &log);
        prompt.Start(2);
        EXPECT_FALSE(prompt.Asking());
        prompt.Start(3);
        ASSERT_TRUE(prompt.Asking());
        prompt.Answer(engine::RatingAnswer::Later);
        EXPECT_FALSE(prompt.Asking());
    }
    {
        engine::HeadlessRatingPrompt prompt(memory, rules, &log);
        // "Later" was answered at open 3, so the next question is due at 3 + 2 = 5: silent at 4,
        // asking at 5. The second prompt object knows this only through the memory file.
        prompt.Start(4);
        EXPECT_FALSE(prompt.Asking()) << "later means two opens on";
        prompt.Start(5);
        ASSERT_TRUE(prompt.Asking());
        prompt.Answer(engine::RatingAnswer::Rate);
    }
    engine::HeadlessRatingPrompt prompt(memory, rules, &log);
    // 50 opens is far beyond both thresholds, so only the remembered rating can keep the prompt
    // quiet.
    prompt.Start(50);
    EXPECT_FALSE(prompt.Asking()) << "a player who rated is not asked again";
    EXPECT_EQ(Errors(log), 0u);
}

}  // namespace
