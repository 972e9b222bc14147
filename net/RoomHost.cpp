/*
 * Relays multiplayer traffic between connections and keeps the state of each room: its players,
 * master client, networked objects, buffered calls and current scene. Receive finds or makes the
 * sender's client record and dispatches to the Handle overload for the message type, where the
 * request is checked, the room changed and the answers sent. Clients and rooms refer to each
 * other, and AddPlayer and RemovePlayer keep both sides in step. A connection must say hello
 * before anything else. Changes to listed rooms reach clients waiting in a lobby through
 * UpdateLobby.
 */
#include "net/RoomHost.h"

#include <algorithm>
#include <set>

#include "net/TraceWriter.h"
#include "platform/NetworkView.h"

namespace net {

// The switch has no default, so a compiler can warn when a new kind lacks a case; the line after
// it covers values outside the enumerators. The views point at literals, so they stay valid for
// the whole run.
std::string_view ToString(Refusal kind) {
    switch (kind) {
        case Refusal::Undecodable: return "undecodable";
        case Refusal::BeforeHello: return "before-hello";
        case Refusal::UnknownRegion: return "unknown-region";
        case Refusal::WrongState: return "wrong-state";
        case Refusal::BadValue: return "bad-value";
        case Refusal::UnknownTarget: return "unknown-target";
        case Refusal::StaleMasterChange: return "stale-master-change";
        case Refusal::TransformNotDriver: return "transform-not-driver";
        case Refusal::SpawnNotMaster: return "spawn-not-master";
        case Refusal::BadSpawn: return "bad-spawn";
        case Refusal::DestroyNotOwner: return "destroy-not-owner";
        case Refusal::SceneNotMaster: return "scene-not-master";
    }
    return "unknown";
}

namespace {
// An actor's block of view numbers is as wide as the scene's own. With a limit of 1000, scene
// views are 1 to 999 and actor 3 spawns 3001 to 3999, so dividing a view by the limit gives the
// actor that spawned it.
constexpr int kViewsPerActor = platform::NetworkView::kSceneViewLimit;
constexpr int kMaxRoomSeats = 255;
constexpr int kMaxEventCode = 255;

down::Spawn SpawnOf(const RoomHost::ObjectRecord& o) {
    return {o.view, o.templateName, o.owner, o.roomOwned, o.position, o.rotation};
}
}  // namespace

// State of one connection, made by its first decoded message and destroyed by Forget. The room
// pointer and actor number change together: null and 0 outside a room, both set inside one. The
// pointer does not own the room, so RemovePlayer must clear it before the room is erased.
struct RoomHost::Client {
    ClientId id = 0;
    bool welcomed = false;
    std::string userId, gameVersion, region;
    // Unset means not in a lobby. Entering a room or repeating the hello clears it, so a client
    // that leaves a room must join a lobby again to get list updates.
    std::optional<std::string> lobby;
    Room* room = nullptr;
    int actor = 0;

    // Rooms are listed, found and joined only within one partition: version 1.2 in region eu gives
    // 1.2/eu, whose players never meet those of 1.3/eu.
    std::string Partition() const { return gameVersion + "/" + region; }
};

struct RoomHost::Room {
    struct Player {
        int actor = 0;
        ClientId client = 0;
        std::string nickName, userId;
        int team = 0;
    };
    // A call kept for replay to later joiners. It goes when its view is destroyed or a scene is
    // loaded, not merely because its caller leaves, so the caller's number may belong to an actor
    // no longer in the room.
    struct BufferedCall {
        int from = 0;
        int view = 0;
        std::string name;
        Values args;
    };

    std::string name, partition, lobby;
    bool visible = true, open = true;
    // 0 means no limit; otherwise 1 to 255, as checked when the room is created.
    int maxPlayers = 0;
    NetworkTable properties;
    // In a room with a limit, each entry holds a seat until its user comes. AddPlayer removes the
    // id on entry, so that the same user is not counted twice.
    std::vector<std::string> expectedUsers;
    std::vector<Player> players;  ///< actor order
    // Only grows, so a number is not given out twice in one room: if actor 3 leaves, the next
    // newcomer may be 4 but not 3. View numbers and buffered calls depend on this, since both
    // carry the actor number.
    int nextActor = 1;
    // 0 until the first player enters; after that RemovePlayer hands the role on whenever its
    // holder leaves others behind.
    int master = 0;
    /// The master client before the last change. Until it hears of the change it still moves
    /// what the master client drives, and those poses arrive after it: late, not a fault.
    int formerMaster = 0;
    std::vector<ObjectRecord> objects;  ///< creation order
    std::vector<BufferedCall> buffered;
    /// Views destroyed in this room: what still arrives for one was sent before its sender
    /// heard of the destruction, a race of the game, not a fault of the sender.
    std::set<int> gone;
    // -1 until a master client loads a scene.
    int scene = -1;

    Player* FindPlayer(int actor) {
        for (auto& p : players)
            if (p.actor == actor) return &p;
        return nullptr;
    }
    void MoveMaster(int actor) {
        formerMaster = master;
        master = actor;
    }
    // The pointer goes stale as soon as an object is added or erased, so callers must be done with
    // it by then. Scene views have no record and give null.
    ObjectRecord* FindObject(int view) {
        for (auto& o : objects)
            if (o.view == view) return &o;
        return nullptr;
    }
    // The buffered calls go with the record; one left behind would be replayed to later joiners
    // for a view they were never sent. The number stays in the set of destroyed views for the life
    // of the room, so handlers look for a live object first and consult the set only when there is
    // none.
    void ForgetObject(int view) {
        gone.insert(view);
        std::erase_if(objects, [&](const ObjectRecord& o) { return o.view == view; });
        std::erase_if(buffered, [&](const BufferedCall& c) { return c.view == view; });
    }
    std::vector<PlayerEntry> Entries() const {
        std::vector<PlayerEntry> out;
        for (const auto& p : players) out.push_back({p.actor, p.nickName, p.team});
        return out;
    }
};

RoomHost::RoomHost(HostConfig config, Send send, platform::Logger& log)
    : config_(std::move(config)), send_(std::move(send)), log_(log) {
    // A hello without a region takes the first one, so the list must not be empty.
    if (config_.regions.empty()) config_.regions.push_back("eu");
}

// Defined here because Client and Room are complete types only from this point on, which their
// unique_ptr owners need in order to delete them.
RoomHost::~RoomHost() = default;

void RoomHost::Receive(ClientId from, std::span<const std::uint8_t> bytes, double now) {
    auto decoded = DecodeUp(bytes);
    // Refuse needs a client record, and an undecodable message does not make one, so this path
    // counts and logs by itself. It also sets the clock, because it never reaches the other
    // overload.
    if (!decoded.message) {
        now_ = now;
        ++refused_[static_cast<std::size_t>(Refusal::Undecodable)];
        log_.Error("host: refused (" + std::string(ToString(Refusal::Undecodable)) + ") a message from connection " +
                   std::to_string(from) + ": it does not decode (" + decoded.error + "); dropped");
        return;
    }
    Receive(from, *decoded.message, now);
}

void RoomHost::Receive(ClientId from, const UpMessage& message, double now) {
    now_ = now;
    // An empty slot means a new connection. Its record is made even if this first message is then
    // refused for coming before the hello.
    auto& slot = clients_[from];
    if (!slot) {
        slot = std::make_unique<Client>();
        slot->id = from;
    }
    Client& client = *slot;
    if (!client.welcomed && !std::holds_alternative<up::Hello>(message)) {
        Refuse(client, Refusal::BeforeHello, "a message before the connection's hello");
        return;
    }
    // A handler may destroy the client, as a bye or a hello for an unserved region does, so
    // nothing may use the reference after this call.
    std::visit([&](const auto& m) { Handle(client, m); }, message);
}

void RoomHost::Disconnected(ClientId id, double now) {
    now_ = now;
    Forget(id);
}

// The id is taken by value because handlers pass the id of the very record that is destroyed here.
// The player leaves the room first, while the record still exists, so that the room does not go on
// sending to a connection that is gone.
void RoomHost::Forget(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    if (Room* room = it->second->room) RemovePlayer(*room, it->second->actor);
    clients_.erase(it);
}

// Connection and lobby.

void RoomHost::Handle(Client& client, const up::Hello& m) {
    std::string region = m.region.empty() ? config_.regions.front() : m.region;
    if (std::find(config_.regions.begin(), config_.regions.end(), region) == config_.regions.end()) {
        Refuse(client, Refusal::UnknownRegion, "a hello for region \"" + region + "\", which is not served");
        // The answer goes out before the record does; after Forget the client reference dangles,
        // hence the immediate return.
        SendTo(client.id, down::Refused{platform::DisconnectCause::InvalidRegion});
        Forget(client.id);
        return;
    }
    // A repeated hello starts the connection over. The old room is left before version and region
    // change, so a client is never inside a room of another partition.
    if (Room* room = client.room) RemovePlayer(*room, client.actor);
    client.welcomed = true;
    client.gameVersion = m.gameVersion;
    client.region = region;
    // A given id wins. Without one, a repeated hello keeps the id from before, and a first hello
    // gets a generated one such as user-7.
    if (!m.userId.empty()) {
        client.userId = m.userId;
    } else if (client.userId.empty()) {
        client.userId = "user-" + std::to_string(nextUserNumber_++);
    }
    client.lobby.reset();
    SendTo(client.id, down::Welcome{region, client.userId, m.clientTime, now_});
}

void RoomHost::Handle(Client& client, const up::Bye&) { Forget(client.id); }

// Joining a second lobby replaces the first. The whole list is sent once here; later changes
// arrive one room at a time from UpdateLobby.
void RoomHost::Handle(Client& client, const up::JoinLobby& m) {
    if (client.room) {
        Refuse(client, Refusal::WrongState, "joining a lobby while in a room");
        return;
    }
    client.lobby = m.lobby;
    SendTo(client.id, down::JoinedLobby{});
    down::RoomList list;
    for (const auto& room : rooms_)
        if (room->partition == client.Partition() && room->lobby == m.lobby && Listed(*room))
            list.rooms.push_back(InfoOf(*room, false));
    SendTo(client.id, std::move(list));
}

// Matchmaking.

void RoomHost::Handle(Client& client, const up::CreateRoom& m) {
    if (client.room) {
        Refuse(client, Refusal::WrongState, "creating a room while in one");
        return;
    }
    auto fail = [&](int code, std::string message) {
        SendTo(client.id, down::RoomFailed{RoomOperation::Create, code, std::move(message)});
    };
    if (m.maxPlayers < 0 || m.maxPlayers > kMaxRoomSeats) {
        fail(platform::RoomError::InvalidOptions, "max players must be 0 (no limit) to 255");
        return;
    }
    // Names are unique within a partition, across all its lobbies. Generated names come from one
    // counter for the whole host, and the loop skips those already taken: if a client has named
    // its room room-5, the next one made is room-6.
    std::string name;
    if (m.name && !m.name->empty()) {
        name = *m.name;
        if (FindRoom(client.Partition(), name)) {
            fail(platform::RoomError::NameTaken, "a room named " + name + " exists");
            return;
        }
    } else {
        do {
            name = "room-" + std::to_string(nextRoomNumber_++);
        } while (FindRoom(client.Partition(), name));
    }
    auto room = std::make_unique<Room>();
    room->name = name;
    room->partition = client.Partition();
    room->lobby = m.lobby;
    room->visible = m.visible;
    room->open = m.open;
    room->maxPlayers = m.maxPlayers;
    room->properties = m.properties;
    room->expectedUsers = m.expectedUsers;
    // Moving the unique_ptr into the list does not move the room itself, so this reference, and
    // the pointer AddPlayer stores in the client, hold until RemoveRoom.
    Room& made = *room;
    rooms_.push_back(std::move(room));
    // The creator takes actor number 1, so the trace names it before its join line.
    if (trace_) trace_->Create(now_, made.nextActor, name, m);
    AddPlayer(made, client, m.nickName, true);
}

// Neither visibility nor lobby is checked, so a hidden room can be entered by name from anywhere
// in its partition. The first failing check decides the answer: a room that is both closed and
// full is reported as closed.
void RoomHost::Handle(Client& client, const up::JoinRoom& m) {
    if (client.room) {
        Refuse(client, Refusal::WrongState, "joining a room while in one");
        return;
    }
    auto fail = [&](int code, std::string message) {
        SendTo(client.id, down::RoomFailed{RoomOperation::Join, code, std::move(message)});
    };
    Room* room = FindRoom(client.Partition(), m.name);
    if (!room) return fail(platform::RoomError::NoSuchRoom, "no room named " + m.name);
    if (!room->open) return fail(platform::RoomError::RoomClosed, "room " + m.name + " is closed");
    if (!HasSeatFor(*room, client)) return fail(platform::RoomError::RoomFull, "room " + m.name + " is full");
    AddPlayer(*room, client, m.nickName, false);
}

void RoomHost::Handle(Client& client, const up::JoinRandom& m) {
    if (client.room) {
        Refuse(client, Refusal::WrongState, "joining a room while in one");
        return;
    }
    // Takes the first fit in creation order, so older rooms fill up before newer ones.
    for (const auto& room : rooms_) {
        if (room->partition == client.Partition() && room->lobby == m.lobby && room->visible && room->open &&
            HasSeatFor(*room, client)) {
            AddPlayer(*room, client, m.nickName, false);
            return;
        }
    }
    SendTo(client.id, down::RoomFailed{RoomOperation::JoinRandom, platform::RoomError::NoMatchFound,
                                       "no open room with a free seat"});
}

void RoomHost::Handle(Client& client, const up::LeaveRoom&) {
    Room* room = RoomOf(client);
    if (!room) {
        Refuse(client, Refusal::WrongState, "leaving a room while in none");
        return;
    }
    // When the last player leaves, this destroys the room, so the pointer must not be used
    // afterwards.
    RemovePlayer(*room, client.actor);
    SendTo(client.id, down::LeftRoom{});
}

// Room state.

void RoomHost::Handle(Client& client, const up::SetProperties& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "room properties while in no room");
    if (m.changes.Empty()) return;
    if (trace_) trace_->Properties(now_, client.actor, m.changes);
    room->properties.Merge(m.changes);
    // The sender is included, so all peers are sent the changes in the order in which the host
    // merged them.
    SendToRoom(*room, down::PropertiesChanged{client.actor, m.changes});
}

// A flag that is not given keeps its value, and the broadcast carries both as they now stand.
// Whether the room was listed must be read before the change, or UpdateLobby could not tell a room
// that drops out of the lists from one that was never in them.
void RoomHost::Handle(Client& client, const up::SetRoomFlags& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "room flags while in no room");
    const bool wasListed = Listed(*room);
    if (m.open) room->open = *m.open;
    if (m.visible) room->visible = *m.visible;
    if (trace_) trace_->RoomFlags(now_, client.actor, m.open, m.visible);
    SendToRoom(*room, down::RoomFlags{room->open, room->visible});
    UpdateLobby(*room, wasListed);
}

// Any player may ask, not just the present master client. Say actor 1 is master and two requests
// both expect 1, naming 2 and then 3: the first makes 2 master, and the second is refused because
// the master is now 2. Naming the present master returns early, which also keeps the record of the
// former one intact.
void RoomHost::Handle(Client& client, const up::SetMaster& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "a master client change while in no room");
    if (!room->FindPlayer(m.actor)) return Refuse(client, Refusal::UnknownTarget, "making actor " + std::to_string(m.actor) + " master: not in the room");
    // Two peers may ask at once; the one that knew the master client as it was wins.
    if (m.expectedMaster != room->master)
        return Refuse(client, Refusal::StaleMasterChange, "a master client change that expected actor " + std::to_string(m.expectedMaster) +
                                  ", but it is actor " + std::to_string(room->master));
    if (m.actor == room->master) return;
    room->MoveMaster(m.actor);
    if (trace_) trace_->Master(now_, client.actor, m.actor);
    SendToRoom(*room, down::MasterChanged{m.actor});
}

// Events are passed on but not stored, so later joiners do not get them. Sending to All includes
// the sender, unlike a remote call to All, which leaves it out.
void RoomHost::Handle(Client& client, const up::RaiseEvent& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "an event while in no room");
    if (m.code < 0 || m.code > kMaxEventCode) return Refuse(client, Refusal::BadValue, "event code " + std::to_string(m.code) + " is not 0 to 255");
    if (trace_) trace_->Event(now_, client.actor, m.code, m.payload, m.receivers);
    down::Event event{client.actor, m.code, m.payload};
    switch (m.receivers) {
        case platform::EventReceivers::All: SendToRoom(*room, event); break;
        case platform::EventReceivers::Others: SendToRoom(*room, event, client.actor); break;
        case platform::EventReceivers::MasterClient: SendToActor(*room, room->master, event); break;
    }
}

void RoomHost::Handle(Client& client, const up::RemoteCall& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "a remote call while in no room");
    if (m.view <= 0 || m.name.empty()) return Refuse(client, Refusal::BadValue, "a remote call without a view or a name");
    // Scene views (below 1000) are known to the peers' scenes, not to the host.
    if (m.view >= kViewsPerActor && !room->FindObject(m.view)) {
        if (room->gone.count(m.view)) return DropLate(client, "remote call " + m.name, m.view);
        return Refuse(client, Refusal::UnknownTarget, "remote call " + m.name + " to unknown view " + std::to_string(m.view));
    }
    if (m.target == CallTarget::Player && !room->FindPlayer(m.toActor))
        return Refuse(client, Refusal::UnknownTarget, "remote call " + m.name + " to actor " + std::to_string(m.toActor) + ", not in the room");
    if (trace_) trace_->RemoteCall(now_, client.actor, m.view, m.name, m.target, m.toActor, m.args);
    down::RemoteCall call{client.actor, m.view, m.name, m.args};
    switch (m.target) {
        // Stored for newcomers, then sent to those present exactly as for All; AddPlayer replays
        // the stored copy.
        case CallTarget::AllBuffered:
            room->buffered.push_back({client.actor, m.view, m.name, m.args});
            [[fallthrough]];
        case CallTarget::All: SendToRoom(*room, call, client.actor); break;
        case CallTarget::MasterClient: SendToActor(*room, room->master, call); break;
        case CallTarget::Player: SendToActor(*room, m.toActor, call); break;
    }
}

// Networked objects.

void RoomHost::Handle(Client& client, const up::Spawn& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "a spawn while in no room");
    auto refuse = [&](Refusal kind, const std::string& why) {
        Refuse(client, kind, "spawn of view " + std::to_string(m.view) + ": " + why);
        // The sender made its copy already; take it back so that no peer holds a stray object.
        SendTo(client.id, down::Despawn{m.view});
    };
    // With blocks of 1000, actor 2 may use 2001 to 2999, while 2000 and 3001 are refused. Separate
    // blocks let peers pick view numbers on their own without two of them choosing the same one.
    if (m.view / kViewsPerActor != client.actor || m.view % kViewsPerActor == 0)
        return refuse(Refusal::BadSpawn, "outside the sender's view numbers");
    if (room->FindObject(m.view)) return refuse(Refusal::BadSpawn, "the view number is in use");
    if (m.roomOwned && client.actor != room->master) return refuse(Refusal::SpawnNotMaster, "room-owned objects come from the master client");
    if (m.templateName.empty()) return refuse(Refusal::BadSpawn, "no template");
    // The maker is recorded as owner even of a room-owned object, but the right to move or destroy
    // such an object follows the master client.
    room->objects.push_back({m.view, m.templateName, client.actor, m.roomOwned, m.position, m.rotation});
    if (trace_) trace_->Spawn(now_, client.actor, m.view, m.templateName, m.roomOwned, m.position, m.rotation);
    SendToRoom(*room, SpawnOf(room->objects.back()), client.actor);
}

// The master client may destroy any recorded object, the owner only one that is not room-owned. If
// both destroy the same object at once, the second request finds the view among the destroyed ones
// and is dropped without counting as a refusal.
void RoomHost::Handle(Client& client, const up::Despawn& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "a despawn while in no room");
    ObjectRecord* object = room->FindObject(m.view);
    if (!object && room->gone.count(m.view)) return DropLate(client, "despawn", m.view);
    if (!object) return Refuse(client, Refusal::UnknownTarget, "despawn of unknown view " + std::to_string(m.view));
    const bool allowed = (!object->roomOwned && object->owner == client.actor) || client.actor == room->master;
    if (!allowed) {
        Refuse(client, Refusal::DestroyNotOwner, "despawn of view " + std::to_string(m.view) + ": only its owner or the master client may");
        // The sender destroyed its copy already; give it back.
        SendTo(client.id, SpawnOf(*object));
        return;
    }
    // The object pointer dangles from here on, so the lines below use the view number from the
    // message.
    room->ForgetObject(m.view);
    if (trace_) trace_->Despawn(now_, client.actor, m.view);
    SendToRoom(*room, down::Despawn{m.view}, client.actor);
}

// The master client drives room-owned objects and scene views, and the owner drives the rest. The
// master client may therefore destroy a player's own object but not move it.
void RoomHost::Handle(Client& client, const up::Sync& m) {
    Room* room = RoomOf(client);
    if (!room) return;  // updates still in flight after leaving
    ObjectRecord* object = room->FindObject(m.view);
    bool allowed = false;
    if (object) {
        allowed = object->roomOwned ? client.actor == room->master : client.actor == object->owner;
    } else if (m.view > 0 && m.view < kViewsPerActor) {
        allowed = client.actor == room->master;
    } else if (room->gone.count(m.view)) {
        return;  // the driver's last poses, sent before it heard of the destruction
    } else {
        return Refuse(client, Refusal::UnknownTarget, "transform of unknown view " + std::to_string(m.view));
    }
    if (!allowed) {
        // Having no record here means a scene view, since unknown and destroyed views have
        // returned above. Only the latest former master is excused: if the role went from 1 to 2
        // to 3, late poses from 2 are just logged, while those from 1 are refused.
        const bool drivenByMaster = !object || object->roomOwned;
        if (drivenByMaster && client.actor == room->formerMaster) {
            log_.Info("host: transform of view " + std::to_string(m.view) + " from actor " + std::to_string(client.actor) +
                      ", the master client until the last change; dropped");
            return;
        }
        return Refuse(client, Refusal::TransformNotDriver, "transform of view " + std::to_string(m.view) + " from a peer that does not drive it");
    }
    // The stored pose is what later joiners get in their spawn message, so the object appears
    // where it last was. Poses of scene views are passed on without being kept.
    if (object) {
        object->position = m.position;
        object->rotation = m.rotation;
    }
    if (trace_) trace_->Sync(now_, client.actor, m.view, m.position, m.rotation, m.teleport);
    SendToRoom(*room, down::Sync{m.view, m.position, m.rotation, m.teleport}, client.actor);
}

void RoomHost::Handle(Client& client, const up::LoadScene& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "a scene load while in no room");
    if (client.actor != room->master) return Refuse(client, Refusal::SceneNotMaster, "a scene load for the room from a peer that is not the master client");
    // Kept so that JoinedRoom can tell newcomers the current scene. Players, properties and the
    // master client outlast a scene load.
    room->scene = m.index;
    // Loading a scene destroys the objects of the old one on every peer that follows the room.
    room->objects.clear();
    room->buffered.clear();
    if (trace_) trace_->Scene(now_, client.actor, m.index);
    SendToRoom(*room, down::SceneChanged{m.index}, client.actor);
}

void RoomHost::Handle(Client& client, const up::SetTeam& m) {
    Room* room = RoomOf(client);
    if (!room) return Refuse(client, Refusal::WrongState, "a team change while in no room");
    if (m.code < 0 || m.code > 255) return Refuse(client, Refusal::BadValue, "team code " + std::to_string(m.code) + " is not 0 to 255");
    // The lookup cannot give null: a client has a room only while that room lists its actor.
    room->FindPlayer(client.actor)->team = m.code;
    if (trace_) trace_->Team(now_, client.actor, m.code);
    SendToRoom(*room, down::TeamChanged{client.actor, m.code});
}

// Returns the client's own time next to the host's, so that the client can match the reply to its
// request and estimate the offset between the two clocks.
void RoomHost::Handle(Client& client, const up::TimeRequest& m) {
    SendTo(client.id, down::TimeReply{m.clientTime, now_});
}

// Rooms and players.

RoomHost::Room* RoomHost::RoomOf(const Client& client) { return client.room; }

RoomHost::Room* RoomHost::FindRoom(const std::string& partition, const std::string& name) {
    for (const auto& room : rooms_)
        if (room->partition == partition && room->name == name) return room.get();
    return nullptr;
}

// With 4 seats, 2 players present and 2 expected users still to come, a stranger is turned away
// because 2 + 2 is not below 4, while an expected user gets in because 2 is.
bool RoomHost::HasSeatFor(const Room& room, const Client& client) const {
    if (room.maxPlayers == 0) return true;
    const auto seats = static_cast<std::size_t>(room.maxPlayers);
    const bool expected =
        std::find(room.expectedUsers.begin(), room.expectedUsers.end(), client.userId) != room.expectedUsers.end();
    // Seats held for expected users who have not come yet are taken for everybody else.
    return expected ? room.players.size() < seats : room.players.size() + room.expectedUsers.size() < seats;
}

// Checks neither seats nor whether the room is open; callers have done so. The player is added
// before the answer is built, so newcomers find themselves in the list they receive.
void RoomHost::AddPlayer(Room& room, Client& client, const std::string& nickName, bool created) {
    const bool wasListed = Listed(room);
    const int actor = room.nextActor++;
    room.players.push_back({actor, client.id, nickName, client.userId, 0});
    std::erase(room.expectedUsers, client.userId);
    // True only for the first player, which makes the creator the master client.
    if (room.master == 0) room.master = actor;
    client.room = &room;
    client.actor = actor;
    client.lobby.reset();
    if (trace_) trace_->Join(now_, actor, nickName);

    SendTo(client.id, down::JoinedRoom{created, room.name, actor, room.master, room.maxPlayers, room.open,
                                       room.visible, room.properties, room.Entries(), room.scene});
    // What the room holds reaches the newcomer in the order it came about: objects, then calls.
    for (const auto& o : room.objects) SendTo(client.id, SpawnOf(o));
    for (const auto& c : room.buffered) SendTo(client.id, down::RemoteCall{c.from, c.view, c.name, c.args});
    // The newcomer is skipped, having received the full player list already.
    SendToRoom(room, down::PlayerJoined{PlayerEntry{actor, nickName, 0}}, actor);
    UpdateLobby(room, wasListed);
}

// Serves leaving, disconnecting and a repeated hello alike. The player is erased before anything
// is sent, so none of the messages below go to the one who left. The room may be destroyed on the
// way, so callers must not use it afterwards.
void RoomHost::RemovePlayer(Room& room, int actor) {
    auto leaving = std::find_if(room.players.begin(), room.players.end(), [&](const auto& p) { return p.actor == actor; });
    if (leaving == room.players.end()) return;
    const bool wasListed = Listed(room);
    if (auto it = clients_.find(leaving->client); it != clients_.end()) {
        it->second->room = nullptr;
        it->second->actor = 0;
    }
    const std::size_t position = static_cast<std::size_t>(leaving - room.players.begin());
    room.players.erase(leaving);

    // A player's own objects go with it; room-owned ones stay, whoever made them.
    std::vector<int> owned;
    // Views are gathered first because ForgetObject erases from this same list, which would break
    // a loop still walking it.
    for (const auto& o : room.objects)
        if (!o.roomOwned && o.owner == actor) owned.push_back(o.view);
    for (int view : owned) {
        room.ForgetObject(view);
        // No actor is named, because the host destroys the object and not a player's request.
        if (trace_) trace_->Despawn(now_, std::nullopt, view);
        SendToRoom(room, down::Despawn{view});
    }
    if (trace_) trace_->Leave(now_, actor);
    // Must come before the choice of a new master, where an empty room would mean a modulo by
    // zero.
    if (room.players.empty()) {
        RemoveRoom(room);
        return;
    }
    SendToRoom(room, down::PlayerLeft{actor});
    // After the erase, the old position is the index of the next player. With actors 1, 4 and 6,
    // losing 4 at index 1 leaves 1 and 6 and picks 6; losing 6 at index 2 gives 2 % 2 = 0 and
    // picks 1.
    if (room.master == actor) {
        // The role moves to the player after the one who left, in actor order.
        room.MoveMaster(room.players[position % room.players.size()].actor);
        if (trace_) trace_->Master(now_, std::nullopt, room.master);
        SendToRoom(room, down::MasterChanged{room.master});
    }
    UpdateLobby(room, wasListed);
}

// The lobby is told first, because the update is built from the room. The room is then matched by
// address, as another partition may hold one of the same name.
void RoomHost::RemoveRoom(const Room& room) {
    UpdateLobby(room, Listed(room), true);
    std::erase_if(rooms_, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
}

void RoomHost::SendTo(ClientId to, const DownMessage& message) { send_(to, Encode(message)); }

void RoomHost::SendToRoom(const Room& room, const DownMessage& message, int exceptActor) {
    // Encoded once for all its receivers, and not at all when there are none.
    std::optional<Bytes> bytes;
    for (const auto& p : room.players) {
        if (p.actor == exceptActor) continue;
        if (!bytes) bytes = Encode(message);
        send_(p.client, *bytes);
    }
}

// Sends nothing if the actor is not in the room.
void RoomHost::SendToActor(const Room& room, int actor, const DownMessage& message) {
    for (const auto& p : room.players)
        if (p.actor == actor) SendTo(p.client, message);
}

bool RoomHost::Listed(const Room& room) { return room.visible && room.open; }

platform::RoomInfo RoomHost::InfoOf(const Room& room, bool removed) {
    return {room.name, static_cast<int>(room.players.size()), room.maxPlayers, room.open, room.visible, removed};
}

// Callers pass whether the room was listed before their change. A room listed before or now is
// sent with its present data, marked as removed if it is no longer listed; one that was hidden or
// closed and still is causes no message. Only clients in the same lobby and partition, and in no
// room, receive it.
void RoomHost::UpdateLobby(const Room& room, bool wasListed, bool removed) {
    const bool listed = !removed && Listed(room);
    if (!wasListed && !listed) return;
    const Bytes update = Encode(down::RoomList{{InfoOf(room, !listed)}});
    for (const auto& [id, client] : clients_)
        if (!client->room && client->lobby && *client->lobby == room.lobby && client->Partition() == room.partition)
            send_(id, update);
}

// Logged as information and left out of the refusal counts, since a late message is a normal race.
void RoomHost::DropLate(const Client& client, const std::string& what, int view) {
    log_.Info("host: " + what + " from actor " + std::to_string(client.actor) + " for view " + std::to_string(view) +
              ", destroyed already; dropped");
}

// Counts and logs but sends nothing, so a handler that owes the peer an answer or a correction
// must send it itself. The numeric value of the kind is the index of its counter.
void RoomHost::Refuse(const Client& client, Refusal kind, const std::string& why) {
    ++refused_[static_cast<std::size_t>(kind)];
    log_.Error("host: refused (" + std::string(ToString(kind)) + ") from connection " + std::to_string(client.id) +
               (client.actor ? " (actor " + std::to_string(client.actor) + ")" : std::string()) + ": " + why +
               "; dropped");
}

// Lists the rooms in creation order, hidden and closed ones included. Buffered calls appear only
// as a count.
std::vector<RoomHost::RoomSummary> RoomHost::Rooms() const {
    std::vector<RoomSummary> out;
    for (const auto& room : rooms_)
        out.push_back({room->name, room->Entries(), room->master, room->open, room->visible, room->maxPlayers,
                       room->properties, room->objects, room->buffered.size(), room->scene});
    return out;
}

}  // namespace net
