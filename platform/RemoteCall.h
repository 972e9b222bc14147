#pragma once
// The remote calls a component accepts, declared in one table per component. Each entry binds a
// name to a method; the argument types come from the method's parameters, so a call that
// arrives with other types is refused before the method runs:
//
//   RemoteCallTable RemoteCalls() override {
//       return {RemoteCall("RPC_GotHit", this, &PlayerHealth::RPC_GotHit),
//               RemoteCall("RPC_ReceivePing", this, &MasterClientMonitor::RPC_ReceivePing)};
//   }
//
// Parameter types: bool, std::int32_t, std::int64_t, float, double, std::string, Vec3,
// NetworkPlayer, NetworkValue::Array, NetworkTable, and NetworkValue (any type).
//
// A handler that must know who sent the call declares RemoteSender as its last parameter. The
// service fills it from the room's stamp, which a peer cannot forge; it is no argument on the
// wire, so callers leave it out:
//
//   void RPC_RequestMasterClient(NetworkPlayer requestor, RemoteSender sender);
//   View().CallRemote("RPC_RequestMasterClient", RemoteTarget::MasterClient, Network().LocalPlayer());

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/NetworkPlayer.h"
#include "platform/NetworkValue.h"

namespace platform {

/// Who a remote call goes to. A call to all runs at once on the sender and later on the others;
/// a buffered one is also kept by the room for players who join later, until its object goes.
/// A call to the master client runs at once when the sender is the master client.
enum class RemoteTarget { All, AllBuffered, MasterClient };

/// Who sent a remote call, as the room stamped it; for a call that runs where it was made, the
/// local player. A sender who has left the room by the time the call runs comes with an empty
/// nickname.
struct RemoteSender {
    NetworkPlayer player;
};

/// What a call needs besides its arguments: how to turn an actor number into a room player, and
/// who sent it.
struct RemoteCallContext {
    std::function<NetworkPlayer(int actorNumber)> player;
    RemoteSender sender;
};

/// One accepted remote call.
struct RemoteCallEntry {
    std::string name;
    /// The parameter types, in order.
    std::vector<NetworkValue::Type> argTypes;
    /// Runs the method; the arguments have been checked against argTypes.
    std::function<void(const std::vector<NetworkValue>& args, const RemoteCallContext& context)> invoke;
    /// Which argument positions take any type (NetworkValue parameters).
    std::vector<bool> anyType;

    /// The arguments fit this entry's parameters.
    bool Accepts(const std::vector<NetworkValue>& args) const {
        if (args.size() != argTypes.size()) return false;
        for (std::size_t i = 0; i < args.size(); ++i)
            if (!anyType[i] && args[i].GetType() != argTypes[i]) return false;
        return true;
    }
};
using RemoteCallTable = std::vector<RemoteCallEntry>;

/// How a parameter type maps to a value type, and back.
template <class T>
struct RemoteArg;

#define CHASE_REMOTE_ARG(CppType, ValueType, Read)                                                  \
    template <>                                                                                     \
    struct RemoteArg<CppType> {                                                                     \
        static constexpr NetworkValue::Type type = NetworkValue::Type::ValueType;                   \
        static constexpr bool any = false;                                                          \
        static CppType From(const NetworkValue& v, const RemoteCallContext&) { return v.Read(); }   \
    };
CHASE_REMOTE_ARG(bool, Bool, AsBool)
CHASE_REMOTE_ARG(std::int32_t, Int32, AsInt32)
CHASE_REMOTE_ARG(std::int64_t, Int64, AsInt64)
CHASE_REMOTE_ARG(float, Float32, AsFloat32)
CHASE_REMOTE_ARG(double, Float64, AsFloat64)
CHASE_REMOTE_ARG(std::string, String, AsString)
CHASE_REMOTE_ARG(Vec3, Vec3, AsVec3)
CHASE_REMOTE_ARG(NetworkValue::Array, Array, AsArray)
CHASE_REMOTE_ARG(NetworkTable, Table, AsTable)
#undef CHASE_REMOTE_ARG

template <>
struct RemoteArg<NetworkPlayer> {
    static constexpr NetworkValue::Type type = NetworkValue::Type::Player;
    static constexpr bool any = false;
    /// A player who is no longer in the room comes as its actor number with an empty nickname.
    static NetworkPlayer From(const NetworkValue& v, const RemoteCallContext& context) {
        return context.player ? context.player(v.AsPlayer()) : NetworkPlayer(v.AsPlayer(), "", false);
    }
};

template <>
struct RemoteArg<RemoteSender> {
    static constexpr NetworkValue::Type type = NetworkValue::Type::Bool;  // unused: not on the wire
    static constexpr bool any = false;
};

template <>
struct RemoteArg<NetworkValue> {
    static constexpr NetworkValue::Type type = NetworkValue::Type::Bool;  // unused: any type passes
    static constexpr bool any = true;
    static NetworkValue From(const NetworkValue& v, const RemoteCallContext&) { return v; }
};

namespace detail {
template <class T>
constexpr bool kIsSender = std::is_same_v<std::remove_cvref_t<T>, RemoteSender>;

/// Parameter `I` of the method: the call's argument at that place, or its sender.
template <class T>
std::remove_cvref_t<T> RemoteParam(const std::vector<NetworkValue>& args, std::size_t i,
                                   const RemoteCallContext& context) {
    if constexpr (kIsSender<T>) {
        return context.sender;
    } else {
        return RemoteArg<std::remove_cvref_t<T>>::From(args[i], context);
    }
}

template <class C, class... A, std::size_t... I>
void InvokeRemote(C* self, void (C::*method)(A...), const std::vector<NetworkValue>& args,
                  const RemoteCallContext& context, std::index_sequence<I...>) {
    (self->*method)(RemoteParam<A>(args, I, context)...);
}

/// The sender may come only last: the arguments before it keep their places on the wire.
template <class... A>
constexpr bool SenderOnlyLast() {
    constexpr bool flags[] = {false, kIsSender<A>...};
    for (std::size_t i = 1; i + 1 < sizeof...(A) + 1; ++i)
        if (flags[i]) return false;
    return true;
}
}  // namespace detail

/// An entry that calls `method` on `self` with the call's arguments (and its sender, when the
/// method's last parameter is a RemoteSender).
template <class C, class... A>
RemoteCallEntry RemoteCall(std::string name, C* self, void (C::*method)(A...)) {
    static_assert(detail::SenderOnlyLast<A...>(), "RemoteSender must be a remote call's last parameter");
    RemoteCallEntry entry;
    entry.name = std::move(name);
    entry.argTypes = {RemoteArg<std::remove_cvref_t<A>>::type...};
    entry.anyType = {RemoteArg<std::remove_cvref_t<A>>::any...};
    if constexpr (sizeof...(A) > 0 && (detail::kIsSender<A> || ...)) {
        entry.argTypes.pop_back();
        entry.anyType.pop_back();
    }
    entry.invoke = [self, method](const std::vector<NetworkValue>& args, const RemoteCallContext& context) {
        detail::InvokeRemote(self, method, args, context, std::index_sequence_for<A...>{});
    };
    return entry;
}

// The value a call argument is sent as.
inline NetworkValue ToNetworkValue(bool v) { return NetworkValue::Bool(v); }
inline NetworkValue ToNetworkValue(std::int32_t v) { return NetworkValue::Int32(v); }
inline NetworkValue ToNetworkValue(std::int64_t v) { return NetworkValue::Int64(v); }
inline NetworkValue ToNetworkValue(float v) { return NetworkValue::Float32(v); }
inline NetworkValue ToNetworkValue(double v) { return NetworkValue::Float64(v); }
inline NetworkValue ToNetworkValue(const char* v) { return NetworkValue::String(v); }
inline NetworkValue ToNetworkValue(std::string v) { return NetworkValue::String(std::move(v)); }
inline NetworkValue ToNetworkValue(std::string_view v) { return NetworkValue::String(std::string(v)); }
inline NetworkValue ToNetworkValue(Vec3 v) { return NetworkValue::Vector(v); }
inline NetworkValue ToNetworkValue(const NetworkPlayer& v) { return NetworkValue::Player(v.ActorNumber()); }
inline NetworkValue ToNetworkValue(NetworkValue::Array v) { return NetworkValue::MakeArray(std::move(v)); }
inline NetworkValue ToNetworkValue(NetworkTable v) { return NetworkValue::MakeTable(std::move(v)); }
inline NetworkValue ToNetworkValue(NetworkValue v) { return v; }

}  // namespace platform
