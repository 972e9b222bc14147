#pragma once
// The base of a component that takes part in networking: it reaches the network view of its
// object, declares the remote calls it accepts, and, while enabled, receives the networking
// service's callbacks. Callbacks arrive between frames; each is guarded like any hook, so a
// handler that throws is logged and the other components still get theirs.

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/NetworkPlayer.h"
#include "platform/NetworkRoom.h"
#include "platform/NetworkService.h"
#include "platform/NetworkTeams.h"
#include "platform/NetworkValue.h"
#include "platform/NetworkView.h"
#include "platform/RemoteCall.h"

namespace platform {

class NetworkedComponent : public Component {
public:
    /// The network view on this object; throws MissingObjectError when there is none.
    NetworkView& View() const {
        // Asked several times a frame by the owner checks of every copy. Components are appended
        // and never reordered, so the first view stays the first one until it is destroyed.
        if (NetworkView* view = view_.Get(); view && !ComponentHooks::Destroyed(*view)) return *view;
        return FindView();
    }

protected:
    /// The remote calls this component accepts; see RemoteCall.h.
    virtual RemoteCallTable RemoteCalls() { return {}; }

    /// Connected to the service, and again after leaving a room.
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
    virtual void OnJoinedLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
    /// The local peer made the room; OnJoinedRoom follows.
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const NetworkPlayer& /*player*/) {}
    /// The player's objects have been destroyed by then; room-owned ones stay.
    virtual void OnPlayerLeftRoom(const NetworkPlayer& /*player*/) {}
    virtual void OnMasterClientSwitched(const NetworkPlayer& /*newMaster*/) {}
    /// `changed` holds the keys that were set, with their new values.
    virtual void OnRoomPropertiesUpdate(const NetworkTable& /*changed*/) {}
    virtual void OnPlayerJoinedTeam(const NetworkPlayer& /*player*/, const NetworkTeam& /*team*/) {}
    virtual void OnPlayerLeftTeam(const NetworkPlayer& /*player*/, const NetworkTeam& /*team*/) {}

private:
    friend struct NetworkCallbacks;
    /// Looks the view up and remembers it; a missing view is not remembered, so one added later
    /// is found.
    NetworkView& FindView() const;

    /// The view View found last; looked up again only once it is gone or destroyed.
    mutable Handle<NetworkView> view_;
};

/// The networking service's door into a NetworkedComponent. Not for gameplay.
struct NetworkCallbacks {
    static RemoteCallTable RemoteCalls(NetworkedComponent& c) { return c.RemoteCalls(); }
    static void ConnectedToMaster(NetworkedComponent& c) { c.OnConnectedToMaster(); }
    static void Disconnected(NetworkedComponent& c, DisconnectCause cause) { c.OnDisconnected(cause); }
    static void JoinedLobby(NetworkedComponent& c) { c.OnJoinedLobby(); }
    static void RoomListUpdate(NetworkedComponent& c, const std::vector<RoomInfo>& rooms) { c.OnRoomListUpdate(rooms); }
    static void CreatedRoom(NetworkedComponent& c) { c.OnCreatedRoom(); }
    static void CreateRoomFailed(NetworkedComponent& c, int code, const std::string& m) { c.OnCreateRoomFailed(code, m); }
    static void JoinedRoom(NetworkedComponent& c) { c.OnJoinedRoom(); }
    static void JoinRoomFailed(NetworkedComponent& c, int code, const std::string& m) { c.OnJoinRoomFailed(code, m); }
    static void JoinRandomFailed(NetworkedComponent& c, int code, const std::string& m) { c.OnJoinRandomFailed(code, m); }
    static void LeftRoom(NetworkedComponent& c) { c.OnLeftRoom(); }
    static void PlayerEnteredRoom(NetworkedComponent& c, const NetworkPlayer& p) { c.OnPlayerEnteredRoom(p); }
    static void PlayerLeftRoom(NetworkedComponent& c, const NetworkPlayer& p) { c.OnPlayerLeftRoom(p); }
    static void MasterClientSwitched(NetworkedComponent& c, const NetworkPlayer& p) { c.OnMasterClientSwitched(p); }
    static void RoomPropertiesUpdate(NetworkedComponent& c, const NetworkTable& t) { c.OnRoomPropertiesUpdate(t); }
    static void PlayerJoinedTeam(NetworkedComponent& c, const NetworkPlayer& p, const NetworkTeam& t) { c.OnPlayerJoinedTeam(p, t); }
    static void PlayerLeftTeam(NetworkedComponent& c, const NetworkPlayer& p, const NetworkTeam& t) { c.OnPlayerLeftTeam(p, t); }
};

}  // namespace platform
