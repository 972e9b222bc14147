// The start screen's use of the remote settings: where the values came from decides which key
// gates them, and a newer app version named by them shows the update notice. Each case is one
// run of the app, after an optional earlier run on the same device that fetched other values.

#include "tests/start/StartFixture.h"

namespace {

using namespace starttest;

struct Settings {
    float enemySpeed, enemyAiSpeed, playerSpeed, playerAiSpeed, timeToStart;
};
constexpr Settings kDefaults{6, 2, 4, 4, 30};
constexpr Settings kPublished{7, 3, 5, 2, 25};

// The five tuning values of kPublished, the given gate values, and the two logged numbers.
std::string Published(const std::string& appVersion, const std::string& enemySpeed = "7") {
    return R"({"EnemySpeed": )" + enemySpeed + R"(, "EnemyAiSpeed": 3, "PlayerSpeed": 5, "PlayerAiSpeed": 2,
               "TimeToStart": 25, "AppVersion": )" +
           appVersion + R"(, "SettingVersion": 4, "App": 7})";
}

// An earlier run of the app on the device, which fetched `source` (none: no earlier run).
void RunEarlier(StartWorld& world, const std::optional<std::string>& source) {
    if (!source) return;
    Device earlier;
    earlier.remoteSource = source;
    Peer& run = world.Boot("ann", earlier);
    world.Advance(0.1);
    world.Shut(run);
}

struct RemoteCase {
    const char* name;
    std::optional<std::string> earlierSource;
    std::optional<std::string> source;
    std::string appVersion;
    Settings settings;
    float remoteAppversion;
    bool notice;
    const char* logLine;  ///< one information line the run writes
    float appVersionRead;  ///< the app's own version as the run read it; 0 when it was not read
};

void PrintTo(const RemoteCase& c, std::ostream* os) { *os << c.name; }

class StartRemoteSettings : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(StartRemoteSettings, GateTheMatchSettingsAndTheUpdateNotice) {
    const RemoteCase& c = GetParam();
    StartWorld world;
    RunEarlier(world, c.earlierSource);
    Device device;
    device.remoteSource = c.source;
    device.appVersion = c.appVersion;
    Peer& peer = world.Boot("ann", device);
    world.Advance(0.1);

    StartManager& m = StartWorld::M(peer);
    EXPECT_EQ(m.enemySpeed, c.settings.enemySpeed);
    EXPECT_EQ(m.enemyAiSpeed, c.settings.enemyAiSpeed);
    EXPECT_EQ(m.playerSpeed, c.settings.playerSpeed);
    EXPECT_EQ(m.playerAiSpeed, c.settings.playerAiSpeed);
    EXPECT_EQ(m.TimeToStart, c.settings.timeToStart);
    EXPECT_EQ(m.remoteAppversion, c.remoteAppversion);
    EXPECT_EQ(m.app_version, c.appVersionRead);
    EXPECT_EQ(StartWorld::Shown(m.updateUi), c.notice);
    EXPECT_EQ(peer.engine->Log().Count(engine::RecordingLog::Level::Info, c.logLine), 1u) << c.logLine;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StartRemoteSettings,
    ::testing::Values(
        RemoteCase{"NothingFetchedNothingKept", {}, {}, "1.2", kDefaults, 0, false,
                   "No settings loaded this session; using default values.", 1.2f},
        RemoteCase{"FreshNewerVersionShowsTheNotice", {}, Published("1.3"), "1.2", kPublished, 1.3f, true,
                   "needs update1.37", 1.2f},
        RemoteCase{"FreshSameVersionShowsNone", {}, Published("1.3"), "1.3", kPublished, 1.3f, false,
                   "no need update1.3", 1.3f},
        RemoteCase{"FreshWithAppVersion0ChangesNoSetting", {}, Published("0"), "1.2", kDefaults, 0, false,
                   "New settings loaded this session; update values accordingly.", 0},
        RemoteCase{"FreshValuesAreGatedByTheAppVersionNotTheSpeed", {}, Published("1.2", "0"), "1.2",
                   Settings{0, 3, 5, 2, 25}, 1.2f, false, "no need update1.2", 1.2f},
        RemoteCase{"KeptNewerVersionShowsTheNotice", Published("1.3"), {}, "1.2", kPublished, 1.3f, true,
                   "needs update1.3", 1.2f},
        // Kept values compare the versions the same way as fresh ones: equal is no update.
        RemoteCase{"KeptSameVersionShowsNone", Published("1.3"), {}, "1.3", kPublished, 1.3f, false,
                   "no need update1.3", 1.3f},
        RemoteCase{"KeptWithEnemySpeed0ChangesNoSetting", Published("1.3", "0"), {}, "1.2", kDefaults, 1.3f, false,
                   "No settings loaded this session; using cached values from a previous session.", 0},
        RemoteCase{"KeptValuesAreGatedByTheSpeedNotTheAppVersion", Published("0"), {}, "1.2", kPublished, 0, false,
                   "no need update0", 1.2f},
        RemoteCase{"AnAppVersionThatIsNoNumberChecksNothing", {}, Published("9"), "0.0.1", kPublished, 9, false,
                   "app version \"0.0.1\" is not a plain decimal number; no update check", 0},
        // An unreadable version must not read as 0 and so as older than any kept one.
        RemoteCase{"KeptWithAnAppVersionThatIsNoNumberChecksNothing", Published("9"), {}, "0.0.1", kPublished, 9,
                   false, "app version \"0.0.1\" is not a plain decimal number; no update check", 0},
        RemoteCase{"AVersionInAnotherNumberFormChecksNothing", {}, Published("9"), "1e-1", kPublished, 9, false,
                   "app version \"1e-1\" is not a plain decimal number; no update check", 0},
        // A point needs digits on both sides: a number reader would take "1." as 1 and ".5" as 0.5.
        RemoteCase{"AVersionEndingInAPointChecksNothing", {}, Published("9"), "1.", kPublished, 9, false,
                   "app version \"1.\" is not a plain decimal number; no update check", 0},
        RemoteCase{"AVersionStartingWithAPointChecksNothing", {}, Published("9"), ".5", kPublished, 9, false,
                   "app version \".5\" is not a plain decimal number; no update check", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The update notice's control takes the player to the app's store page, where the newer
// version is.
TEST(StartRemoteSettingsUpdate, TheNoticesControlOpensTheStorePage) {
    StartWorld world;
    Device device;
    device.remoteSource = Published("1.3");
    device.appVersion = "1.2";
    device.pages.storeDetails = "https://store.example/details";
    Peer& peer = world.Boot("ann", device);
    world.Advance(0.1);
    StartManager& m = StartWorld::M(peer);
    ASSERT_TRUE(StartWorld::Shown(m.updateUi));
    ASSERT_TRUE(StartWorld::Press(m.updateUi, "UpdateNow"));
    EXPECT_EQ(peer.engine->App().OpenedUrls(), std::vector<std::string>{"https://store.example/details?id=chase"});
}

// Each number the settings bring is logged on its own line under its own name, so that a log
// tells which publication a device ran with: the setting version and the app version, and for
// fresh values first the start wait alone.
TEST(StartRemoteSettingsLog, NamesEachNumberOnItsOwnLine) {
    struct Case {
        const char* name;
        std::optional<std::string> earlierSource, source;
        std::vector<std::string> lines;  ///< information lines, each written once, in this order
    };
    const Case cases[] = {
        {"Fresh", {}, Published("1.3"), {"25", "Settings version 4", "AppVersion 1.3"}},
        {"Kept", Published("1.3"), {}, {"Settings version 4", "AppVersion 1.3"}},
        {"Defaults", {}, {}, {"Default0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld world;
        RunEarlier(world, c.earlierSource);
        Device device;
        device.remoteSource = c.source;
        Peer& peer = world.Boot("ann", device);
        world.Advance(0.1);
        std::vector<std::string> found;
        for (const auto& line : peer.engine->Log().Lines())
            for (const std::string& wanted : c.lines)
                if (line.level == engine::RecordingLog::Level::Info && line.text == wanted) found.push_back(line.text);
        EXPECT_EQ(found, c.lines);
    }
}

}  // namespace
