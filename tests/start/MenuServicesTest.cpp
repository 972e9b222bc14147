// The menu and app services of the start scene: the consent gate, the open counter and the rating
// prompt, the menu buttons with the store link and the policy page, the back button, and the
// loader that moves on to scene 1.

#include <limits>

#include "start/Dontdestroy.h"
#include "start/ForbiddenWords.h"
#include "start/GameManager.h"
#include "start/Prefs.h"
#include "tests/start/StartFixture.h"

namespace {

using namespace starttest;

// Finds the menu as the parent of the Login object, so the consent checks look at the menu as a
// whole and not at one of its screens. The start scene must be loaded first, because front() needs
// at least one StartManager.
platform::Handle<platform::SceneObject> Menu(Peer& peer) {
    return peer.engine->Scenes().FindComponentsOfType<StartManager>(true).front()->Login->Parent();
}

// The first two flags are the input and the last is the expected outcome. In the cases listed
// below, dialog is true just when the rules apply and no earlier run accepted.
struct ConsentCase {
    const char* name;
    bool rulesApply;
    bool acceptedEarlier;
    bool dialog;  ///< the dialog shows and the menu waits for it
};

// GoogleTest finds this overload through the type's namespace and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ConsentCase& c, std::ostream* os) { *os << c.name; }

class ConsentGate : public ::testing::TestWithParam<ConsentCase> {};

TEST_P(ConsentGate, TheMenuShowsOnceConsentIsSettled) {
    const ConsentCase& c = GetParam();
    StartWorld world;
    Device device;
    device.consentRulesApply = c.rulesApply;
    device.pages = {"https://terms.example/tos", "https://privacy.example/policy", ""};
    // The earlier run uses the same profile name, "ann", so what it stored is there for the second
    // boot. The first wait gives the dialog time to come up, the second lets the answer take
    // effect before the peer is shut.
    if (c.acceptedEarlier) {
        Peer& earlier = world.Boot("ann", device);
        world.Advance(0.05);
        earlier.engine->Consent().Close(true);
        world.Advance(0.05);
        world.Shut(earlier);
    }
    Peer& peer = world.Boot("ann", device);
    world.Advance(0.05);
    auto& consent = peer.engine->Consent();
    // Without a dialog the test ends here, since the checks further down dereference Showing(),
    // which is null in this case.
    if (!c.dialog) {
        EXPECT_TRUE(StartWorld::Shown(Menu(peer)));
        EXPECT_EQ(consent.Showing(), nullptr);
        return;
    }
    EXPECT_FALSE(StartWorld::Shown(Menu(peer)));
    ASSERT_NE(consent.Showing(), nullptr);
    EXPECT_EQ(consent.Showing()->termsOfServiceUrl, "https://terms.example/tos");
    EXPECT_EQ(consent.Showing()->privacyPolicyUrl, "https://privacy.example/policy");
    // A full second is twenty times the 0.05 s in which the menu appears when no dialog is due, so
    // a menu that merely opened late would be caught.
    world.Advance(1.0);
    EXPECT_FALSE(StartWorld::Shown(Menu(peer))) << "the menu waits for the user";
    consent.Close(true);
    world.Advance(0.05);
    EXPECT_TRUE(StartWorld::Shown(Menu(peer)));
}

// The name of each case becomes part of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Users, ConsentGate,
                         ::testing::Values(ConsentCase{"OutsideTheRules", false, false, false},
                                           ConsentCase{"NotYetAccepted", true, false, true},
                                           ConsentCase{"AcceptedInAnEarlierRun", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenCounter, GoesFromAbsentTo1To2AcrossRunsAndFeedsTheRatingPrompt) {
    StartWorld world;
    // Reads the profile's settings file directly, before an engine has run on it, to show that the
    // count starts from an absent key and not from a stored 0.
    engine::FileSettings before(world.Profile("ann") / "settings.json", nullptr);
    EXPECT_FALSE(before.HasKey(start::GameManager::OpenCounterKey));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Peer& peer = world.Boot("ann");
        world.Advance(0.05);
        EXPECT_EQ(peer.engine->Settings().GetInt(start::GameManager::OpenCounterKey), run);
        EXPECT_EQ(peer.engine->Rating().LastOpenCount(), run);
        world.Shut(peer);
    }
}

// One more than the largest int would be signed overflow, which is undefined in C++, so the
// counter has to stop at the limit. The rating prompt must be given the same capped value.
TEST(OpenCounter, StaysAtTheLargestCountInsteadOfWrappingRound) {
    StartWorld world;
    // Nothing has booted on this profile yet, so its folder is made by hand before the settings
    // file is written into it.
    fs::create_directories(world.Profile("ann"));
    {
        engine::FileSettings stored(world.Profile("ann") / "settings.json", nullptr);
        stored.SetInt(start::GameManager::OpenCounterKey, std::numeric_limits<int>::max());
        // Saved explicitly, and the writer goes out of scope with this block, so the value is on
        // disk before the engine opens the file.
        stored.Save();
    }
    Peer& peer = world.Boot("ann");
    world.Advance(0.05);
    EXPECT_EQ(peer.engine->Settings().GetInt(start::GameManager::OpenCounterKey), std::numeric_limits<int>::max());
    EXPECT_EQ(peer.engine->Rating().LastOpenCount(), std::numeric_limits<int>::max());
}

TEST(MenuButtons, ShareAndRateUseTheSameStoreLinkAndPolicyOpensItsPage) {
    StartWorld world;
    Device device;
    // With a name already stored, the menu reaches UserScreen by itself and the test only has to
    // wait for it.
    device.storedName = "Ann";
    device.pages = {"https://terms.example/tos", "https://privacy.example/policy", "https://store.example/details"};
    Peer& peer = world.Boot("ann", device);
    StartManager& m = StartWorld::M(peer);
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(m.UserScreen); }));

    ASSERT_TRUE(StartWorld::Press(m.UserScreen, "Share"));
    // Points at the request now showing. Its text serves again below as the address Rate must
    // open, so that comparison has to come before the sheet is closed.
    const platform::ShareRequest* sheet = peer.engine->Share().Showing();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->subject, "Take a look at this Scary scifi game");
    EXPECT_EQ(sheet->text, "https://store.example/details?id=chase");
    ASSERT_TRUE(StartWorld::Press(m.UserScreen, "Rate"));
    ASSERT_TRUE(StartWorld::Press(m.UserScreen, "Policy"));
    // Addresses are listed in the order they were opened: Rate first, then Policy. Share adds
    // none.
    EXPECT_EQ(peer.engine->App().OpenedUrls(),
              (std::vector<std::string>{sheet->text, "https://privacy.example/policy"}));
    // Pressed while the first sheet is still up, so this request queues: the first Close brings it
    // up and the second leaves nothing showing.
    ASSERT_TRUE(StartWorld::Press(m.UserScreen, "Share"));
    peer.engine->Share().Close();
    ASSERT_NE(peer.engine->Share().Showing(), nullptr) << "a second share waits for the first to close";
    peer.engine->Share().Close();
    EXPECT_EQ(peer.engine->Share().Showing(), nullptr);

    EXPECT_FALSE(peer.engine->App().QuitRequested());
    ASSERT_TRUE(StartWorld::Press(m.UserScreen, "Quit"));
    EXPECT_TRUE(peer.engine->App().QuitRequested());
}

TEST(MenuButtons, WithoutPagesSetNothingIsSharedOrOpened) {
    StartWorld world;
    Device device;
    device.storedName = "Ann";
    Peer& peer = world.Boot("ann", device);
    StartManager& m = StartWorld::M(peer);
    ASSERT_TRUE(world.Until([&] { return StartWorld::Shown(m.UserScreen); }));
    world.errors.Expect("no store page is set");
    world.errors.Expect("no privacy-policy page is set");
    for (const char* button : {"Share", "Rate", "Policy"}) StartWorld::Press(m.UserScreen, button);
    // Share and Rate each report the unset store page, which makes two, while Policy alone reports
    // the other error.
    EXPECT_EQ(world.errors.Count("no store page is set"), 2u);
    EXPECT_EQ(world.errors.Count("no privacy-policy page is set"), 1u);
    EXPECT_EQ(peer.engine->Share().Showing(), nullptr);
    EXPECT_TRUE(peer.engine->App().OpenedUrls().empty());
}

// The identifier is joined with "?" when the page has no query yet and with "&" when it has one.
// It is percent-encoded, so "odd id&x" becomes "odd%20id%26x"; a bare "&" would start another
// query parameter.
TEST(MenuButtons, TheStoreLinkCarriesTheIdentifierInItsQuery) {
    struct Case {
        std::string page, identifier, link;
    };
    for (const Case& c : {Case{"https://store.example/details", "com.example.chase",
                               "https://store.example/details?id=com.example.chase"},
                          Case{"https://store.example/details?hl=en", "com.example.chase",
                               "https://store.example/details?hl=en&id=com.example.chase"},
                          Case{"https://store.example/d", "odd id&x", "https://store.example/d?id=odd%20id%26x"},
                          Case{"", "com.example.chase", ""}}) {
        platform::AppPages pages;
        pages.storeDetails = c.page;
        EXPECT_EQ(start::Prefs::StoreLink(pages, c.identifier), c.link) << c.page << " " << c.identifier;
    }
}

TEST(MenuButtons, NewGameAndDeleteGameRemoveTheirDataAndAnUnknownSceneLoadsNothing) {
    StartWorld world;
    Device device;
    device.storedName = "Ann";
    Peer& peer = world.Boot("ann", device);
    world.Advance(0.05);
    auto& saves = peer.engine->Saves();
    for (const char* file : {"Heist", "Inventory", "Camp", "Military"}) saves.SaveText(file, "progress", "1");
    peer.engine->Settings().SetInt("NewGame", 1);
    auto prefs = peer.engine->Scenes().FindComponentsOfType<start::Prefs>(true).front();

    prefs->NewGame();
    for (const char* file : {"Heist", "Inventory", "Camp", "Military"}) {
        // The file itself must be gone as well as its key, so a save that was emptied but left on
        // disk fails here.
        EXPECT_FALSE(saves.KeyExists(file, "progress")) << file;
        EXPECT_FALSE(fs::exists(peer.engine->Saves().PathOf(file))) << file;
    }
    EXPECT_EQ(saves.LoadText("Settings", "UserName"), "Ann") << "the player's name is no game";

    world.errors.Expect("no scene named \"Demo\"");
    // Taken before deleteGame and tested at the end. Reloading the start scene would leave the
    // active index unchanged, but it would destroy this manager and turn the handle false.
    const platform::Handle<StartManager> manager(StartWorld::Manager(peer));
    prefs->deleteGame();
    world.Advance(0.1);
    EXPECT_FALSE(peer.engine->Settings().HasKey("NewGame"));
    EXPECT_EQ(world.errors.Count("no scene named \"Demo\""), 1u);
    EXPECT_EQ(peer.engine->Scenes().ActiveSceneIndex(), content::kStartScene);
    EXPECT_TRUE(manager) << "nothing was loaded";
}

TEST(BackButton, EscapeQuitsTheApp) {
    StartWorld world;
    Peer& peer = world.Boot("ann");
    world.Advance(0.1);
    EXPECT_FALSE(peer.engine->App().QuitRequested());
    // Return is the control: a key press as such must not quit, only Escape. Each press is
    // followed by some running time so that frames can read it.
    peer.engine->Input().Press(platform::KeyCode::Return);
    world.Advance(0.05);
    EXPECT_FALSE(peer.engine->App().QuitRequested());
    peer.engine->Input().Press(platform::KeyCode::Escape);
    world.Advance(0.05);
    EXPECT_TRUE(peer.engine->App().QuitRequested());
}

// Uses a bare engine with a two-scene catalog. A single Frame() after loading scene 0 must already
// end in scene 1, with the loader object destroyed along with its scene.
TEST(Loader, MovesOnToScene1BeforeItsFirstFrame) {
    auto catalog = std::make_shared<engine::Catalog>();
    catalog->AddScene(0, "Splash", [](platform::Engine& e) {
        e.Scenes().CreateObject("loader")->AddComponent<start::Dontdestroy>();
    });
    catalog->AddScene(1, "Next", [](platform::Engine& e) { e.Scenes().CreateObject("next"); });
    engine::EngineConfig config;
    config.catalog = catalog;
    engine::Engine eng(config);
    eng.LoadSceneNow(0);
    eng.Frame();
    EXPECT_EQ(eng.Scenes().ActiveSceneIndex(), 1);
    EXPECT_FALSE(eng.Scenes().FindByName("loader")) << "nothing was kept across the load";
}

TEST(ProfanityPattern, IsOneWholeWordAlternationOf77Entries) {
    const auto& words = start::ForbiddenWordList();
    ASSERT_EQ(words.size(), 77u);
    // These tallies pin the make-up of the list, so an edit that keeps 77 entries but changes
    // their kind still shows up. Reading w[0] relies on no entry being empty.
    int spaced = 0, digits = 0, capitalised = 0;
    for (std::string_view w : words) {
        if (w.find(' ') != std::string_view::npos) ++spaced;
        if (w.find_first_of("0123456789") != std::string_view::npos) ++digits;
        if (w[0] >= 'A' && w[0] <= 'Z') ++capitalised;
        // Entries go into the regular expression as they are, so a character such as "." or "("
        // would act as syntax instead of matching itself.
        EXPECT_EQ(w.find_first_of("\\^$.|?*+()[]{}"), std::string_view::npos) << w << " would change the pattern";
    }
    EXPECT_EQ(spaced, 6);
    EXPECT_EQ(digits, 1);
    EXPECT_EQ(capitalised, 2);
    const std::string pattern = start::ProfanityPattern();
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // group matters: without it, each \b would bind to just the first or the last alternative, and
    // the words between would match inside longer ones.
    EXPECT_EQ(pattern.rfind("\\b(?:", 0), 0u);
    EXPECT_EQ(pattern.substr(pattern.size() - 3), ")\\b");
}

}  // namespace
