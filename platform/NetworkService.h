#pragma once
// The room-based networking service of one peer, as gameplay calls it: connection, lobby and
// matchmaking, the joined room, players and the master client, server time, raised events,
// networked objects and scene loading for the room.
//
// Everything is reliable and ordered per sender. Answers and news from the service arrive
// between frames as the callbacks of NetworkedComponent (and, for raised events, the handlers
// subscribed here), on the engine's main thread. Operations that need a state they are not in
// (creating a room while not connected, instantiating outside a room) write one error line,
// return false or absent, and send nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/NetworkPlayer.h"
#include "platform/NetworkRoom.h"
#include "platform/NetworkTeams.h"
#include "platform/NetworkValue.h"
#include "platform/RemoteCall.h"

namespace platform {

class Component;
class SceneObject;
class NetworkView;

/// The app's connection settings, read when Connect is called.
struct ConnectionSettings {
    /// Peers see each other's rooms only when their versions are the same text.
    std::string gameVersion;
    /// A region code to connect to; "" lets the service choose.
    std::string fixedRegion;
    /// Identifies the user for expected-user seats; "" lets the service give one.
    std::string userId;
    /// The teams of the team plug-in.
    std::vector<NetworkTeam> teams = {{"Blue", 1}, {"Red", 2}};
};

enum class DisconnectCause {
    None,
    /// Disconnect was called.
    ClientRequested,
    /// The fixed region is not one the service serves.
    InvalidRegion,
    /// The connection to the server was lost.
    ConnectionLost,
};
/// The cause's name, e.g. "ClientRequested".
std::string_view ToString(DisconnectCause cause);

/// Who a raised event goes to. Events to all come back to their sender through the service.
enum class EventReceivers { All, Others, MasterClient };

struct NetworkEvent {
    /// 0 to 255.
    int code = 0;
    std::vector<NetworkValue> payload;
    /// The actor number of the player who raised it, as the room stamped it.
    int senderActor = 0;
};
using NetworkEventHandler = std::function<void(const NetworkEvent&)>;

/// Names one subscription to raised events; empty by default.
struct EventSubscription {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

/// Error codes of the failure callbacks (create, join, join random).
namespace RoomError {
constexpr int NotConnected = 1;
constexpr int NameTaken = 2;
constexpr int NoSuchRoom = 3;
constexpr int RoomFull = 4;
constexpr int RoomClosed = 5;
constexpr int NoMatchFound = 6;
constexpr int InvalidOptions = 7;
}  // namespace RoomError

class NetworkService {
public:
    virtual ~NetworkService() = default;

    // Connection.
    /// The settings Connect uses; change them before connecting.
    virtual ConnectionSettings& Settings() = 0;
    /// The nickname the local player takes into the rooms it joins from now on.
    virtual void SetNickName(std::string nickName) = 0;
    virtual const std::string& NickName() const = 0;
    /// Connects with Settings(); OnConnectedToMaster or OnDisconnected follows.
    virtual bool Connect() = 0;
    /// Leaves any room and closes the connection; OnDisconnected(ClientRequested) follows.
    virtual void Disconnect() = 0;
    /// Connected to the service (also while in a room).
    virtual bool IsConnected() const = 0;
    /// The region code of the connection, "" when not connected.
    virtual const std::string& Region() const = 0;
    /// The last measured round trip to the server, in milliseconds.
    virtual int Ping() const = 0;

    // Lobby and matchmaking.
    virtual bool InLobby() const = 0;
    /// Joins the default lobby; the room list then arrives as OnRoomListUpdate.
    virtual bool JoinLobby() = 0;
    /// Joins any visible, open room with a free seat: OnJoinedRoom or OnJoinRandomFailed.
    virtual bool JoinRandomRoom() = 0;
    /// Creates and joins a room: OnCreatedRoom and OnJoinedRoom, or OnCreateRoomFailed.
    virtual bool CreateRoom(const RoomOptions& options) = 0;
    /// Joins the named room: OnJoinedRoom or OnJoinRoomFailed.
    virtual bool JoinRoom(const std::string& name) = 0;
    /// Leaves the room: OnLeftRoom follows, then OnConnectedToMaster. The room keeps no seat for
    /// an inactive player, so the player leaves for good either way.
    virtual bool LeaveRoom(bool becomeInactive = true) = 0;
    virtual bool InRoom() const = 0;
    /// The joined room; throws MissingObjectError when not in one.
    virtual NetworkRoom& Room() = 0;

    // Players and the master client.
    /// The local player; its actor number is 0 outside a room.
    virtual NetworkPlayer LocalPlayer() const = 0;
    /// LocalPlayer().ActorNumber() without making the player: checked every frame per object.
    virtual int LocalActorNumber() const = 0;
    virtual bool IsMasterClient() const = 0;
    /// The room's master client, or none outside a room.
    virtual std::optional<NetworkPlayer> MasterClient() const = 0;
    /// Asks the room to make `player` the master client; it refuses when the master client has
    /// changed meanwhile. Every peer then gets OnMasterClientSwitched.
    virtual bool SetMasterClient(const NetworkPlayer& player) = 0;
    /// The room player with this actor number, or one with an empty nickname when gone.
    virtual NetworkPlayer ResolvePlayer(int actorNumber) const = 0;
    virtual NetworkTeams& Teams() = 0;

    // Time.
    /// The server's clock as this peer estimates it, in seconds; 0 until first known.
    virtual double ServerTime() const = 0;
    /// Asks the server for its time again.
    virtual void RefreshServerTime() = 0;
    /// Sends what is queued now instead of after this frame's late hooks.
    virtual void SendOutgoingNow() = 0;

    // Raised events.
    /// Sends an event with a code from 0 to 255, reliably.
    virtual bool RaiseEvent(int code, std::vector<NetworkValue> payload,
                            EventReceivers receivers = EventReceivers::All) = 0;
    /// Calls `handler` for every raised event that arrives while `owner` lives, until removed.
    virtual EventSubscription SubscribeEvents(Component& owner, NetworkEventHandler handler) = 0;
    virtual void UnsubscribeEvents(EventSubscription subscription) = 0;

    // Networked objects.
    /// Creates an object from a template on every peer of the room, owned by the local player and
    /// destroyed when it leaves. Absent outside a room or for an unknown template.
    virtual Handle<SceneObject> Instantiate(std::string_view templateName, Vec3 position, Quat rotation) = 0;
    /// As Instantiate, owned by the room: it outlives its creator. Master client only.
    virtual Handle<SceneObject> InstantiateRoomObject(std::string_view templateName, Vec3 position,
                                                      Quat rotation) = 0;
    /// Destroys a networked object on every peer; only its owner or the master client may.
    virtual bool Destroy(SceneObject& object) = 0;

    // Scenes.
    /// With it on, a scene the master client loads through LoadScene is loaded by every peer
    /// of the room, late joiners too.
    virtual void SetAutomaticallySyncScene(bool on) = 0;
    virtual bool AutomaticallySyncScene() const = 0;
    /// Loads a scene at the end of the frame, holding back network messages until it is built
    /// so that they reach the new scene.
    virtual void LoadScene(int index) = 0;

private:
    friend struct NetworkServiceHooks;
    // What views and synchronisers ask of the service; gameplay uses their members instead
    // (View().CallRemote, TransformSync::Teleport). A service overrides these, privately too.
    /// A view joins the service's registry; a scene view without an id gets one here.
    virtual void RegisterView(NetworkView& view) = 0;
    virtual void UnregisterView(NetworkView& view) = 0;
    /// The arguments have been checked against the receivers' tables on this peer.
    virtual void SendRemoteCall(NetworkView& view, const std::string& name, RemoteTarget target,
                                std::vector<NetworkValue> args) = 0;
    virtual void SendRemoteCallTo(NetworkView& view, const std::string& name, const NetworkPlayer& player,
                                  std::vector<NetworkValue> args) = 0;
    /// The driving copy's pose; the other copies jump to it when `teleport` is set.
    virtual void SendTransform(NetworkView& view, Vec3 position, Quat rotation, bool teleport) = 0;
};

/// The door of NetworkView and TransformSync into the networking service. Not for gameplay.
struct NetworkServiceHooks {
    static void RegisterView(NetworkService& s, NetworkView& view) { s.RegisterView(view); }
    static void UnregisterView(NetworkService& s, NetworkView& view) { s.UnregisterView(view); }
    static void SendRemoteCall(NetworkService& s, NetworkView& view, const std::string& name, RemoteTarget target,
                               std::vector<NetworkValue> args) {
        s.SendRemoteCall(view, name, target, std::move(args));
    }
    static void SendRemoteCallTo(NetworkService& s, NetworkView& view, const std::string& name,
                                 const NetworkPlayer& player, std::vector<NetworkValue> args) {
        s.SendRemoteCallTo(view, name, player, std::move(args));
    }
    static void SendTransform(NetworkService& s, NetworkView& view, Vec3 position, Quat rotation, bool teleport) {
        s.SendTransform(view, position, rotation, teleport);
    }
};

}  // namespace platform
