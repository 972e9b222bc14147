#pragma once
// One peer's networking service: the platform interface gameplay calls, over a transport to the
// room host. It keeps the connection's state, the joined room as this peer knows it, the views of
// the peer's networked objects, the estimate of the server's clock, and the queue of what goes
// out. Its engine runs it twice a frame (see engine::NetworkPump): DeliverDue at the start, which
// hands every arrived message to the callbacks, remote calls and event handlers it is for, and
// SendQueued after the late-frame hooks.
//
// Connection states: disconnected → connecting → ready (on the master server) → joining → in a
// room → leaving → returning (back to ready when the host welcomes it again) → ready. From any
// of them, Disconnect, the host's refusal or a lost connection lead to disconnected. Every change
// goes through SetState, which logs it as "network: connection Ready -> Joining (create room)".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "net/ClientRoom.h"
#include "net/ClientTransport.h"
#include "net/Message.h"
#include "net/ViewRegistry.h"
#include "platform/NetworkService.h"
#include "platform/NetworkedComponent.h"

namespace platform {
class TransformSync;
}

namespace net {

class PeerService : public platform::NetworkService {
public:
    /// Seconds between the peer's own server-time requests (it also asks on RefreshServerTime).
    static constexpr double kTimeSyncInterval = 2.0;

    PeerService(engine::Engine& engine, std::unique_ptr<ClientTransport> transport);
    ~PeerService() override;

    /// The engine's part in the frame: DeliverDue and SendQueued on this service.
    engine::NetworkPump Pump();
    void DeliverDue();
    void SendQueued();

    // platform::NetworkService.
    platform::ConnectionSettings& Settings() override { return settings_; }
    void SetNickName(std::string nickName) override { nickName_ = std::move(nickName); }
    const std::string& NickName() const override { return nickName_; }
    bool Connect() override;
    void Disconnect() override;
    bool IsConnected() const override;
    const std::string& Region() const override { return region_; }
    int Ping() const override { return pingMs_; }

    bool InLobby() const override { return inLobby_; }
    bool JoinLobby() override;
    bool JoinRandomRoom() override;
    bool CreateRoom(const platform::RoomOptions& options) override;
    bool JoinRoom(const std::string& name) override;
    bool LeaveRoom(bool becomeInactive) override;
    bool InRoom() const override { return state_ == State::InRoom; }
    platform::NetworkRoom& Room() override;

    platform::NetworkPlayer LocalPlayer() const override;
    int LocalActorNumber() const override { return InRoom() ? room_.LocalActor() : 0; }
    bool IsMasterClient() const override;
    std::optional<platform::NetworkPlayer> MasterClient() const override;
    bool SetMasterClient(const platform::NetworkPlayer& player) override;
    platform::NetworkTeams& Teams() override { return teams_; }

    double ServerTime() const override;
    void RefreshServerTime() override;
    void SendOutgoingNow() override;

    bool RaiseEvent(int code, std::vector<platform::NetworkValue> payload, platform::EventReceivers receivers) override;
    platform::EventSubscription SubscribeEvents(platform::Component& owner, platform::NetworkEventHandler handler) override;
    void UnsubscribeEvents(platform::EventSubscription subscription) override;

    platform::Handle<platform::SceneObject> Instantiate(std::string_view templateName, platform::Vec3 position,
                                                        platform::Quat rotation) override;
    platform::Handle<platform::SceneObject> InstantiateRoomObject(std::string_view templateName, platform::Vec3 position,
                                                                  platform::Quat rotation) override;
    bool Destroy(platform::SceneObject& object) override;

    void SetAutomaticallySyncScene(bool on) override { autoSyncScene_ = on; }
    bool AutomaticallySyncScene() const override { return autoSyncScene_; }
    void LoadScene(int index) override;

    platform::NetworkPlayer ResolvePlayer(int actorNumber) const override;

    /// The views this peer knows, by id (for tests and tools).
    const ViewRegistry& Views() const { return views_; }

private:
    // What views and synchronisers ask of the service (through platform::NetworkServiceHooks).
    void RegisterView(platform::NetworkView& view) override;
    void UnregisterView(platform::NetworkView& view) override;
    void SendRemoteCall(platform::NetworkView& view, const std::string& name, platform::RemoteTarget target,
                        std::vector<platform::NetworkValue> args) override;
    void SendRemoteCallTo(platform::NetworkView& view, const std::string& name, const platform::NetworkPlayer& player,
                          std::vector<platform::NetworkValue> args) override;
    void SendTransform(platform::NetworkView& view, platform::Vec3 position, platform::Quat rotation,
                       bool teleport) override;

    /// The synchroniser that a view's transform updates go to, found once per view: updates come
    /// several times a second for every moving object. Used while both are alive, the view is
    /// the one registered under the id now, and the synchroniser is not destroyed (then it is
    /// still the object's first: components are appended and never reordered).
    struct SyncTarget {
        std::weak_ptr<platform::Component> viewLink;
        const platform::NetworkView* view = nullptr;
        std::weak_ptr<platform::Component> syncLink;
        platform::TransformSync* sync = nullptr;
    };
    /// The first live TransformSync of the view's object, or nullptr.
    platform::TransformSync* SyncOf(platform::NetworkView& view);

    enum class State { Disconnected, Connecting, Ready, Joining, InRoom, Leaving, Returning };
    struct Subscription {
        std::uint64_t id;
        std::weak_ptr<platform::Component> owner;
        platform::NetworkEventHandler handler;
    };

    static std::string_view ToString(State state);
    /// The one place the connection's state changes: it logs the old and the new state, and why.
    void SetState(State next, std::string_view why);

    // One handler per host message.
    void Handle(const down::Welcome& m);
    void Handle(const down::Refused& m);
    void Handle(const down::JoinedLobby& m);
    void Handle(const down::RoomList& m);
    void Handle(const down::RoomFailed& m);
    void Handle(const down::JoinedRoom& m);
    void Handle(const down::LeftRoom& m);
    void Handle(const down::PlayerJoined& m);
    void Handle(const down::PlayerLeft& m);
    void Handle(const down::MasterChanged& m);
    void Handle(const down::PropertiesChanged& m);
    void Handle(const down::RoomFlags& m);
    void Handle(const down::Event& m);
    void Handle(const down::RemoteCall& m);
    void Handle(const down::Spawn& m);
    void Handle(const down::Despawn& m);
    void Handle(const down::Sync& m);
    void Handle(const down::SceneChanged& m);
    void Handle(const down::TeamChanged& m);
    void Handle(const down::TimeReply& m);
    /// News about the room, which only counts while this peer is in it.
    static bool IsRoomNews(const DownMessage& message);

    /// Brings the role the views read for IsMine in line with the state; called right after
    /// every change of the connection's state, the local actor or the master client.
    void UpdateRole();
    /// The host let this peer go (refused it, or the connection was lost): out of any room
    /// (OnLeftRoom), then OnDisconnected with the cause.
    void Drop(platform::DisconnectCause cause);
    void Queue(UpMessage message) { outbox_.push_back(std::move(message)); }
    bool CanMatchmake(const char* operation);
    void SayHello();
    void TimeSample(double clientTime, double serverTime);
    /// Forgets the room and destroys this peer's copies of its networked objects.
    void LeaveRoomState();
    /// Loads a scene and holds back further messages until it is built.
    void LoadSceneHolding(int index);
    /// Makes a networked object of the local player's here and tells the room.
    platform::Handle<platform::SceneObject> InstantiateOwned(std::string_view templateName, platform::Vec3 position,
                                                             platform::Quat rotation, bool roomOwned);
    /// Builds an object with its network identity in place before its components are created.
    platform::Handle<platform::SceneObject> Create(std::string_view templateName, platform::Vec3 position,
                                                   platform::Quat rotation, int viewId, int owner, bool roomOwned);
    /// In a room and the view has its id; else one error line.
    bool CanSendCall(const platform::NetworkView& view, const std::string& name) const;
    /// Runs a call on this peer's copy of the view; `fromActor` is the sender the room stamped.
    void RunCall(platform::NetworkView& view, const std::string& name, const std::vector<platform::NetworkValue>& args,
                 int fromActor, const std::string& origin);
    /// Calls `call` on every running NetworkedComponent of the peer, each guarded.
    template <class Call>
    void Notify(std::string_view hook, Call&& call);
    void Error(const std::string& message) const;

    engine::Engine& engine_;
    std::unique_ptr<ClientTransport> transport_;
    platform::ConnectionSettings settings_;
    std::string nickName_;
    std::string region_;
    std::string userId_;
    State state_ = State::Disconnected;
    bool inLobby_ = false;
    bool autoSyncScene_ = false;
    std::vector<UpMessage> outbox_;
    /// Callbacks the peer owes itself (after Disconnect), run with the next delivery.
    std::vector<std::function<void()>> selfNotices_;
    ClientRoom room_;
    ClientTeams teams_;
    ViewRegistry views_;
    /// Shared with every view registered here, which reads it for IsMine.
    std::shared_ptr<platform::NetworkPeerRole> role_ = std::make_shared<platform::NetworkPeerRole>();
    std::unordered_map<int, SyncTarget> syncTargets_;
    std::vector<Subscription> subscriptions_;
    std::uint64_t nextSubscription_ = 1;
    // Server clock: the offset from the sample with the shortest round trip, the most exact one.
    bool timeKnown_ = false;
    double clockOffset_ = 0;
    double bestRoundTrip_ = 0;
    double lastTimeRequest_ = 0;
    int pingMs_ = 0;
    // A scene load holds delivery back until the engine has built the new scene.
    bool holdingForLoad_ = false;
};

}  // namespace net
