/*
 * Defines the messages as plain structs, those a peer sends in up and those the host sends in
 * down, and gathers each direction in a variant. The codec takes or returns such a variant, so a
 * message of one direction cannot be passed where the other is expected. Some names, such as Spawn
 * and RemoteCall, exist in both namespaces with different fields, because the host's form says who
 * acted. A new message needs its struct, its field list and an entry in the right variant.
 */
#pragma once
// Every message between a peer and the room host, declared once. Each struct lists its fields
// with NET_FIELDS, and that one list is what the codec writes and reads, in that order.
//
// Peers never say who they are: the host knows which connection a message came on and stamps
// the sender (`from`) on what it passes on.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/Math.h"
#include "platform/NetworkRoom.h"
#include "platform/NetworkService.h"
#include "platform/NetworkValue.h"

namespace net {

using platform::NetworkTable;
using platform::NetworkValue;
using platform::Quat;
using platform::Vec3;
using Values = std::vector<NetworkValue>;

// std::tie gives a tuple of references to the members, so the const form serves for reading a
// message and the other for filling one in place. The references are good only while the message
// lives. A member left out of the list compiles but does not travel, and reordering a list changes
// the wire form. An empty list gives an empty tuple.
#define NET_FIELDS(...)                                        \
    auto Fields() { return std::tie(__VA_ARGS__); }            \
    auto Fields() const { return std::tie(__VA_ARGS__); }

/// Where a remote call goes, as the host sees it.
enum class CallTarget : std::int32_t { All, AllBuffered, MasterClient, Player };
/// Which operation a RoomFailed answers.
enum class RoomOperation : std::int32_t { Create, Join, JoinRandom };

// Peer → host.
namespace up {
struct Hello {
    std::string gameVersion, region, userId;
    double clientTime = 0;
    NET_FIELDS(gameVersion, region, userId, clientTime)
};
// Has no fields, so its arrival is the whole content; the empty list is still needed to give it
// Fields().
struct Bye {
    NET_FIELDS()
};
struct JoinLobby {
    std::string lobby;
    NET_FIELDS(lobby)
};
struct CreateRoom {
    // Optional, so that giving no name differs from giving an empty one.
    std::optional<std::string> name;
    bool visible = true, open = true;
    std::int32_t maxPlayers = 0;
    NetworkTable properties;
    std::string lobby;
    std::vector<std::string> expectedUsers;
    std::string nickName;
    NET_FIELDS(name, visible, open, maxPlayers, properties, lobby, expectedUsers, nickName)
};
struct JoinRoom {
    std::string name, nickName;
    NET_FIELDS(name, nickName)
};
struct JoinRandom {
    std::string lobby, nickName;
    NET_FIELDS(lobby, nickName)
};
struct LeaveRoom {
    bool becomeInactive = false;
    NET_FIELDS(becomeInactive)
};
struct SetProperties {
    NetworkTable changes;
    NET_FIELDS(changes)
};
struct SetRoomFlags {
    // Each flag can be absent, which is different from false: open = false with visible empty
    // speaks of open alone. down::RoomFlags always carries both.
    std::optional<bool> open, visible;
    NET_FIELDS(open, visible)
};
struct SetMaster {
    std::int32_t actor = 0, expectedMaster = 0;
    NET_FIELDS(actor, expectedMaster)
};
struct RaiseEvent {
    std::int32_t code = 0;
    Values payload;
    // Has no counterpart in down::Event, where the sender's number stands instead.
    platform::EventReceivers receivers = platform::EventReceivers::All;
    NET_FIELDS(code, payload, receivers)
};
struct RemoteCall {
    std::int32_t view = 0;
    std::string name;
    CallTarget target = CallTarget::All;
    // Travels with every target, because the field list is fixed; it stays 0 unless set.
    std::int32_t toActor = 0;  ///< for CallTarget::Player
    Values args;
    NET_FIELDS(view, name, target, toActor, args)
};
// Names no owner, as a peer does not say who it is; down::Spawn adds that field.
struct Spawn {
    std::int32_t view = 0;
    std::string templateName;
    bool roomOwned = false;
    Vec3 position;
    Quat rotation;
    NET_FIELDS(view, templateName, roomOwned, position, rotation)
};
struct Despawn {
    std::int32_t view = 0;
    NET_FIELDS(view)
};
// Carries a complete position and rotation rather than a difference, so one message can be read
// without those before it.
struct Sync {
    std::int32_t view = 0;
    Vec3 position;
    Quat rotation;
    bool teleport = false;
    NET_FIELDS(view, position, rotation, teleport)
};
struct LoadScene {
    std::int32_t index = 0;
    NET_FIELDS(index)
};
struct SetTeam {
    // The same code comes back in down::TeamChanged beside the actor it concerns.
    std::int32_t code = 0;  ///< 0 leaves the team
    NET_FIELDS(code)
};
struct TimeRequest {
    double clientTime = 0;
    NET_FIELDS(clientTime)
};
}  // namespace up

using UpMessage = std::variant<up::Hello, up::Bye, up::JoinLobby, up::CreateRoom, up::JoinRoom, up::JoinRandom,
                               up::LeaveRoom, up::SetProperties, up::SetRoomFlags, up::SetMaster, up::RaiseEvent,
                               up::RemoteCall, up::Spawn, up::Despawn, up::Sync, up::LoadScene, up::SetTeam,
                               up::TimeRequest>;

/// A room player as the host describes it.
struct PlayerEntry {
    std::int32_t actor = 0;
    std::string nickName;
    std::int32_t team = 0;
    // PlayerEntry is in neither variant, but it travels inside JoinedRoom and PlayerJoined and so
    // needs a field list of its own.
    NET_FIELDS(actor, nickName, team)
    bool operator==(const PlayerEntry&) const = default;
};

// Host → peer.
namespace down {
struct Welcome {
    std::string region, userId;
    double clientTime = 0, serverTime = 0;
    NET_FIELDS(region, userId, clientTime, serverTime)
};
struct Refused {
    platform::DisconnectCause cause = platform::DisconnectCause::None;
    NET_FIELDS(cause)
};
struct JoinedLobby {
    NET_FIELDS()
};
struct RoomList {
    // RoomInfo comes from a header included before NET_FIELDS is defined, so unlike PlayerEntry it
    // cannot list its fields with it. The same holds for Vec3 and Quat.
    std::vector<platform::RoomInfo> rooms;
    NET_FIELDS(rooms)
};
struct RoomFailed {
    // Create, Join and JoinRandom share this one failure message, so it has to say which of them
    // failed.
    RoomOperation operation = RoomOperation::Create;
    std::int32_t code = 0;
    std::string message;
    NET_FIELDS(operation, code, message)
};
// Describes the whole room at once, while messages such as PlayerJoined, MasterChanged and
// PropertiesChanged each carry one later change. Here localActor and master are both actor
// numbers: 3 and 1 mean that another player is master.
struct JoinedRoom {
    bool created = false;
    std::string name;
    std::int32_t localActor = 0, master = 0, maxPlayers = 0;
    bool open = true, visible = true;
    NetworkTable properties;
    std::vector<PlayerEntry> players;
    // The default cannot be 0, because 0 is the default index in LoadScene and SceneChanged.
    std::int32_t scene = -1;  ///< the room's scene; -1 while none was loaded for it
    NET_FIELDS(created, name, localActor, master, maxPlayers, open, visible, properties, players, scene)
};
struct LeftRoom {
    NET_FIELDS()
};
struct PlayerJoined {
    PlayerEntry player;
    NET_FIELDS(player)
};
// The number is enough here, since JoinedRoom and PlayerJoined gave the full entry under the same
// actor.
struct PlayerLeft {
    std::int32_t actor = 0;
    NET_FIELDS(actor)
};
struct MasterChanged {
    std::int32_t actor = 0;
    NET_FIELDS(actor)
};
struct PropertiesChanged {
    std::int32_t from = 0;
    // Holds changes, not the full table that JoinedRoom carries, so a key missing here says
    // nothing about the room.
    NetworkTable changes;
    NET_FIELDS(from, changes)
};
struct RoomFlags {
    bool open = true, visible = true;
    NET_FIELDS(open, visible)
};
struct Event {
    std::int32_t from = 0, code = 0;
    Values payload;
    NET_FIELDS(from, code, payload)
};
// Drops the target and toActor of the peer's form and adds from: the receiver needs to know who
// called, not how the call was addressed.
struct RemoteCall {
    std::int32_t from = 0, view = 0;
    std::string name;
    Values args;
    NET_FIELDS(from, view, name, args)
};
struct Spawn {
    std::int32_t view = 0;
    std::string templateName;
    std::int32_t owner = 0;
    bool roomOwned = false;
    Vec3 position;
    Quat rotation;
    NET_FIELDS(view, templateName, owner, roomOwned, position, rotation)
};
struct Despawn {
    std::int32_t view = 0;
    NET_FIELDS(view)
};
struct Sync {
    std::int32_t view = 0;
    Vec3 position;
    Quat rotation;
    bool teleport = false;
    NET_FIELDS(view, position, rotation, teleport)
};
struct SceneChanged {
    std::int32_t index = 0;
    NET_FIELDS(index)
};
struct TeamChanged {
    std::int32_t actor = 0, code = 0;
    NET_FIELDS(actor, code)
};
// With clientTime beside serverTime, a peer can work out the round trip without remembering its
// request: a clientTime of 10.00 read at 10.06 gives 0.06 seconds.
struct TimeReply {
    double clientTime = 0, serverTime = 0;
    NET_FIELDS(clientTime, serverTime)
};
}  // namespace down

using DownMessage =
    std::variant<down::Welcome, down::Refused, down::JoinedLobby, down::RoomList, down::RoomFailed, down::JoinedRoom,
                 down::LeftRoom, down::PlayerJoined, down::PlayerLeft, down::MasterChanged, down::PropertiesChanged,
                 down::RoomFlags, down::Event, down::RemoteCall, down::Spawn, down::Despawn, down::Sync,
                 down::SceneChanged, down::TeamChanged, down::TimeReply>;

#undef NET_FIELDS

}  // namespace net
