// The start screen on the loopback network: the name asked once and checked as it will be
// stored, the nickname, quick play into an open room or a new one with the match settings, the
// way back from a match, and matchmaking that others drive left alone.

#include <set>

#include "start/AdManager.h"
#include "start/BadWordFilter.h"
#include "tests/start/StartFixture.h"

namespace {

using namespace starttest;
using platform::NetworkValue;

constexpr const char* kNoWarning = "";

struct NameCase {
    const char* name;
    std::string typed;
    const char* warning;
    std::optional<std::string> stored;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

class NameEntry : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameEntry, StoresOnlyANameThatPassesAsItWillBeStored) {
    const NameCase& c = GetParam();
    StartWorld world;
    Peer& peer = world.Boot("ann");
    world.Advance(0.1);
    StartManager& m = StartWorld::M(peer);
    ASSERT_TRUE(StartWorld::Shown(m.Login)) << "no name stored: the name entry shows";

    m.DisplayNameTxt->SetText(c.typed);
    ASSERT_TRUE(StartWorld::Press(m.Login, "EnterName"));
    EXPECT_EQ(m.NameWarningText->Text(), c.warning);
    EXPECT_EQ(world.StoredName("ann"), c.stored);
    if (!c.stored) {
        EXPECT_TRUE(StartWorld::Shown(m.Login)) << "the panel stays";
        world.Advance(0.5);
        EXPECT_FALSE(peer.Net().IsConnected());
        return;
    }
    EXPECT_FALSE(StartWorld::Shown(m.Login));
    EXPECT_EQ(m.DisplayNameTxt->Text(), *c.stored);
    EXPECT_TRUE(StartWorld::Shown(m.Loading));
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(m.UserScreen); }));
    EXPECT_TRUE(peer.Net().IsConnected());
    EXPECT_FALSE(StartWorld::Shown(m.Loading));
    EXPECT_EQ(m.UserNameTxt->Text(), *c.stored);
    EXPECT_EQ(peer.Net().NickName().rfind(*c.stored + "####", 0), 0u) << peer.Net().NickName();
}

const char* const kShort = StartManager::MinimumWarning;
const char* const kRude = StartManager::ObscenityWarning;

INSTANTIATE_TEST_SUITE_P(
    Names, NameEntry,
    ::testing::Values(
        NameCase{"TwoCharacters", "ab", kShort, {}}, NameCase{"ThreeCharacters", "abc", kNoWarning, "abc"},
        NameCase{"TwoCharactersInThreeBytes", "Zö", kShort, {}},
        NameCase{"ThreeCharactersInFourBytes", "Zoë", kNoWarning, "Zoë"},
        NameCase{"AListedWordAsAWholeWord", "a crap day", kRude, {}},
        NameCase{"AListedPhrase", "you suck", kRude, {}},
        NameCase{"ACapitalisedVariantThatIsListed", "Damn it", kRude, {}},
        NameCase{"TheLettersInsideALongerWord", "Scrappy", kNoWarning, "Scrappy"},
        NameCase{"TheLettersInCapitals", "CRAP", kNoWarning, "CRAP"},
        NameCase{"TheLettersBeginningALongerWord", "crapola", kNoWarning, "crapola"},
        NameCase{"TwentyCharactersAreStoredAsTwelve", "abcdefghijklmnopqrst", kNoWarning, "abcdefghijkl"},
        NameCase{"TwelveCharactersAreStoredWhole", "abcdefghijkl", kNoWarning, "abcdefghijkl"},
        NameCase{"TheCutMakesAListedWord", "Mr Abcd crapola", kRude, {}},
        NameCase{"TheCutTakesTheListedWordAway", "Mr Abcdefghi crap", kNoWarning, "Mr Abcdefghi"},
        NameCase{"TheCutSplitsNoCharacter", Repeat("Å", 13), kNoWarning, Repeat("Å", 12)},
        NameCase{"NotValidText", "ab\xff\xfe", kRude, {}},
        // Byte runs a lax reader would count as one character each: a slash written in two bytes,
        // a UTF-16 surrogate half, a three-byte character cut short.
        NameCase{"AnOverlongForm", "ab\xc0\xaf", kRude, {}},
        NameCase{"ASurrogateHalf", "ab\xed\xa0\x80", kRude, {}},
        NameCase{"ACharacterCutShort", "abc\xe2\x82", kRude, {}},
        // Longer overlong forms, each of a character that needs one byte fewer (an e acute in
        // three bytes, a euro sign in four), and a four-byte run past the last code point there is.
        NameCase{"AThreeByteOverlongForm", "ab\xe0\x83\xa9", kRude, {}},
        NameCase{"AFourByteOverlongForm", "ab\xf0\x82\x82\xac", kRude, {}},
        NameCase{"BeyondTheLastCodePoint", "ab\xf4\x90\x80\x80", kRude, {}},
        NameCase{"AHundredCharactersAreStillANameStoredAsTwelve", Repeat("a", 100), kNoWarning, Repeat("a", 12)},
        NameCase{"FarTooLong", Repeat("a", 101), kRude, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A name the device does not keep would be asked for again at the next start; the panel stays
// up for another try instead of going on as if it were stored.
TEST(StartScreen, ANameTheDeviceCannotKeepLeavesTheNameEntryUp) {
    StartWorld world;
    WriteFile(world.Profile("ann"), "a file where the profile's folder would go");
    world.errors.Expect("could not");
    Peer& peer = world.Boot("ann");
    world.Advance(0.1);
    StartManager& m = StartWorld::M(peer);
    ASSERT_TRUE(StartWorld::Shown(m.Login));
    m.DisplayNameTxt->SetText("Ann");
    ASSERT_TRUE(StartWorld::Press(m.Login, "EnterName"));
    world.Advance(0.5);
    EXPECT_TRUE(StartWorld::Shown(m.Login));
    EXPECT_FALSE(StartWorld::Shown(m.Loading));
    EXPECT_FALSE(peer.Net().IsConnected());
}

TEST(StartScreen, TheNicknameNumberRunsFrom1To9999AndIsDrawnAtEveryConnect) {
    StartWorld world;
    Device device;
    device.onDevice = false;  // thousands of stores follow
    Peer& peer = world.Boot("ann", device);
    world.Advance(0.1);
    StartManager& m = StartWorld::M(peer);
    m.DisplayNameTxt->SetText("Ann");
    m.OnEnterName_BtnClick();
    ASSERT_TRUE(world.Until([&] { return peer.Net().IsConnected(); }));

    // Every name entered draws a new number; the ends of the range show up within a few
    // ten thousand draws.
    std::set<int> seen;
    for (int i = 0; i < 200000 && !(seen.count(1) && seen.count(9999)); ++i) {
        m.OnEnterName_BtnClick();
        const std::string nick = peer.Net().NickName();
        ASSERT_EQ(nick.rfind("Ann####", 0), 0u) << nick;
        const std::string number = nick.substr(7);
        ASSERT_FALSE(number.empty() || number[0] == '0') << nick << ": no leading zeros";
        const int n = std::stoi(number);
        ASSERT_TRUE(n >= 1 && n <= 9999) << nick;
        seen.insert(n);
    }
    EXPECT_TRUE(seen.count(1) && seen.count(9999)) << "both ends of 1 to 9999 are drawn";
    EXPECT_GT(seen.size(), 9000u);
}

// Quick play for two players: the first finds no room and creates one with the match settings,
// the second joins it; both go on to the match scene, whose manager reads the settings.
struct QuickPlayCase {
    const char* name;
    std::optional<std::string> remoteSource;
    std::vector<std::pair<std::string, float>> properties;
};

void PrintTo(const QuickPlayCase& c, std::ostream* os) { *os << c.name; }

class QuickPlay : public ::testing::TestWithParam<QuickPlayCase> {};

TEST_P(QuickPlay, PlayBeforeTheConnectionIsUpJoinsOnceConnectedAndANewRoomCarriesTheSettings) {
    const QuickPlayCase& c = GetParam();
    StartWorld world;
    Device first;
    first.storedName = "Ann";
    first.remoteSource = c.remoteSource;
    Peer& ann = world.Boot("ann", first);
    world.Advance(0.05);
    StartManager& m = StartWorld::M(ann);
    ASSERT_TRUE(StartWorld::Shown(m.Loading)) << "a stored name connects at once";
    ASSERT_FALSE(ann.Net().IsConnected());
    m.JoinRoom();
    m.JoinRoom();  // a second press while connecting asks for nothing more
    EXPECT_TRUE(m.join);

    world.errors.Expect("No room to join randomly. Creating");
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(m.UserScreen); }));
    EXPECT_TRUE(StartWorld::Shown(m.Loading)) << "the join that follows the connection covers the screen";
    ASSERT_TRUE(world.Until([&] { return StartWorld::InMatchScene(ann); }));
    world.errors.Expect(ann.Net().Room().Name());
    EXPECT_EQ(ann.listener->CountOf("random failed " + std::to_string(platform::RoomError::NoMatchFound)), 1u);
    EXPECT_EQ(ann.listener->CountOf("created"), 1u);

    const platform::NetworkTable& props = ann.Net().Room().Properties();
    ASSERT_EQ(props.Size(), c.properties.size());
    std::size_t i = 0;
    for (const auto& [key, value] : props) {
        EXPECT_EQ(key, c.properties[i].first);
        EXPECT_EQ(value, NetworkValue::Float32(c.properties[i].second)) << key << " is " << value.Describe();
        ++i;
    }
    EXPECT_EQ(ann.Net().Room().MaxPlayers(), 8);
    EXPECT_TRUE(ann.Net().Room().IsOpen());
    EXPECT_TRUE(ann.Net().Room().IsVisible());

    Device second;
    second.storedName = "Bea";
    Peer& bea = world.Boot("bea", second);
    StartManager& mb = StartWorld::M(bea);
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(mb.UserScreen); }));
    ASSERT_TRUE(StartWorld::Press(mb.UserScreen, "Play"));
    ASSERT_TRUE(world.Until([&] { return StartWorld::InMatchScene(bea); }));
    EXPECT_EQ(bea.Net().Room().Name(), ann.Net().Room().Name());
    EXPECT_EQ(bea.listener->CountOf("created"), 0u);
    world.Advance(0.5);
    for (Peer* p : {&ann, &bea}) {
        platform::CurrentEngineScope current(*p->engine);
        match::MyGameManager* manager = match::MyGameManager::Existing();
        ASSERT_NE(manager, nullptr) << p->name;
        EXPECT_EQ(manager->EnemySpeed(), c.properties[0].second);
        EXPECT_EQ(manager->PlayerAiSpeed(), c.properties[3].second);
        EXPECT_EQ(manager->PlayerName, p->name == "ann" ? "Ann" : "Bea");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QuickPlay,
    ::testing::Values(QuickPlayCase{"TheDefaults",
                                    {},
                                    {{"enemySpeed", 6}, {"enemyAiSpeed", 2}, {"playerSpeed", 4}, {"playerAiSpeed", 4},
                                     {"TimeToStart", 30}}},
                      QuickPlayCase{"TheRemoteValues",
                                    R"({"AppVersion": 1.2, "EnemySpeed": 7.5, "EnemyAiSpeed": 2.5, "PlayerSpeed": 5,
                                        "PlayerAiSpeed": 3.25, "TimeToStart": 25})",
                                    {{"enemySpeed", 7.5f}, {"enemyAiSpeed", 2.5f}, {"playerSpeed", 5},
                                     {"playerAiSpeed", 3.25f}, {"TimeToStart", 25}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartScreen, ASecondPressOfPlayJoinsAndLoadsTheMatchOnce) {
    StartWorld world;
    Peer& ann = world.Boot("ann", Device{.storedName = "Ann"});
    const platform::Handle<StartManager> m(&StartWorld::M(ann));
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(m->UserScreen); }));
    ASSERT_FALSE(StartWorld::Shown(m->Loading));
    ASSERT_TRUE(StartWorld::Press(m->UserScreen, "Play"));
    EXPECT_TRUE(StartWorld::Shown(m->Loading)) << "the overlay covers the join";
    m->JoinRoom();
    world.errors.Expect("No room to join randomly. Creating");
    // The overlay covers the control while the room is made, but a press still gets through.
    ASSERT_TRUE(world.Until([&] { return m->CurrentMatchmaking() == StartManager::Matchmaking::Creating; }));
    m->JoinRoom();
    ASSERT_TRUE(world.Until([&] { return StartWorld::InMatchScene(ann); }));
    world.errors.Expect(ann.Net().Room().Name());
    platform::Handle<match::MyGameManager> manager;
    {
        platform::CurrentEngineScope current(*ann.engine);
        manager = platform::Handle<match::MyGameManager>(match::MyGameManager::Existing());
    }
    ASSERT_TRUE(manager);
    world.Advance(1.0);
    EXPECT_TRUE(manager) << "the match scene was not loaded again";
    EXPECT_EQ(ann.listener->CountOf("random failed " + std::to_string(platform::RoomError::NoMatchFound)), 1u);
    EXPECT_EQ(ann.listener->CountOf("joined"), 1u);
}

// A join cut off by a lost connection is over: the next press of play connects again and plays,
// instead of waiting for an answer that will never come.
TEST(StartScreen, AConnectionLostWhileJoiningLetsTheNextPlayConnectAndJoin) {
    StartWorld world;
    Peer& ann = world.Boot("ann", Device{.storedName = "Ann"});
    const platform::Handle<StartManager> m(&StartWorld::M(ann));
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(m->UserScreen); }));
    ASSERT_TRUE(StartWorld::Press(m->UserScreen, "Play"));
    ASSERT_EQ(m->CurrentMatchmaking(), StartManager::Matchmaking::Joining);
    world.network.Cut(*ann.service);
    ASSERT_TRUE(world.Until([&] { return !ann.Net().IsConnected(); }));
    world.Advance(0.2);
    EXPECT_EQ(m->CurrentMatchmaking(), StartManager::Matchmaking::Idle);

    m->JoinRoom();
    world.errors.Expect("No room to join randomly. Creating");
    ASSERT_TRUE(world.Until([&] { return StartWorld::InMatchScene(ann); }));
    world.errors.Expect(ann.Net().Room().Name());
    EXPECT_EQ(ann.listener->CountOf("connected"), 2u);
}

TEST(StartScreen, BackFromAMatchStillConnectedItShowsTheNameAndKeepsTheNickname) {
    StartWorld world;
    Peer& ann = world.Boot("ann", Device{.storedName = "Ann"});
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(StartWorld::M(ann).UserScreen); }));
    StartWorld::M(ann).JoinRoom();
    world.errors.Expect("No room to join randomly. Creating");
    ASSERT_TRUE(world.Until([&] { return StartWorld::InMatchScene(ann); }));
    world.errors.Expect(ann.Net().Room().Name());
    const std::string nick = ann.Net().NickName();
    const auto adManagers = [&] { return ann.engine->Scenes().FindComponentsOfType<start::AdManager>(true).size(); };
    EXPECT_EQ(adManagers(), 1u) << "the start scene's ad manager is kept into the match";

    // Leaving a match: out of the room, and scene 0 again with the connection kept.
    ann.Net().LeaveRoom();
    ann.engine->Scenes().LoadScene(content::kStartScene);
    world.Advance(0.05);
    StartManager& back = StartWorld::M(ann);
    EXPECT_TRUE(StartWorld::Shown(back.UserScreen));
    EXPECT_FALSE(StartWorld::Shown(back.Login));
    EXPECT_EQ(back.UserNameTxt->Text(), "Ann");
    ASSERT_TRUE(world.Until([&] { return ann.listener->CountOf("connected") == 2; }));
    world.Advance(0.2);
    EXPECT_EQ(ann.Net().NickName(), nick);
    EXPECT_FALSE(ann.Net().InRoom());
    EXPECT_TRUE(ann.Net().InLobby()) << "back on the master server, the player is put in the lobby again";
    EXPECT_EQ(ann.engine->Scenes().ActiveSceneIndex(), content::kStartScene);
    EXPECT_EQ(adManagers(), 1u) << "the copy the start scene brings again goes, the kept one stays";
}

// The name check's pattern is in the scene for whatever else wants it, the very one the start
// screen checks names with.
TEST(StartScreen, TheSceneHoldsTheNameChecksPatternForOthers) {
    StartWorld world;
    Peer& ann = world.Boot("ann");
    world.Advance(0.05);
    const auto filters = ann.engine->Scenes().FindComponentsOfType<start::BadWordFilter>(true);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters.front()->forbiddenWords, StartWorld::M(ann).forbiddenWords);
    EXPECT_EQ(filters.front()->forbiddenWords, start::ProfanityPattern());
}

// Tools and tests that drive the networking service themselves (the match simulation, the match
// tests) boot into this scene too: their joins are theirs.
TEST(StartScreen, MatchmakingThatOthersDriveIsLeftToThem) {
    StartWorld world;
    Peer& tool = world.Boot("tool");
    tool.Net().SetNickName("tool####1");
    tool.Net().Connect();
    ASSERT_TRUE(world.Until([&] { return tool.Net().IsConnected(); }));
    world.Advance(0.2);
    EXPECT_TRUE(StartWorld::Shown(StartWorld::M(tool).Login)) << "the screen stays on the name entry";
    EXPECT_FALSE(StartWorld::Shown(StartWorld::M(tool).UserScreen));
    EXPECT_FALSE(tool.Net().InLobby());
    tool.Net().JoinRandomRoom();
    ASSERT_TRUE(world.Until([&] { return tool.listener->CountOf("random failed 6") == 1; }));
    world.Advance(0.5);
    EXPECT_FALSE(tool.Net().InRoom()) << "no room was made for it";
    EXPECT_EQ(tool.listener->CountOf("created"), 0u);

    tool.Net().CreateRoom(StartWorld::M(tool).MatchRoomOptions());
    ASSERT_TRUE(world.Until([&] { return tool.Net().InRoom(); }));
    world.Advance(0.5);
    EXPECT_EQ(tool.engine->Scenes().ActiveSceneIndex(), content::kStartScene) << "the tool loads scenes itself";
    EXPECT_EQ(StartWorld::M(tool).CurrentMatchmaking(), StartManager::Matchmaking::Idle);
}

// A name typed while such a connection is up needs no connect of its own: the player's screen
// comes at once, and play takes the player into a match under the nickname of the new name.
TEST(StartScreen, ANameEnteredWhileConnectedGoesStraightToThePlayersScreen) {
    StartWorld world;
    Peer& ann = world.Boot("ann");
    ann.Net().SetNickName("tool####1");
    ann.Net().Connect();
    ASSERT_TRUE(world.Until([&] { return ann.Net().IsConnected(); }));
    world.Advance(0.2);
    StartManager& m = StartWorld::M(ann);
    ASSERT_TRUE(StartWorld::Shown(m.Login));
    m.DisplayNameTxt->SetText("Ann");
    ASSERT_TRUE(StartWorld::Press(m.Login, "EnterName"));
    world.Advance(0.2);
    EXPECT_TRUE(StartWorld::Shown(m.UserScreen));
    EXPECT_FALSE(StartWorld::Shown(m.Loading));
    EXPECT_EQ(m.UserNameTxt->Text(), "Ann");
    EXPECT_EQ(ann.Net().NickName().rfind("Ann####", 0), 0u) << ann.Net().NickName();

    ASSERT_TRUE(StartWorld::Press(m.UserScreen, "Play"));
    world.errors.Expect("No room to join randomly. Creating");
    ASSERT_TRUE(world.Until([&] { return StartWorld::InMatchScene(ann); }));
    world.errors.Expect(ann.Net().Room().Name());
    world.Advance(0.5);
    platform::CurrentEngineScope current(*ann.engine);
    match::MyGameManager* manager = match::MyGameManager::Existing();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->PlayerName, "Ann");
}

}  // namespace
