#pragma once
// The room host: the one authority behind every peer. It keeps the rooms (players with their
// actor numbers, the master client, properties, open and visible flags), the lobby lists, the
// registry of networked objects with their view ids and current poses, and the buffered remote
// calls, and it passes on events, calls and changes to the peers they are for.
//
// It knows nothing of how bytes travel: a transport hands it what a connection received, with
// the host's time, and sends what it gives back. The loopback network is one such transport;
// a UDP server can be another. The connection a message came on decides who sent it: the host
// stamps the sender on what it passes on, and checks that only an object's owner (or the master
// client) moves or destroys it, that room-owned objects come only from the master client, and
// that only the master client moves the room to another scene. What it refuses is logged,
// counted by its kind (Refused) and dropped; nothing a peer sends can stop it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/Codec.h"
#include "net/Message.h"
#include "platform/Logger.h"

namespace net {

class TraceWriter;

/// Why the host refused something a peer sent; each kind has its own counter.
enum class Refusal {
    Undecodable,         ///< bytes that are no message
    BeforeHello,         ///< a message before the connection's hello
    UnknownRegion,       ///< a hello for a region the host does not serve (the client is let go)
    WrongState,          ///< an operation the sender's state does not allow: in no room, or already in one
    BadValue,            ///< a field out of its range: an event or team code, a call without view or name
    UnknownTarget,       ///< a view or an actor the room does not have
    StaleMasterChange,   ///< a master client change that expected another master client
    TransformNotDriver,  ///< a transform from a peer that does not drive the object
    SpawnNotMaster,      ///< a room-owned object from a peer that is not the master client
    BadSpawn,            ///< a spawn outside the sender's view numbers, on a number in use, or without template
    DestroyNotOwner,     ///< a destroy by a peer that neither owns the object nor is the master client
    SceneNotMaster,      ///< a scene load for the room from a peer that is not the master client
};
constexpr std::size_t kRefusalKinds = static_cast<std::size_t>(Refusal::SceneNotMaster) + 1;
/// The kind's name in log lines, e.g. "transform-not-driver".
std::string_view ToString(Refusal kind);

struct HostConfig {
    /// The regions peers may ask for; the first serves peers that ask for none.
    std::vector<std::string> regions = {"eu", "us", "asia", "in"};
};

class RoomHost {
public:
    using ClientId = std::uint64_t;
    /// Sends one encoded message to a connection.
    using Send = std::function<void(ClientId to, const Bytes& bytes)>;

    /// `log` receives one line per refused message; it must outlive the host.
    RoomHost(HostConfig config, Send send, platform::Logger& log);
    ~RoomHost();
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;

    /// Writes every message passed on to `trace` (none: no trace). Not owned.
    void SetTrace(TraceWriter* trace) { trace_ = trace; }

    /// Bytes a connection received, at host time `now` (seconds). Bytes that are no message are
    /// logged and dropped.
    void Receive(ClientId from, std::span<const std::uint8_t> bytes, double now);
    void Receive(ClientId from, const UpMessage& message, double now);
    /// The connection is gone (closed or lost): the client leaves its room, without an answer.
    void Disconnected(ClientId client, double now);

    // What the host holds, for tests and operators.
    struct ObjectRecord {
        int view = 0;
        std::string templateName;
        int owner = 0;
        bool roomOwned = false;
        Vec3 position;
        Quat rotation;
    };
    struct RoomSummary {
        std::string name;
        std::vector<PlayerEntry> players;
        int master = 0;
        bool open = true, visible = true;
        int maxPlayers = 0;
        NetworkTable properties;
        std::vector<ObjectRecord> objects;
        std::size_t bufferedCalls = 0;
        int scene = -1;
    };
    std::vector<RoomSummary> Rooms() const;
    std::size_t ClientCount() const { return clients_.size(); }
    /// How many times the host refused for this reason since it started.
    std::size_t Refused(Refusal kind) const { return refused_[static_cast<std::size_t>(kind)]; }

private:
    struct Room;
    struct Client;

    // One handler per peer message; each gets the sending client.
    void Handle(Client& client, const up::Hello& m);
    void Handle(Client& client, const up::Bye& m);
    void Handle(Client& client, const up::JoinLobby& m);
    void Handle(Client& client, const up::CreateRoom& m);
    void Handle(Client& client, const up::JoinRoom& m);
    void Handle(Client& client, const up::JoinRandom& m);
    void Handle(Client& client, const up::LeaveRoom& m);
    void Handle(Client& client, const up::SetProperties& m);
    void Handle(Client& client, const up::SetRoomFlags& m);
    void Handle(Client& client, const up::SetMaster& m);
    void Handle(Client& client, const up::RaiseEvent& m);
    void Handle(Client& client, const up::RemoteCall& m);
    void Handle(Client& client, const up::Spawn& m);
    void Handle(Client& client, const up::Despawn& m);
    void Handle(Client& client, const up::Sync& m);
    void Handle(Client& client, const up::LoadScene& m);
    void Handle(Client& client, const up::SetTeam& m);
    void Handle(Client& client, const up::TimeRequest& m);

    /// Lets a client go: its player leaves its room first, so no room keeps a player nobody plays.
    void Forget(ClientId client);
    Room* RoomOf(const Client& client);
    Room* FindRoom(const std::string& partition, const std::string& name);
    bool HasSeatFor(const Room& room, const Client& client) const;
    void AddPlayer(Room& room, Client& client, const std::string& nickName, bool created);
    void RemovePlayer(Room& room, int actor);
    void RemoveRoom(const Room& room);
    void SendTo(ClientId to, const DownMessage& message);
    void SendToRoom(const Room& room, const DownMessage& message, int exceptActor = 0);
    void SendToActor(const Room& room, int actor, const DownMessage& message);
    /// Tells the lobby about a room whose listing may have changed.
    void UpdateLobby(const Room& room, bool wasListed, bool removed = false);
    static bool Listed(const Room& room);
    static platform::RoomInfo InfoOf(const Room& room, bool removed);
    /// Counts the refusal and writes its one log line; what was refused is dropped by the caller.
    /// A message for an object this room destroyed already: one information line, nothing counted.
    void DropLate(const Client& client, const std::string& what, int view);
    void Refuse(const Client& client, Refusal kind, const std::string& why);

    HostConfig config_;
    Send send_;
    platform::Logger& log_;
    TraceWriter* trace_ = nullptr;
    double now_ = 0;
    std::map<ClientId, std::unique_ptr<Client>> clients_;
    std::vector<std::unique_ptr<Room>> rooms_;  ///< creation order: random joins take the oldest
    std::uint64_t nextRoomNumber_ = 1;
    std::uint64_t nextUserNumber_ = 1;
    std::array<std::size_t, kRefusalKinds> refused_{};
};

}  // namespace net
