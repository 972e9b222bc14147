/*
 * Answers who drives a networked object, checks remote calls before they go out, and keeps the
 * view registered with the networking service while the component lives. Both send paths pass
 * through CanSend, which runs the same Receivers search that the service reaches through
 * NetworkViewHooks, so a call must match a component on the sender's own copy first. Registration
 * starts in OnCreate and ends in OnDestroy, with registered_ recording whether it took place.
 */
#include "platform/NetworkView.h"

#include "platform/Engine.h"
#include "platform/NetworkService.h"
#include "platform/NetworkedComponent.h"
#include "platform/SceneObject.h"

namespace platform {

// The fallback for IsMine when no role is set or its service is gone; its rules must stay in step
// with the ones there.
bool NetworkView::AskIsMine() const {
    Engine& engine = GetEngine();
    if (!engine.HasNetwork()) return true;
    NetworkService& network = engine.Network();
    if (!network.InRoom()) return false;
    if (roomOwned_) return network.IsMasterClient();
    return ownerActor_ == network.LocalActorNumber();
}

std::optional<NetworkPlayer> NetworkView::Owner() const {
    Engine& engine = GetEngine();
    if (!engine.HasNetwork() || !engine.Network().InRoom()) return std::nullopt;
    NetworkService& network = engine.Network();
    if (roomOwned_) return network.MasterClient();
    return network.Room().FindPlayer(ownerActor_);
}

bool NetworkView::CanSend(std::string_view name, const std::vector<NetworkValue>& args) const {
    if (!GetEngine().HasNetwork()) {
        Log().Error("remote call " + std::string(name) + " not sent: no networking service");
        return false;
    }
    return !Receivers(name, args, "when sending").empty();
}

void NetworkView::CallRemoteValues(std::string_view name, RemoteTarget target, std::vector<NetworkValue> args) {
    // The arguments are checked by reference first and moved only once the check has passed.
    if (CanSend(name, args))
        NetworkServiceHooks::SendRemoteCall(Network(), *this, std::string(name), target, std::move(args));
}

void NetworkView::CallRemoteValuesTo(std::string_view name, const NetworkPlayer& player,
                                     std::vector<NetworkValue> args) {
    if (CanSend(name, args))
        NetworkServiceHooks::SendRemoteCallTo(Network(), *this, std::string(name), player, std::move(args));
}

void NetworkView::SetSceneViewId(int id) {
    // Stored before the early return, so a number asked for before registration is still there
    // when OnCreate registers the view.
    requestedSceneId_ = id;
    // Only a registered scene view goes on: an id of 1000 or more belongs to an instantiated
    // object, and asking for the current number changes nothing.
    if (!registered_ || !roomOwned_ || viewId_ >= kSceneViewLimit || viewId_ == id) return;
    NetworkServiceHooks::UnregisterView(Network(), *this);
    // The view is unregistered while it still carries its old id, then registers with id 0 as a
    // new view does.
    viewId_ = 0;
    NetworkServiceHooks::RegisterView(Network(), *this);
}

void NetworkView::AssignIdentity(int viewId, int ownerActor, bool roomOwned) {
    viewId_ = viewId;
    ownerActor_ = ownerActor;
    roomOwned_ = roomOwned;
}

std::vector<NetworkView::Receiver> NetworkView::Receivers(std::string_view name,
                                                          const std::vector<NetworkValue>& args,
                                                          std::string_view origin) const {
    std::vector<Receiver> found;
    std::vector<NetworkValue::Type> expected;
    bool nameKnown = false;
    for (const auto& component : Object().ComponentList()) {
        auto* networked = dynamic_cast<NetworkedComponent*>(component.get());
        if (!networked || ComponentHooks::Destroyed(*component)) continue;
        for (auto& entry : NetworkCallbacks::RemoteCalls(*networked)) {
            if (entry.name != name) continue;
            nameKnown = true;
            if (entry.Accepts(args)) {
                // The shared pointer keeps the component alive for as long as the caller holds the
                // list. One component may appear more than once if several of its entries accept
                // the call.
                found.push_back({component, std::move(entry)});
            } else {
                // Used only if nothing accepts the call; after several mismatches the error line
                // shows the types of the last one.
                expected = entry.argTypes;
            }
        }
    }
    if (found.empty()) {
        std::string where = " on " + Object().Name() + " (view " + std::to_string(viewId_) + ") " +
                            std::string(origin) + ": ";
        if (nameKnown) {
            Log().Error("remote call " + std::string(name) + DescribeTypes(TypesOf(args)) + where + "expects " +
                        DescribeTypes(expected) + "; dropped");
        } else {
            Log().Error("remote call " + std::string(name) + where + "no component accepts it; dropped");
        }
    }
    return found;
}

void NetworkView::OnCreate() {
    if (!GetEngine().HasNetwork()) return;
    NetworkServiceHooks::RegisterView(Network(), *this);
    registered_ = true;
}

void NetworkView::OnDestroy() {
    // A view created without a networking service never registered, so it has nothing to undo.
    if (!registered_ || !GetEngine().HasNetwork()) return;
    registered_ = false;
    NetworkServiceHooks::UnregisterView(Network(), *this);
}

}  // namespace platform
