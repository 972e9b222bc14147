/*
 * Checks how a single shared instance is found for each engine, both for components in a scene and
 * for loaded assets. Instance() takes no argument, so each test boots an engine and makes it
 * current before asking. A missing component is created on demand, whereas a missing or ambiguous
 * asset gives null and a logged error. Tests that need scenes put them into the catalog before
 * booting. The last ones cover the game settings reached through the asset, and the making and
 * cutting of nicknames.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "start/GameSettings.h"
#include "start/MasterManager.h"
#include "start/Singleton.h"
#include "start/SingletonReferences.h"
#include "tests/support/BareEngine.h"
#include "tests/support/Recorder.h"

namespace {

// Passes itself to the base as the template argument, so Instance() returns this very type.
class AdLikeService : public start::Singleton<AdLikeService> {
public:
    // Tells instances apart: 0 is one that Instance() made, while the tests give their own 1 or 2.
    int configured = 0;
    /// Where the hooks after creation are noted as "start <configured>" and "frame <configured>".
    static inline testsupport::Recorder* hooks = nullptr;

protected:
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnFrame() override { Note("frame"); }

private:
    // Notes the value at the time of the hook, so an entry shows both which instance ran and
    // whether it was configured by then.
    void Note(const std::string& hook) {
        if (hooks) hooks->Add(hook + " " + std::to_string(configured));
    }
};

struct SingletonFixture : ::testing::Test, testsupport::BareEngine {};

TEST_F(SingletonFixture, InstanceCreatesAnObjectNamedAfterTheTypeWhenNoneExists) {
    Boot();
    platform::CurrentEngineScope current(*eng);
    AdLikeService& made = AdLikeService::Instance();
    // The name carries no namespace, unlike the type named in the asset errors further down.
    EXPECT_EQ(made.Object().Name(), "AdLikeService");
    EXPECT_EQ(made.configured, 0);
    EXPECT_EQ(&AdLikeService::Instance(), &made);
}

TEST_F(SingletonFixture, SecondComponentIsRemovedWithItsWholeObject) {
    Boot();
    platform::CurrentEngineScope current(*eng);
    auto first = eng->Scenes().CreateObject("first");
    first->AddComponent<AdLikeService>().configured = 1;
    auto second = eng->Scenes().CreateObject("second");
    second->AddComponent<AdLikeService>();
    // The surplus object is looked at only after a frame. The handles then tell whether their
    // objects still exist.
    eng->Frame();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(AdLikeService::Instance().configured, 1);
}

// The service of scene A has to outlive its scene, and the one scene B brings has to go before any
// of its hooks run.
TEST_F(SingletonFixture, KeptAcrossSceneLoadsAndCopiesInLaterScenesGo) {
    catalog->AddScene(0, "A", [](platform::Engine& e) {
        e.Scenes().CreateObject("service A")->AddComponent<AdLikeService>().configured = 1;
    });
    catalog->AddScene(1, "B", [](platform::Engine& e) {
        e.Scenes().CreateObject("service B")->AddComponent<AdLikeService>().configured = 2;
    });
    Boot();
    platform::CurrentEngineScope current(*eng);
    testsupport::Recorder hooks;
    AdLikeService::hooks = &hooks;
    eng->LoadSceneNow(0);
    eng->Frame();
    // Unlike LoadSceneNow, this only asks for the load; the frames that follow carry it out.
    eng->Scenes().LoadScene(1);
    eng->Frame();
    eng->Frame();
    // The recorder is a local, and the static pointer would outlast it.
    AdLikeService::hooks = nullptr;
    EXPECT_EQ(AdLikeService::Instance().configured, 1);
    EXPECT_FALSE(eng->Scenes().FindByName("service B"));
    // One "frame 1" for each of the three frames and a single start: the kept instance is not
    // started again by the load. "enable 1" shows that enabling waits until the scene's build
    // function has set the value. A copy that ran would add entries ending in 2.
    EXPECT_EQ(hooks.entries, (std::vector<std::string>{"enable 1", "start 1", "frame 1", "frame 1", "frame 1"}))
        << "the copy in the later scene never runs";
}

TEST_F(SingletonFixture, EachPeerHasItsOwnInstance) {
    Boot();
    // A second engine in the same process; an instance held in a plain static would be shared by
    // both.
    engine::Engine other;
    AdLikeService* a;
    AdLikeService* b;
    {
        platform::CurrentEngineScope current(*eng);
        a = &AdLikeService::Instance();
    }
    {
        platform::CurrentEngineScope current(other);
        b = &AdLikeService::Instance();
    }
    EXPECT_NE(a, b);
    EXPECT_EQ(&a->GetEngine(), eng.get());
    EXPECT_EQ(&b->GetEngine(), &other);
}

// Goes through no asset, two assets and one asset in turn.
TEST_F(SingletonFixture, AssetLookupNeedsExactlyOneLoadedAsset) {
    Boot();
    platform::CurrentEngineScope current(*eng);
    // With no manager to ask, the settings come back as null too.
    EXPECT_EQ(start::MasterManager::GameSettings(), nullptr);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error,
                               "SingletonScriptableobject -> Instance -> results length is 0 for typestart::MasterManager."),
              1u);

    auto one = std::make_shared<start::MasterManager>();
    auto two = std::make_shared<start::MasterManager>();
    // Registering does not keep an asset loaded; the local pointers do, which is why resetting one
    // below leaves exactly one.
    eng->Scenes().RegisterAsset(one);
    eng->Scenes().RegisterAsset(two);
    EXPECT_EQ(start::MasterManager::Instance(), nullptr);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "results length is greater than 1 for typestart::MasterManager."),
              1u);
    two.reset();  // no longer held: no longer loaded

    one->_gameSettings = std::make_shared<start::GameSettings>();
    EXPECT_EQ(start::MasterManager::GameSettings(), one->_gameSettings);
    EXPECT_EQ(start::MasterManager::GameSettings()->GameVersion(), "0.0.1");
}

TEST_F(SingletonFixture, SceneReferencesLoadTheManagerWhileTheSceneIsLoaded) {
    auto manager = std::make_shared<start::MasterManager>();
    manager->_gameSettings = std::make_shared<start::GameSettings>();
    // The catalog keeps this function, so capturing the manager strongly would hold it alive and
    // the test would prove nothing about the scene.
    catalog->AddScene(0, "Lobby", [weak = std::weak_ptr<start::MasterManager>(manager)](platform::Engine& e) {
        e.Scenes().CreateObject("refs")->AddComponent<start::SingletonReferences>().mgr = weak.lock();
    });
    Boot();
    platform::CurrentEngineScope current(*eng);
    // The load must come before the reset, or the weak pointer would have nothing left to lock.
    // The manager is never registered here: being referenced by the scene's component is enough
    // for it to be found.
    eng->LoadSceneNow(0);
    manager.reset();  // only the scene holds it now
    ASSERT_NE(start::MasterManager::GameSettings(), nullptr);
    EXPECT_EQ(start::MasterManager::GameSettings()->_nickName, "zorvi");
}

TEST_F(SingletonFixture, NickNameDrawsAFreshSuffixInRange) {
    Boot();
    platform::CurrentEngineScope current(*eng);
    start::GameSettings settings;
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        std::string nick = settings.NickName();
        ASSERT_EQ(nick.rfind("zorvi####", 0), 0u) << nick;
        // The prefix "zorvi####" is nine characters long, so the number starts at index 9.
        int suffix = std::stoi(nick.substr(9));
        EXPECT_GE(suffix, 1);
        EXPECT_LE(suffix, 9999);
        EXPECT_NE(nick.substr(9, 1), "0") << "no leading zeros";
        seen.insert(nick);
    }
    // 500 even draws from 9999 numbers repeat about a dozen times, leaving near 488 different
    // ones. The bound of 400 is far below that, yet fails for a suffix that hardly changes.
    EXPECT_GT(seen.size(), 400u);
}

// Wherever a name is shown, the nickname is cut at its first separator: a name that itself holds
// one shows only what comes before it.
TEST(DisplayName, IsThePartOfTheNicknameBeforeTheFirstSeparator) {
    // Without a separator the whole nickname is shown; with one at the very start, nothing is.
    const std::pair<const char*, const char*> cases[] = {
        {"zorvi####42", "zorvi"}, {"zorvi", "zorvi"}, {"a####b####7", "a"}, {"####9", ""}, {"", ""}};
    for (const auto& [nick, shown] : cases) EXPECT_EQ(start::DisplayName(nick), shown) << nick;
}

}  // namespace
