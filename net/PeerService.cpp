/*
 * Runs one peer's side of a networked game over a message transport. Gameplay calls check the
 * connection state, change it where needed and put messages in outbox_, which SendQueued empties.
 * DeliverDue reads arrived messages, decodes them and passes each to the Handle overload for its
 * type. Handlers bring room_, views_, the clock and the state up to date first and call gameplay
 * through Notify last, because a callback may call straight back into the service. Joining or
 * creating a room only queues a request; its outcome comes with a later message.
 */
#include "net/PeerService.h"

#include <algorithm>
#include <cmath>

#include "engine/ComponentLifecycle.h"
#include "platform/NetworkView.h"
#include "platform/SceneObject.h"
#include "platform/TransformSync.h"

namespace net {

using platform::NetworkPlayer;
using platform::NetworkView;

namespace {
// View ids below this belong to objects of the scene, which Destroy refuses to remove through the
// network; ids from here up belong to instantiated objects.
constexpr int kFirstInstanceView = NetworkView::kSceneViewLimit;
}

// The lambdas capture this and are kept by room_ and teams_, so the service must stay at one
// address. teams_ also takes references to settings_ and room_, which the class declares before it
// and which are therefore built first.
PeerService::PeerService(engine::Engine& engine, std::unique_ptr<ClientTransport> transport)
    : engine_(engine),
      transport_(std::move(transport)),
      room_([this](UpMessage m) { Queue(std::move(m)); }),
      teams_(settings_.teams, room_, [this] { return InRoom(); }, [this](UpMessage m) { Queue(std::move(m)); },
             [this](const std::string& e) { Error(e); }) {}

// Views share role_ and may outlive the service; the flag is how they can tell that it is gone.
PeerService::~PeerService() { role_->serviceAlive = false; }

// Derives all three values from state_ and room_, so it must run after those have changed. Outside
// a room they become false, false and 0, even if room_ still holds the old stay.
void PeerService::UpdateRole() {
    role_->inRoom = InRoom();
    role_->masterClient = IsMasterClient();
    role_->localActor = LocalActorNumber();
}

// Both closures hold a plain pointer to this service, so the pump must not be run after the
// service is destroyed.
engine::NetworkPump PeerService::Pump() {
    return engine::NetworkPump{[this] { DeliverDue(); }, [this] { SendQueued(); }};
}

void PeerService::Error(const std::string& message) const { engine_.Log().Error("network: " + message); }

// Works in two passes: collect the running components, then call them. The shared pointers keep
// each target in memory until the loop ends, and a component created by a callback is not called
// in this round.
template <class Call>
void PeerService::Notify(std::string_view hook, Call&& call) {
    // Gathered first: a callback may create or destroy components.
    std::vector<std::shared_ptr<platform::NetworkedComponent>> targets;
    for (const auto& node : engine_.Scenes().Nodes()) {
        if (node->IsDestroyed()) continue;
        for (const auto& component : node->Components())
            if (auto networked = std::dynamic_pointer_cast<platform::NetworkedComponent>(component);
                networked && engine::ComponentLifecycle::IsRunning(*networked))
                targets.push_back(std::move(networked));
    }
    // Whether a target runs is asked again, since an earlier callback in this loop may have
    // stopped or destroyed it.
    for (const auto& target : targets)
        if (engine::ComponentLifecycle::IsRunning(*target))
            engine_.Lifecycle().Guard(*target, hook, [&] { call(*target); });
}

// The frame's two parts.

void PeerService::DeliverDue() {
    platform::CurrentEngineScope current(engine_);
    // Lifted before anything is read, so messages that waited in the transport during the load are
    // handled in this same call.
    if (holdingForLoad_ && !engine_.Scenes().HasPendingLoad()) holdingForLoad_ = false;
    // Taken out before they run: a notice whose callback calls Connect and Disconnect adds new
    // notices, which then wait for the next delivery instead of growing the list being walked.
    auto notices = std::move(selfNotices_);
    selfNotices_.clear();
    for (auto& notice : notices) notice();
    // Checked even while a scene load holds messages back. After a loss the state is Disconnected,
    // so unless a callback connects again, the loop below throws away whatever the transport still
    // hands over.
    if (transport_->TakeLoss() && state_ != State::Disconnected) Drop(platform::DisconnectCause::ConnectionLost);
    // The hold is tested before every message because a handler may start a scene load; the
    // remaining messages then stay in the transport, in order, for a later frame.
    while (!holdingForLoad_) {
        std::optional<Bytes> bytes = transport_->Receive();
        if (!bytes) break;
        if (state_ == State::Disconnected) continue;  // still on its way when the connection closed
        auto decoded = DecodeDown(*bytes);
        if (!decoded.message) {
            Error("a message from the server does not decode (" + decoded.error + "); dropped");
            continue;
        }
        // News that was on its way while this peer left its room no longer applies.
        if (IsRoomNews(*decoded.message) && state_ != State::InRoom) continue;
        // Callbacks run inside this call, so the state may be different when the next message is
        // looked at. That is why the state checks above are made per message and not once per
        // frame.
        std::visit([&](const auto& m) { Handle(m); }, *decoded.message);
    }
}

void PeerService::SendQueued() {
    const double now = transport_->Now();
    // lastTimeRequest_ is also set by SayHello and RefreshServerTime, so either one puts off the
    // periodic request. After a hello at 10.0 the next request goes out with the first SendQueued
    // at 12.0 or later, provided the host has answered by then.
    if (IsConnected() && now - lastTimeRequest_ >= kTimeSyncInterval) {
        lastTimeRequest_ = now;
        Queue(up::TimeRequest{now});
    }
    SendOutgoingNow();
}

// Sends in the order queued. Disconnect calls it directly, because its goodbye has to leave before
// SetState empties the queue.
void PeerService::SendOutgoingNow() {
    auto outgoing = std::move(outbox_);
    outbox_.clear();
    for (const auto& message : outgoing) transport_->Send(Encode(message));
}

// JoinedRoom, RoomFailed and LeftRoom are left out on purpose: they arrive while the state is
// Joining or Leaving, and their handlers check that themselves. A new message type that needs a
// room has to be added here, or its handler will run outside one.
bool PeerService::IsRoomNews(const DownMessage& message) {
    return std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            return std::is_same_v<M, down::PlayerJoined> || std::is_same_v<M, down::PlayerLeft> ||
                   std::is_same_v<M, down::MasterChanged> || std::is_same_v<M, down::PropertiesChanged> ||
                   std::is_same_v<M, down::RoomFlags> || std::is_same_v<M, down::Event> ||
                   std::is_same_v<M, down::RemoteCall> || std::is_same_v<M, down::Spawn> ||
                   std::is_same_v<M, down::Despawn> || std::is_same_v<M, down::Sync> ||
                   std::is_same_v<M, down::SceneChanged> || std::is_same_v<M, down::TeamChanged>;
        },
        message);
}

// Connection.

std::string_view PeerService::ToString(State state) {
    switch (state) {
        case State::Disconnected: return "Disconnected";
        case State::Connecting: return "Connecting";
        case State::Ready: return "Ready";
        case State::Joining: return "Joining";
        case State::InRoom: return "InRoom";
        case State::Leaving: return "Leaving";
        case State::Returning: return "Returning";
    }
    return "Unknown";
}

// Callers bring room_ up to date first, because the role is recomputed here from the new state and
// the room together.
void PeerService::SetState(State next, std::string_view why) {
    engine_.Log().Info("network: connection " + std::string(ToString(state_)) + " -> " + std::string(ToString(next)) +
                       " (" + std::string(why) + ")");
    state_ = next;
    UpdateRole();
    if (next == State::Disconnected) {
        // What a connection knew, and what it still had to send, go with it: sent later, it
        // would reach the host on the next connection before its hello.
        outbox_.clear();
        inLobby_ = false;
        // Makes ServerTime return 0 again and lets the first sample of the next connection in,
        // however slow its round trip. The user id is kept, so the next hello can offer it again.
        timeKnown_ = false;
        region_.clear();
    }
}

// True means only that the hello is queued. The peer counts as connected once the Welcome arrives
// and moves it to Ready.
bool PeerService::Connect() {
    if (state_ != State::Disconnected) {
        Error("connect: already connected or connecting");
        return false;
    }
    SetState(State::Connecting, "connect");
    SayHello();
    return true;
}

// Used for a first connection and again after leaving a room. The time sent here is what the
// Welcome is measured against for a clock sample, and without a configured user id the one from an
// earlier Welcome is offered.
void PeerService::SayHello() {
    const double now = transport_->Now();
    lastTimeRequest_ = now;
    Queue(up::Hello{settings_.gameVersion, settings_.fixedRegion,
                    settings_.userId.empty() ? userId_ : settings_.userId, now});
}

// The order matters: the goodbye is sent before SetState clears the queue, and the room is emptied
// before the role is recomputed for the last time.
void PeerService::Disconnect() {
    if (state_ == State::Disconnected) return;
    // Read before the state changes. Leaving counts too, since OnLeftRoom has not been called yet
    // at that point; a peer that was still Joining gets only OnDisconnected.
    const bool wasInRoom = state_ == State::InRoom || state_ == State::Leaving;
    Queue(up::Bye{});
    SendOutgoingNow();
    LeaveRoomState();
    SetState(State::Disconnected, "disconnect");
    if (wasInRoom)
        selfNotices_.push_back([this] { Notify("OnLeftRoom", [](auto& c) { platform::NetworkCallbacks::LeftRoom(c); }); });
    // Put off until the next DeliverDue, so gameplay that calls Disconnect is not called back from
    // inside its own call. OnLeftRoom was queued first and so comes first.
    selfNotices_.push_back([this] {
        Notify("OnDisconnected", [](auto& c) {
            platform::NetworkCallbacks::Disconnected(c, platform::DisconnectCause::ClientRequested);
        });
    });
}

// Joining, Leaving and Returning count as connected, although in Returning the new Welcome is
// still to come.
bool PeerService::IsConnected() const { return state_ != State::Disconnected && state_ != State::Connecting; }

void PeerService::Handle(const down::Welcome& m) {
    // A peer that asked for a room while Returning is already Joining, so the late Welcome is
    // ignored and cannot pull it back to Ready.
    if (state_ != State::Connecting && state_ != State::Returning) return;
    SetState(State::Ready, "welcomed");
    region_ = m.region;
    userId_ = m.userId;
    TimeSample(m.clientTime, m.serverTime);
    Notify("OnConnectedToMaster", [](auto& c) { platform::NetworkCallbacks::ConnectedToMaster(c); });
}

void PeerService::Handle(const down::Refused& m) { Drop(m.cause); }

// Unlike Disconnect, this runs its callbacks at once, as it is reached only from within
// DeliverDue. They come after the state is Disconnected, so a callback may call Connect.
void PeerService::Drop(platform::DisconnectCause cause) {
    const bool wasInRoom = state_ == State::InRoom || state_ == State::Leaving;
    LeaveRoomState();
    SetState(State::Disconnected, platform::ToString(cause));
    if (wasInRoom) Notify("OnLeftRoom", [](auto& c) { platform::NetworkCallbacks::LeftRoom(c); });
    Notify("OnDisconnected", [&](auto& c) { platform::NetworkCallbacks::Disconnected(c, cause); });
}

// Example: a request sent at 10.0 is answered with server time 500.0 and read here at 10.2. The
// round trip is 0.2, the ping 200 ms and the offset 500.0 + 0.1 - 10.2 = 489.9, so ServerTime
// gives 500.1 at that moment. A later sample with a round trip of 0.3 updates the ping but leaves
// the offset alone.
void PeerService::TimeSample(double clientTime, double serverTime) {
    const double now = transport_->Now();
    const double roundTrip = std::max(0.0, now - clientTime);
    pingMs_ = static_cast<int>(std::lround(roundTrip * 1000.0));
    // The host read its clock about halfway through the round trip.
    if (!timeKnown_ || roundTrip <= bestRoundTrip_) {
        bestRoundTrip_ = roundTrip;
        clockOffset_ = serverTime + roundTrip / 2 - now;
        timeKnown_ = true;
    }
}

// Returns 0 until the first sample is in. A better sample replaces the offset, so the value can
// step forwards or backwards between two calls.
double PeerService::ServerTime() const { return timeKnown_ ? transport_->Now() + clockOffset_ : 0.0; }

void PeerService::RefreshServerTime() {
    if (!IsConnected()) return;
    // Restarts the interval as well, so SendQueued does not add a periodic request right behind
    // this one.
    lastTimeRequest_ = transport_->Now();
    Queue(up::TimeRequest{lastTimeRequest_});
}

// Lobby and matchmaking.

bool PeerService::CanMatchmake(const char* operation) {
    // While returning from a room the host takes requests in order, so they may go at once.
    if (state_ == State::Ready || state_ == State::Returning) return true;
    Error(std::string(operation) + ": " +
          (state_ == State::InRoom || state_ == State::Joining ? "already in or joining a room" : "not connected"));
    return false;
}

// Leaves the connection state as it is: inLobby_ turns true only when the host confirms, and the
// peer may ask for a room in the meantime.
bool PeerService::JoinLobby() {
    if (!CanMatchmake("join lobby")) return false;
    Queue(up::JoinLobby{""});
    return true;
}

void PeerService::Handle(const down::JoinedLobby&) {
    inLobby_ = true;
    Notify("OnJoinedLobby", [](auto& c) { platform::NetworkCallbacks::JoinedLobby(c); });
}

void PeerService::Handle(const down::RoomList& m) {
    // Joining a room clears inLobby_, so a list that was still on its way then is dropped without
    // a callback.
    if (!inLobby_) return;
    Notify("OnRoomListUpdate", [&](auto& c) { platform::NetworkCallbacks::RoomListUpdate(c, m.rooms); });
}

bool PeerService::JoinRandomRoom() {
    if (!CanMatchmake("join random room")) return false;
    // Set at once and not on the answer, so a second room request is refused by CanMatchmake while
    // this one is open. The same holds for CreateRoom and JoinRoom.
    SetState(State::Joining, "join random room");
    // The nickname goes out with the request as it is now; SetNickName only stores a new one for
    // later requests.
    Queue(up::JoinRandom{"", nickName_});
    return true;
}

bool PeerService::CreateRoom(const platform::RoomOptions& options) {
    if (!CanMatchmake("create room")) return false;
    SetState(State::Joining, "create room");
    Queue(up::CreateRoom{options.name, options.visible, options.open, options.maxPlayers, options.properties,
                         options.lobby, options.expectedUsers, nickName_});
    return true;
}

bool PeerService::JoinRoom(const std::string& name) {
    if (!CanMatchmake("join room")) return false;
    SetState(State::Joining, "join room");
    Queue(up::JoinRoom{name, nickName_});
    return true;
}

void PeerService::Handle(const down::RoomFailed& m) {
    if (state_ != State::Joining) return;
    // Back to Ready before the callbacks, so that OnJoinRandomFailed, for instance, can call
    // CreateRoom at once and pass CanMatchmake.
    SetState(State::Ready, "room operation failed");
    switch (m.operation) {
        case RoomOperation::Create:
            Notify("OnCreateRoomFailed", [&](auto& c) { platform::NetworkCallbacks::CreateRoomFailed(c, m.code, m.message); });
            break;
        case RoomOperation::Join:
            Notify("OnJoinRoomFailed", [&](auto& c) { platform::NetworkCallbacks::JoinRoomFailed(c, m.code, m.message); });
            break;
        case RoomOperation::JoinRandom:
            Notify("OnJoinRandomFailed", [&](auto& c) { platform::NetworkCallbacks::JoinRandomFailed(c, m.code, m.message); });
            break;
    }
}

void PeerService::Handle(const down::JoinedRoom& m) {
    if (state_ != State::Joining) return;
    // The room is filled before the state becomes InRoom, because SetState computes the role from
    // the room's local actor and master.
    room_.Enter(m);
    UpdateRole();
    views_.BeginStay();
    SetState(State::InRoom, m.created ? "created and joined" : "joined");
    inLobby_ = false;
    // A negative index, or the scene that is already active, starts no load. When one does start,
    // the callbacks below still run in this call; only further messages wait for the new scene.
    if (autoSyncScene_ && m.scene >= 0 && m.scene != engine_.Scenes().ActiveSceneIndex()) LoadSceneHolding(m.scene);
    if (m.created) Notify("OnCreatedRoom", [](auto& c) { platform::NetworkCallbacks::CreatedRoom(c); });
    Notify("OnJoinedRoom", [](auto& c) { platform::NetworkCallbacks::JoinedRoom(c); });
}

// The argument has no effect; the same request is sent either way. InRoom turns false at once and
// room news is dropped from here on, but the room's objects stay until the host confirms.
bool PeerService::LeaveRoom(bool /*becomeInactive*/) {
    if (state_ != State::InRoom) {
        Error("leave room: not in a room");
        return false;
    }
    SetState(State::Leaving, "leave room");
    Queue(up::LeaveRoom{true});
    return true;
}

void PeerService::Handle(const down::LeftRoom&) {
    if (state_ != State::Leaving) return;
    LeaveRoomState();
    SetState(State::Returning, "left room");
    // Queued before the callbacks, so a room request made in OnLeftRoom goes out behind the hello.
    SayHello();
    Notify("OnLeftRoom", [](auto& c) { platform::NetworkCallbacks::LeftRoom(c); });
}

// Callers change the connection state only afterwards, so the role settles with the SetState that
// follows. Anyone who calls this must make that change too.
void PeerService::LeaveRoomState() {
    for (NetworkView* view : views_.InstantiatedViews()) engine_.Scenes().Destroy(view->Object());
    room_.Clear();
    UpdateRole();
    views_.BeginStay();
}

// Hands out the service's one room object, which is emptied and filled again from stay to stay; a
// kept reference does not preserve the room it was taken for.
platform::NetworkRoom& PeerService::Room() {
    if (!InRoom()) throw platform::MissingObjectError("not in a room");
    return room_;
}

// Players and the master client.

NetworkPlayer PeerService::LocalPlayer() const {
    if (InRoom())
        if (auto me = room_.FindPlayer(room_.LocalActor())) return *me;
    // Outside a room the local player has actor number 0 and the current nickname.
    return NetworkPlayer(0, nickName_, true);
}

// The InRoom test is needed because room_ keeps its players and master while the state is Leaving.
bool PeerService::IsMasterClient() const { return InRoom() && room_.Master() == room_.LocalActor(); }

std::optional<NetworkPlayer> PeerService::MasterClient() const {
    if (!InRoom()) return std::nullopt;
    return room_.FindPlayer(room_.Master());
}

bool PeerService::SetMasterClient(const NetworkPlayer& player) {
    if (!InRoom()) {
        Error("set master client: not in a room");
        return false;
    }
    if (!room_.FindPlayer(player.ActorNumber())) {
        Error("set master client: " + player.ToString() + " is not in the room");
        return false;
    }
    // Nothing changes here yet: the master and the role are updated when MasterChanged arrives.
    Queue(up::SetMaster{player.ActorNumber(), room_.Master()});
    return true;
}

// A number that is not in the room still gives a player, with an empty name and not marked local.
// This covers a remote call handled after its sender has left.
NetworkPlayer PeerService::ResolvePlayer(int actorNumber) const {
    if (auto player = room_.FindPlayer(actorNumber)) return *player;
    return NetworkPlayer(actorNumber, "", false);
}

void PeerService::Handle(const down::PlayerJoined& m) {
    room_.AddPlayer(m.player);
    NetworkPlayer player = ResolvePlayer(m.player.actor);
    Notify("OnPlayerEnteredRoom", [&](auto& c) { platform::NetworkCallbacks::PlayerEnteredRoom(c, player); });
}

void PeerService::Handle(const down::PlayerLeft& m) {
    // The removed player is kept for the callbacks, since ResolvePlayer could no longer find the
    // name. An actor this peer did not know leaves without a callback.
    auto gone = room_.RemovePlayer(m.actor);
    if (!gone) return;
    Notify("OnPlayerLeftRoom", [&](auto& c) { platform::NetworkCallbacks::PlayerLeftRoom(c, *gone); });
}

void PeerService::Handle(const down::MasterChanged& m) {
    room_.SetMaster(m.actor);
    // Refreshed before the callbacks, so views asked for IsMine inside OnMasterClientSwitched
    // already answer for the new master.
    UpdateRole();
    NetworkPlayer master = ResolvePlayer(m.actor);
    Notify("OnMasterClientSwitched", [&](auto& c) { platform::NetworkCallbacks::MasterClientSwitched(c, master); });
}

void PeerService::Handle(const down::PropertiesChanged& m) {
    room_.MergeProperties(m.changes);
    // Callbacks get only the changed properties; the merged set is in the room by then.
    Notify("OnRoomPropertiesUpdate", [&](auto& c) { platform::NetworkCallbacks::RoomPropertiesUpdate(c, m.changes); });
}

void PeerService::Handle(const down::RoomFlags& m) { room_.SetFlags(m.open, m.visible); }

// Code 0 means no team. Going from team 1 to 2 calls OnPlayerLeftTeam for 1 and then
// OnPlayerJoinedTeam for 2; going from 0 to 2 calls only the second. The room already holds the
// new team during both.
void PeerService::Handle(const down::TeamChanged& m) {
    const int old = room_.SetTeam(m.actor, m.code);
    if (old == m.code) return;
    NetworkPlayer player = ResolvePlayer(m.actor);
    if (old != 0) {
        auto team = teams_.ByCode(old);
        Notify("OnPlayerLeftTeam", [&](auto& c) { platform::NetworkCallbacks::PlayerLeftTeam(c, player, team); });
    }
    if (m.code != 0) {
        auto team = teams_.ByCode(m.code);
        Notify("OnPlayerJoinedTeam", [&](auto& c) { platform::NetworkCallbacks::PlayerJoinedTeam(c, player, team); });
    }
}

// Raised events.

bool PeerService::RaiseEvent(int code, std::vector<platform::NetworkValue> payload, platform::EventReceivers receivers) {
    if (!InRoom()) {
        Error("raise event " + std::to_string(code) + ": not in a room");
        return false;
    }
    if (code < 0 || code > 255) {
        Error("raise event: code " + std::to_string(code) + " is not 0 to 255");
        return false;
    }
    // No handler is run from here, whatever the receivers are; this peer's own handlers run only
    // when an event arrives from the host.
    Queue(up::RaiseEvent{code, std::move(payload), receivers});
    return true;
}

// The owner is held weakly, so a subscription does not keep its component alive. The component
// must already be held by a shared pointer: otherwise the link is empty and the next event removes
// the subscription.
platform::EventSubscription PeerService::SubscribeEvents(platform::Component& owner,
                                                         platform::NetworkEventHandler handler) {
    const std::uint64_t id = nextSubscription_++;
    subscriptions_.push_back({id, owner.weak_from_this(), std::move(handler)});
    return platform::EventSubscription{id};
}

void PeerService::UnsubscribeEvents(platform::EventSubscription subscription) {
    std::erase_if(subscriptions_, [&](const Subscription& s) { return s.id == subscription.id; });
}

void PeerService::Handle(const down::Event& m) {
    std::erase_if(subscriptions_, [](const Subscription& s) { return s.owner.expired(); });
    const platform::NetworkEvent event{m.code, m.payload, m.from};
    // Ids are noted rather than iterators, which would not survive a change to the list. A handler
    // subscribed during this delivery does not get this event.
    std::vector<std::uint64_t> ids;
    for (const auto& s : subscriptions_) ids.push_back(s.id);
    // A handler may subscribe or unsubscribe others; each is looked up again before its turn.
    for (std::uint64_t id : ids) {
        auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const auto& s) { return s.id == id; });
        if (it == subscriptions_.end()) continue;
        auto owner = it->owner.lock();
        // A subscriber whose object was destroyed, even earlier in this delivery, is gone.
        if (!owner || platform::ComponentHooks::Destroyed(*owner) || owner->Object().IsDestroyed()) continue;
        // Copied because the handler may unsubscribe itself, or subscribe others and make the list
        // move, while it is still running.
        platform::NetworkEventHandler handler = it->handler;
        engine_.Lifecycle().Guard(*owner, "event handler", [&] { handler(event); });
    }
}

// Networked objects.

void PeerService::RegisterView(NetworkView& view) {
    // Given even to a view whose registration fails on the next line, so that it can still read
    // the peer's role.
    platform::NetworkViewHooks::SetPeerRole(view, role_);
    if (auto error = views_.Register(view)) Error("view on " + view.Object().Name() + " not registered: " + *error);
}

void PeerService::UnregisterView(NetworkView& view) {
    // The entry is removed only if it is this view's own: another view may have been cached under
    // the same id since.
    if (auto it = syncTargets_.find(view.ViewId()); it != syncTargets_.end() && it->second.view == &view)
        syncTargets_.erase(it);
    views_.Unregister(view);
}

platform::Handle<platform::SceneObject> PeerService::Create(std::string_view templateName, platform::Vec3 position,
                                                            platform::Quat rotation, int viewId, int owner,
                                                            bool roomOwned) {
    platform::CurrentEngineScope current(engine_);
    // The identity is in place before any component of the object is created.
    return engine_.Scenes().Instantiate(templateName, position, rotation, [&](platform::SceneObject& object) {
        NetworkView* view = object.GetComponent<NetworkView>().Get();
        // A template without a view gets one here, so its object can still carry a network
        // identity.
        if (!view) view = &object.AddComponent<NetworkView>();
        platform::NetworkViewHooks::AssignIdentity(*view, viewId, owner, roomOwned);
    });
}

platform::Handle<platform::SceneObject> PeerService::Instantiate(std::string_view templateName, platform::Vec3 position,
                                                                 platform::Quat rotation) {
    if (!InRoom()) {
        Error("instantiate " + std::string(templateName) + ": not in a room");
        return {};
    }
    return InstantiateOwned(templateName, position, rotation, false);
}

platform::Handle<platform::SceneObject> PeerService::InstantiateRoomObject(std::string_view templateName,
                                                                           platform::Vec3 position,
                                                                           platform::Quat rotation) {
    // Being master implies being in a room, so this one test covers both.
    if (!IsMasterClient()) {
        Error("instantiate room object " + std::string(templateName) + ": only the master client may");
        return {};
    }
    return InstantiateOwned(templateName, position, rotation, true);
}

platform::Handle<platform::SceneObject> PeerService::InstantiateOwned(std::string_view templateName,
                                                                      platform::Vec3 position, platform::Quat rotation,
                                                                      bool roomOwned) {
    // Tested before an id is drawn, so a wrong name does not use up one of the player's view
    // numbers.
    if (!engine_.Scenes().HasTemplate(templateName)) {
        Error("instantiate: no object template named \"" + std::string(templateName) + "\"");
        return {};
    }
    const int id = views_.NextInstanceId(room_.LocalActor());
    if (id == 0) {
        Error("instantiate " + std::string(templateName) + ": this player's view numbers are used up");
        return {};
    }
    auto object = Create(templateName, position, rotation, id, room_.LocalActor(), roomOwned);
    // The room hears of the object only if it was really built here; otherwise other peers would
    // have one that this peer lacks.
    if (object) Queue(up::Spawn{id, std::string(templateName), roomOwned, position, rotation});
    return object;
}

bool PeerService::Destroy(platform::SceneObject& object) {
    NetworkView* view = object.GetComponent<NetworkView>().Get();
    if (!view || view->ViewId() == 0) {
        Error("network destroy of " + object.Name() + ": not a networked object");
        return false;
    }
    if (!InRoom()) {
        Error("network destroy of " + object.Name() + ": not in a room");
        return false;
    }
    if (view->ViewId() < kFirstInstanceView) {
        Error("network destroy of " + object.Name() + ": objects of the scene are not destroyed through the network");
        return false;
    }
    // A room object is nobody's own, even though it records its creator. If actor 3 made it and is
    // no longer master, actor 3 may not destroy it.
    const bool mine = !view->IsRoomOwned() && view->OwnerActor() == room_.LocalActor();
    if (!mine && !IsMasterClient()) {
        Error("network destroy of " + object.Name() + ": only its owner or the master client may");
        return false;
    }
    Queue(up::Despawn{view->ViewId()});
    // Retiring the id lets a remote call that is still on its way be logged as a late arrival and
    // not as an error.
    views_.Retire(view->ViewId());
    engine_.Scenes().Destroy(object);
    return true;
}

void PeerService::Handle(const down::Spawn& m) {
    if (views_.Find(m.view)) {
        Error("spawn of view " + std::to_string(m.view) + ", which exists here; dropped");
        return;
    }
    if (!engine_.Scenes().HasTemplate(m.templateName)) {
        Error("spawn of view " + std::to_string(m.view) + ": no object template named \"" + m.templateName + "\"; dropped");
        return;
    }
    // Goes straight to Create, which sends nothing, so a spawn from the room is not announced a
    // second time.
    Create(m.templateName, m.position, m.rotation, m.view, m.owner, m.roomOwned);
}

void PeerService::Handle(const down::Despawn& m) {
    // Looked up before the id is retired, as the pointer is what leads to the object to destroy.
    NetworkView* view = views_.Find(m.view);
    if (!view) {
        Error("despawn of unknown view " + std::to_string(m.view) + "; dropped");
        return;
    }
    views_.Retire(m.view);
    engine_.Scenes().Destroy(view->Object());
}

void PeerService::SendTransform(NetworkView& view, platform::Vec3 position, platform::Quat rotation, bool teleport) {
    // Dropped without a log line, unlike a remote call: poses are sent over and over, and each one
    // would repeat the message.
    if (!InRoom() || view.ViewId() == 0) return;
    Queue(up::Sync{view.ViewId(), position, rotation, teleport});
}

// Equal pointers alone do not prove a match, because a new view may be created at a dead one's
// address; the weak links rule that out. A missing synchroniser is not treated as a hit, so it is
// searched for on each update and found if added later.
platform::TransformSync* PeerService::SyncOf(NetworkView& view) {
    SyncTarget& target = syncTargets_[view.ViewId()];
    const bool viewHeld = target.view == &view && !target.viewLink.expired();
    if (viewHeld && target.sync && !target.syncLink.expired() && !platform::ComponentHooks::Destroyed(*target.sync))
        return target.sync;
    const platform::Handle<platform::TransformSync> found = view.Object().GetComponent<platform::TransformSync>();
    target.viewLink = view.weak_from_this();
    target.view = &view;
    target.syncLink = found.Weak();
    target.sync = found.Get();
    return target.sync;
}

void PeerService::Handle(const down::Sync& m) {
    NetworkView* view = views_.Find(m.view);
    platform::TransformSync* sync = view ? SyncOf(*view) : nullptr;
    if (!sync) {
        Error("transform for view " + std::to_string(m.view) + (view ? ", which has no transform sync" : ", unknown") +
              "; dropped");
        return;
    }
    platform::TransformSyncHooks::ReceivePose(*sync, m.position, m.rotation, m.teleport);
}

// Remote calls.

void PeerService::RunCall(NetworkView& view, const std::string& name, const std::vector<platform::NetworkValue>& args,
                          int fromActor, const std::string& origin) {
    platform::CurrentEngineScope current(engine_);
    // Receivers can look up other players by actor number through this; the sender is resolved
    // once, before the first of them runs.
    const platform::RemoteCallContext context{[this](int actor) { return ResolvePlayer(actor); },
                                              platform::RemoteSender{ResolvePlayer(fromActor)}};
    for (auto& receiver : platform::NetworkViewHooks::Receivers(view, name, args, origin))
        engine_.Lifecycle().Guard(*receiver.component, name, [&] { receiver.entry.invoke(args, context); });
}

bool PeerService::CanSendCall(const NetworkView& view, const std::string& name) const {
    if (!InRoom()) {
        Error("remote call " + name + " not sent: not in a room");
        return false;
    }
    if (view.ViewId() == 0) {
        Error("remote call " + name + " not sent: " + view.Object().Name() + " has no view id");
        return false;
    }
    return true;
}

void PeerService::SendRemoteCall(NetworkView& view, const std::string& name, platform::RemoteTarget target,
                                 std::vector<platform::NetworkValue> args) {
    if (!CanSendCall(view, name)) return;
    switch (target) {
        case platform::RemoteTarget::All:
        case platform::RemoteTarget::AllBuffered: {
            // Queued before it runs here, so whatever the call sends goes out after it.
            const CallTarget wire = target == platform::RemoteTarget::All ? CallTarget::All : CallTarget::AllBuffered;
            // The arguments are copied here, as the local run below still needs them; the branches
            // that only send can move them.
            Queue(up::RemoteCall{view.ViewId(), name, wire, 0, args});
            RunCall(view, name, args, room_.LocalActor(), "run here");
            break;
        }
        case platform::RemoteTarget::MasterClient:
            // The master runs the call directly, within this method, instead of sending it to the
            // host and waiting for it to come back.
            if (IsMasterClient()) {
                RunCall(view, name, args, room_.LocalActor(), "run here");
            } else {
                Queue(up::RemoteCall{view.ViewId(), name, CallTarget::MasterClient, 0, std::move(args)});
            }
            break;
    }
}

void PeerService::SendRemoteCallTo(NetworkView& view, const std::string& name, const NetworkPlayer& player,
                                   std::vector<platform::NetworkValue> args) {
    if (!CanSendCall(view, name)) return;
    // A call to oneself does not go through the host and has finished when this method returns.
    if (player.ActorNumber() == room_.LocalActor()) {
        RunCall(view, name, args, room_.LocalActor(), "run here");
        return;
    }
    Queue(up::RemoteCall{view.ViewId(), name, CallTarget::Player, player.ActorNumber(), std::move(args)});
}

void PeerService::Handle(const down::RemoteCall& m) {
    NetworkView* view = views_.Find(m.view);
    if (!view && views_.Retired(m.view)) {
        // Sent before its sender heard that the object went for the room (two survivors taking
        // one key at once): a race of the game, not a fault.
        engine_.Log().Info("network: remote call " + m.name + " from #" + std::to_string(m.from) + " to view " +
                           std::to_string(m.view) + ", destroyed here; dropped");
        return;
    }
    if (!view) {
        Error("remote call " + m.name + " from #" + std::to_string(m.from) + " to unknown view " + std::to_string(m.view) +
              "; dropped");
        return;
    }
    RunCall(*view, m.name, m.args, m.from, "from #" + std::to_string(m.from));
}

// Scenes.

void PeerService::LoadScene(int index) {
    // The local load is tried whoever calls. The room is told only by its master, with scene
    // syncing on, and after the load was accepted here.
    LoadSceneHolding(index);
    // A scene this peer cannot load (it has logged why) is no scene to send the room to.
    if (!engine_.Scenes().HasPendingLoad()) return;
    if (InRoom() && autoSyncScene_ && IsMasterClient()) Queue(up::LoadScene{index});
}

void PeerService::LoadSceneHolding(int index) {
    engine_.Scenes().LoadScene(index);
    // Read back rather than set to true: a load that was refused leaves nothing pending, and
    // delivery goes on without a pause.
    holdingForLoad_ = engine_.Scenes().HasPendingLoad();
}

void PeerService::Handle(const down::SceneChanged& m) {
    // Calls LoadSceneHolding and not LoadScene, so a master that receives this notice does not
    // send the change out again. With scene syncing off the notice is ignored.
    if (autoSyncScene_) LoadSceneHolding(m.index);
}

void PeerService::Handle(const down::TimeReply& m) { TimeSample(m.clientTime, m.serverTime); }

}  // namespace net
