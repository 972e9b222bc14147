#pragma once
// How a peer's networking service reaches the room host: bytes out, bytes in, and the clock they
// are timed by. The loopback network is one transport; a UDP client can be another.

#include <optional>

#include "net/Codec.h"

namespace net {

class ClientTransport {
public:
    virtual ~ClientTransport() = default;
    /// Sends bytes to the host; they leave now and arrive in the order sent.
    virtual void Send(Bytes bytes) = 0;
    /// The next bytes from the host that have arrived by now, or none.
    virtual std::optional<Bytes> Receive() = 0;
    /// The transport's clock in seconds (virtual time on the loopback network).
    virtual double Now() const = 0;
    /// True once for each time the connection was lost (what was on its way is gone and the host
    /// has let this peer go); the next Send starts a new connection.
    virtual bool TakeLoss() = 0;
};

}  // namespace net
