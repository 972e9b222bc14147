#pragma once
// A small world for multi-peer tests: engines on one loopback network, advanced together in
// virtual time by the virtual runner, each with a listener that records the networking
// callbacks and raised events it gets, and a "Box" template whose Echo component records the
// remote calls that reach it.
//
// Every peer's log and the host's log are watched: an error line the test did not announce with
// errors.Expect(...) fails the test when it ends (or when the world goes, for a world made
// inside a test).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/VirtualRunner.h"
#include "net/LoopbackNetwork.h"
#include "platform/NetworkView.h"
#include "platform/NetworkedComponent.h"
#include "platform/SceneObject.h"
#include "platform/TransformSync.h"
#include "tests/support/ErrorWatch.h"

namespace nettest {

using platform::NetworkPlayer;
using platform::NetworkTable;
using platform::NetworkValue;

/// Room options that only name the room.
inline platform::RoomOptions Named(const char* name) {
    platform::RoomOptions options;
    options.name = name;
    return options;
}

/// The runner's time, as components of a peer read it.
struct FixtureClock {
    std::function<double()> now;
};
inline double Now(platform::Engine& engine) {
    auto& clock = platform::PeerStatic<FixtureClock>(engine);
    return clock.now ? clock.now() : 0.0;
}

/// Records every networking callback of its peer as a short note, and every raised event.
class Listener : public platform::NetworkedComponent {
public:
    std::vector<std::string> notes;
    std::vector<platform::NetworkEvent> events;
    std::vector<double> eventTimes;
    std::vector<platform::RoomInfo> roomUpdates;
    std::vector<NetworkTable> propertyChanges;

    bool Has(const std::string& note) const { return std::find(notes.begin(), notes.end(), note) != notes.end(); }
    std::size_t CountOf(const std::string& note) const {
        return static_cast<std::size_t>(std::count(notes.begin(), notes.end(), note));
    }

protected:
    void OnEnable() override {
        if (GetEngine().HasNetwork())
            subscription_ = Network().SubscribeEvents(*this, [this](const platform::NetworkEvent& e) {
                events.push_back(e);
                eventTimes.push_back(Now(GetEngine()));
            });
    }
    void OnDisable() override {
        if (GetEngine().HasNetwork()) Network().UnsubscribeEvents(subscription_);
    }
    void OnConnectedToMaster() override { notes.push_back("connected"); }
    void OnDisconnected(platform::DisconnectCause cause) override {
        notes.push_back("disconnected " + std::string(platform::ToString(cause)));
    }
    void OnJoinedLobby() override { notes.push_back("lobby"); }
    void OnRoomListUpdate(const std::vector<platform::RoomInfo>& rooms) override {
        for (const auto& r : rooms) roomUpdates.push_back(r);
    }
    void OnCreatedRoom() override { notes.push_back("created"); }
    void OnCreateRoomFailed(int code, const std::string&) override { notes.push_back("create failed " + std::to_string(code)); }
    void OnJoinedRoom() override { notes.push_back("joined"); }
    void OnJoinRoomFailed(int code, const std::string&) override { notes.push_back("join failed " + std::to_string(code)); }
    void OnJoinRandomFailed(int code, const std::string&) override {
        notes.push_back("random failed " + std::to_string(code));
    }
    void OnLeftRoom() override { notes.push_back("left"); }
    void OnPlayerEnteredRoom(const NetworkPlayer& p) override { notes.push_back("entered " + std::to_string(p.ActorNumber())); }
    void OnPlayerLeftRoom(const NetworkPlayer& p) override { notes.push_back("gone " + std::to_string(p.ActorNumber())); }
    void OnMasterClientSwitched(const NetworkPlayer& p) override { notes.push_back("master " + std::to_string(p.ActorNumber())); }
    void OnRoomPropertiesUpdate(const NetworkTable& changed) override { propertyChanges.push_back(changed); }
    void OnPlayerJoinedTeam(const NetworkPlayer& p, const platform::NetworkTeam& t) override {
        notes.push_back("team+ " + std::to_string(p.ActorNumber()) + " " + t.ToString());
    }
    void OnPlayerLeftTeam(const NetworkPlayer& p, const platform::NetworkTeam& t) override {
        notes.push_back("team- " + std::to_string(p.ActorNumber()) + " " + t.ToString());
    }

private:
    platform::EventSubscription subscription_;
};

/// On every Box: records the remote calls that reach it, with the time they ran.
class Echo : public platform::NetworkedComponent {
public:
    struct Call {
        std::string what;
        double at;
    };
    std::vector<Call> calls;
    std::vector<std::string> What() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.what);
        return out;
    }

    void RPC_Note(std::string text) { calls.push_back({text, Now(GetEngine())}); }
    void RPC_Mixed(std::int32_t a, float b, bool c, NetworkPlayer who) {
        calls.push_back({"mixed " + std::to_string(a) + " " + std::to_string(b) + " " + (c ? "true" : "false") + " " +
                             std::to_string(who.ActorNumber()) + who.NickName(),
                         Now(GetEngine())});
    }

protected:
    platform::RemoteCallTable RemoteCalls() override {
        return {platform::RemoteCall("RPC_Note", this, &Echo::RPC_Note),
                platform::RemoteCall("RPC_Mixed", this, &Echo::RPC_Mixed)};
    }
};

struct Peer {
    std::string name;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<net::PeerService> service;
    Listener* listener = nullptr;

    /// The service as gameplay sees it.
    platform::NetworkService& Net() { return *service; }
    std::size_t Errors(std::string_view text = "") const {
        return engine->Log().Count(engine::RecordingLog::Level::Error, text);
    }
    int Actor() const { return service->LocalPlayer().ActorNumber(); }
    /// This peer's copy of the object with this view id, or nullptr.
    platform::SceneObject* Object(int viewId) const {
        auto* view = service->Views().Find(viewId);
        return view ? &view->Object() : nullptr;
    }
    Echo* EchoOf(int viewId) const {
        auto* object = Object(viewId);
        return object ? object->GetComponent<Echo>().Get() : nullptr;
    }
};

inline std::shared_ptr<engine::Catalog> TestCatalog() {
    auto catalog = std::make_shared<engine::Catalog>();
    catalog->AddTemplate("Box", [](platform::SceneObject& root) {
        root.AddComponent<platform::NetworkView>();
        root.AddComponent<Echo>();
        root.AddComponent<platform::TransformSync>();
    });
    // A bare template: the networking service adds the view itself.
    catalog->AddTemplate("Plain", [](platform::SceneObject&) {});
    for (int i = 0; i < 3; ++i)
        catalog->AddScene(i, "scene" + std::to_string(i), [i](platform::Engine& engine) {
            auto marker = engine.Scenes().CreateObject("marker" + std::to_string(i));
            marker->AddComponent<Listener>();
        });
    return catalog;
}

/// Peers on one loopback network, and the runner that advances them.
class LoopbackWorld {
public:
    explicit LoopbackWorld(net::LoopbackConfig config = {}) : network(config), catalog(TestCatalog()) {
        runner.OnTime([this](double now) { network.AdvanceTo(now); });
        errors.Watch(network.HostLog(), "host");
    }
    virtual ~LoopbackWorld() {
        errors.Check();
        for (auto& peer : peers)
            if (peer->engine) runner.Remove(*peer->engine);
    }

    Peer& AddPeer(const std::string& name) {
        engine::EngineConfig config;
        config.catalog = catalog;
        return AddPeer(name, std::move(config));
    }
    /// A peer with its own engine configuration; with `firstScene` it loads that scene before
    /// its listener (kept across loads) is put in.
    Peer& AddPeer(const std::string& name, engine::EngineConfig config, std::optional<int> firstScene = {}) {
        auto peer = std::make_unique<Peer>();
        peer->name = name;
        config.peerName = name;
        peer->engine = std::make_unique<engine::Engine>(config);
        errors.Watch(peer->engine->Log(), name);
        platform::PeerStatic<FixtureClock>(*peer->engine).now = [this] { return runner.Now(); };
        peer->service = network.Attach(*peer->engine);
        peer->service->SetNickName(name + "####1");
        if (firstScene) peer->engine->LoadSceneNow(*firstScene);
        auto holder = peer->engine->Scenes().CreateObject("listener");
        peer->engine->Scenes().DontDestroyOnLoad(*holder);
        peer->listener = &holder->AddComponent<Listener>();
        runner.Add(*peer->engine);
        peers.push_back(std::move(peer));
        return *peers.back();
    }

    void Advance(double seconds) { runner.Advance(seconds); }
    bool Until(const std::function<bool()>& done, double limit = 2.0) { return runner.RunUntil(done, limit); }

    Peer& Connected(const std::string& name) {
        Peer& peer = AddPeer(name);
        peer.Net().Connect();
        EXPECT_TRUE(Until([&] { return peer.Net().IsConnected(); }));
        return peer;
    }
    /// A connected peer that created a room with these options.
    Peer& Hosting(const std::string& name, platform::RoomOptions options = {}) {
        Peer& peer = Connected(name);
        peer.Net().CreateRoom(options);
        EXPECT_TRUE(Until([&] { return peer.Net().InRoom(); }));
        return peer;
    }
    /// A connected peer that joined the named room, once everybody already there knows of it.
    Peer& Joining(const std::string& name, const std::string& room) {
        Peer& peer = Connected(name);
        peer.Net().JoinRoom(room);
        EXPECT_TRUE(Until([&] { return peer.Net().InRoom(); }));
        Advance(0.2);
        return peer;
    }

    net::LoopbackNetwork network;
    engine::VirtualRunner runner;
    std::shared_ptr<engine::Catalog> catalog;
    std::vector<std::unique_ptr<Peer>> peers;
    testsupport::ErrorWatch errors;
};

class LoopbackTest : public ::testing::Test, public LoopbackWorld {
protected:
    explicit LoopbackTest(net::LoopbackConfig config = {}) : LoopbackWorld(config) {}
    void TearDown() override { errors.Check(); }
};

}  // namespace nettest
