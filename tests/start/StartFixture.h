#pragma once
// A small world for start-screen tests: peers of the real game (its catalog, layers and scenes)
// on one loopback network in virtual time, each booted into scene 0 on a device profile of its
// own under the test's temporary folder, the way the app starts. Nothing connects or joins for
// them: the start screen does. Every peer carries the recording Listener of the network tests,
// and an error watch fails the test on any error line it did not expect.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/MatchScene.h"
#include "engine/FileSaveStore.h"
#include "match/MyGameManager.h"
#include "platform/Button.h"
#include "start/StartManager.h"
#include "tests/net/LoopbackFixture.h"
#include "tests/start/TempFolder.h"
#include "tests/support/ErrorWatch.h"

namespace starttest {

using nettest::Peer;
using start::StartManager;

/// What one device brings to its run of the app.
struct Device {
    /// Stored in the save file "Settings" before the app starts, if set.
    std::optional<std::string> storedName;
    /// The remote settings published for this run, if any.
    std::optional<std::string> remoteSource;
    std::string appVersion = "1.2";
    bool consentRulesApply = false;
    platform::AppPages pages;
    /// Off: nothing of this run is kept on the device (for runs that store thousands of times).
    bool onDevice = true;
};

class StartWorld {
public:
    StartWorld() : catalog_(content::MakeGameCatalog(content::DefaultMap())) {
        runner.OnTime([this](double now) { network.AdvanceTo(now); });
    }
    virtual ~StartWorld() {
        for (auto& peer : peers)
            if (peer->engine) runner.Remove(*peer->engine);
        errors.Check();
    }

    /// The profile folder of the device named `name`, the same for every run of it.
    fs::path Profile(const std::string& name) const { return folder.path / name; }

    /// Starts the app on the device `name`: scene 0 on its profile. A device started again is a
    /// later run on the same profile.
    Peer& Boot(const std::string& name, const Device& device = {}) {
        const fs::path profile = Profile(name);
        if (device.storedName) {
            engine::RecordingLog quiet;
            EXPECT_TRUE(engine::FileSaveStore(profile, &quiet).SaveText("Settings", "UserName", *device.storedName));
        }
        const fs::path source = folder.path / (name + "-published.json");
        fs::remove(source);
        if (device.remoteSource) WriteFile(source, *device.remoteSource);

        auto peer = std::make_unique<Peer>();
        peer->name = name;
        engine::EngineConfig config = content::GameEngineConfig(catalog_, 1 + peers.size());
        config.peerName = name;
        if (device.onDevice) {
            config.profileFolder = profile;
            config.settingsFile = profile / "settings.json";
        }
        if (device.remoteSource) config.remoteSettingsSource = source;
        config.appVersion = device.appVersion;
        config.consentRulesApply = device.consentRulesApply;
        config.pages = device.pages;
        peer->engine = std::make_unique<engine::Engine>(config);
        errors.Watch(peer->engine->Log(), name);
        platform::PeerStatic<nettest::FixtureClock>(*peer->engine).now = [this] { return runner.Now(); };
        peer->service = network.Attach(*peer->engine);
        auto holder = peer->engine->Scenes().CreateObject("listener");
        peer->engine->Scenes().DontDestroyOnLoad(*holder);
        peer->listener = &holder->AddComponent<nettest::Listener>();
        peer->engine->LoadSceneNow(content::kStartScene);
        runner.Add(*peer->engine);
        peers.push_back(std::move(peer));
        return *peers.back();
    }
    /// Ends the app on this peer (its profile stays for a later run).
    void Shut(Peer& peer) {
        runner.Remove(*peer.engine);
        peer.engine.reset();
        peer.service.reset();
    }

    /// The peer's start manager, or nullptr once its scene is gone.
    static StartManager* Manager(Peer& peer) {
        for (const auto& m : peer.engine->Scenes().FindComponentsOfType<StartManager>(true))
            if (auto* s = m.Get()) return s;
        return nullptr;
    }
    static StartManager& M(Peer& peer) {
        StartManager* manager = Manager(peer);
        if (!manager) throw std::runtime_error(peer.name + " has no start manager");
        return *manager;
    }
    /// Presses the control named `name` under `panel`; false when it could not be pressed.
    static bool Press(const platform::Handle<platform::SceneObject>& panel, const std::string& name) {
        auto control = panel->FindChild(name);
        if (!control) throw std::runtime_error("no control " + name);
        return control->GetComponent<platform::Button>()->Click();
    }
    static bool Shown(const platform::Handle<platform::SceneObject>& object) { return object->ActiveInHierarchy(); }
    static bool InMatchScene(Peer& peer) {
        return peer.engine->Scenes().ActiveSceneIndex() == content::kMatchScene;
    }
    /// The text stored as the player's name, or none.
    std::optional<std::string> StoredName(const std::string& device) const {
        engine::RecordingLog quiet;
        engine::FileSaveStore saves(Profile(device), &quiet);
        if (!saves.KeyExists("Settings", "UserName")) return std::nullopt;
        return saves.LoadText("Settings", "UserName");
    }

    void Advance(double seconds) { runner.Advance(seconds); }
    bool Until(const std::function<bool()>& done, double limit = 5.0) { return runner.RunUntil(done, limit); }

    /// Holds every device profile; it goes last, after the engines.
    TempFolder folder;
    net::LoopbackNetwork network;
    engine::VirtualRunner runner;
    std::vector<std::unique_ptr<Peer>> peers;
    testsupport::ErrorWatch errors;

private:
    std::shared_ptr<engine::Catalog> catalog_;
};

}  // namespace starttest
