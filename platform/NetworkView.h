#pragma once
// A networked object's identity and its door for remote calls. Every peer holds a copy of every
// networked object; the copies share one view id. Runs on every peer; IsMine tells the one copy
// that drives the object.
//
//   View().CallRemote("RPC_GotHit", RemoteTarget::All);
//   View().CallRemote("RPC_ReceivePing", RemoteTarget::All, actor, ping, isMaster);
//   View().CallRemoteTo("RPC_MasterClientGranted", requester);
//
// A call runs, on each peer it reaches, every component of the object whose RemoteCalls table
// has the name with matching argument types (see RemoteCall.h). A name no component declares,
// or arguments of other types, write one error line and run nothing: on the sender before
// anything is sent, and on a receiver when a peer sends it anyway.
//
// Objects made by the networking service get their id before any of their components is
// created. A view placed in a scene is room-owned and numbered from 1 to 999: by SetSceneViewId,
// or else the lowest number free when it is created, which every peer building the same scene
// agrees on.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/NetworkPlayer.h"
#include "platform/NetworkValue.h"
#include "platform/RemoteCall.h"

namespace platform {

/// What decides IsMine on one peer, as its networking service last set it: the service updates
/// it at once wherever the room, the local actor or the master client changes, and views read it
/// instead of asking the service several times a frame each. Not for gameplay.
struct NetworkPeerRole {
    bool serviceAlive = true;  ///< cleared when the service goes; views then ask the engine
    bool inRoom = false;
    bool masterClient = false;
    int localActor = 0;
};

class NetworkView : public Component {
public:
    /// Views of instantiated objects are numbered owner actor × 1000 + n; scene views 1 to 999.
    static constexpr int kSceneViewLimit = 1000;

    /// 0 until the view is registered with the service.
    int ViewId() const { return viewId_; }
    /// The creating player's actor number; 0 for room-owned objects.
    int OwnerActor() const { return roomOwned_ ? 0 : ownerActor_; }
    bool IsRoomOwned() const { return roomOwned_; }
    /// This peer drives the object: it owns it, or it is the master client and the object is
    /// room-owned. Without a networking service every object is the peer's own.
    bool IsMine() const {
        if (role_ && role_->serviceAlive) {
            if (!role_->inRoom) return false;
            return roomOwned_ ? role_->masterClient : ownerActor_ == role_->localActor;
        }
        return AskIsMine();
    }
    /// The owning player; for a room-owned object the master client. None outside a room.
    std::optional<NetworkPlayer> Owner() const;

    /// Calls `name` with `args` on this object's copies.
    template <class... A>
    void CallRemote(std::string_view name, RemoteTarget target, A&&... args) {
        CallRemoteValues(name, target, {ToNetworkValue(std::forward<A>(args))...});
    }
    /// Calls `name` on this object's copy on one player's peer (at once when that is this peer).
    template <class... A>
    void CallRemoteTo(std::string_view name, const NetworkPlayer& player, A&&... args) {
        CallRemoteValuesTo(name, player, {ToNetworkValue(std::forward<A>(args))...});
    }
    void CallRemoteValues(std::string_view name, RemoteTarget target, std::vector<NetworkValue> args);
    void CallRemoteValuesTo(std::string_view name, const NetworkPlayer& player, std::vector<NetworkValue> args);

    /// Gives a scene view its number (1 to 999); a view already registered is numbered anew.
    void SetSceneViewId(int id);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend struct NetworkViewHooks;
    /// A component that accepts a call, with the entry that runs it.
    struct Receiver {
        std::shared_ptr<Component> component;
        RemoteCallEntry entry;
    };
    void AssignIdentity(int viewId, int ownerActor, bool roomOwned);
    std::vector<Receiver> Receivers(std::string_view name, const std::vector<NetworkValue>& args,
                                    std::string_view origin) const;
    /// A networking service is there and some component accepts the call; else one error line.
    bool CanSend(std::string_view name, const std::vector<NetworkValue>& args) const;
    /// IsMine worked out from the engine and its service.
    bool AskIsMine() const;

    int viewId_ = 0;
    int ownerActor_ = 0;
    bool roomOwned_ = false;
    int requestedSceneId_ = 0;
    bool registered_ = false;
    /// Set by the service this view registered with; none without one.
    std::shared_ptr<const NetworkPeerRole> role_;
};

/// The networking service's door into a NetworkView. Not for gameplay.
struct NetworkViewHooks {
    using Receiver = NetworkView::Receiver;
    /// Sets the identity of a networked object; called while it is being built, before any of
    /// its components is created, or when a scene view is numbered.
    static void AssignIdentity(NetworkView& v, int viewId, int ownerActor, bool roomOwned) {
        v.AssignIdentity(viewId, ownerActor, roomOwned);
    }
    /// The role IsMine reads from now on; the service keeps it up to date while it lives.
    static void SetPeerRole(NetworkView& v, std::shared_ptr<const NetworkPeerRole> role) { v.role_ = std::move(role); }
    /// The number SetSceneViewId asked for; 0 for none.
    static int RequestedSceneViewId(const NetworkView& v) { return v.requestedSceneId_; }
    /// The components of the object that accept `name` with these arguments. When there are
    /// none, one error line naming `origin` (e.g. "when sending" or "from #2") and an empty list.
    static std::vector<Receiver> Receivers(const NetworkView& v, std::string_view name,
                                           const std::vector<NetworkValue>& args, std::string_view origin) {
        return v.Receivers(name, args, origin);
    }
};

}  // namespace platform
