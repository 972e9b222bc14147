#pragma once
// The in-process network: one room host and any number of peers (engines) in one process, in
// virtual time. Each peer has a link to the host; a message takes the link's latency plus a
// jitter drawn from the network's seeded generator, and never overtakes an earlier one on the
// same link, so messages arrive in order per sender. The same seed and the same calls give the
// same deliveries, every run.
//
// Time is passed in: the runner calls AdvanceTo with each frame's start time, before the frame.
//
//   net::LoopbackNetwork network;
//   auto service = network.Attach(engine);      // also hands the engine its NetworkPump
//   runner.OnTime([&](double now) { network.AdvanceTo(now); });
//
// Every message travels as bytes through the codec, as it would over a wire.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/Engine.h"
#include "engine/RecordingLog.h"
#include "net/Codec.h"
#include "net/PeerService.h"
#include "net/RoomHost.h"

namespace net {

class TraceWriter;

struct LinkSettings {
    /// One-way delay in seconds, the same both ways unless downLatency is set.
    double latency = 0.03;
    /// Each message is delayed by a further amount drawn uniformly from [0, jitter] seconds.
    double jitter = 0;
    /// The delay from the host to the peer in seconds, where it differs from the way up.
    std::optional<double> downLatency;
};

struct LoopbackConfig {
    std::uint64_t seed = 1;
    /// The link of peers attached without one of their own.
    LinkSettings link;
    /// The host's clock reads the network's time plus this many seconds; peers estimate it.
    double serverClockOffset = 0;
    HostConfig host;
};

class LoopbackNetwork {
public:
    explicit LoopbackNetwork(LoopbackConfig config = {});
    ~LoopbackNetwork();
    LoopbackNetwork(const LoopbackNetwork&) = delete;
    LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

    /// Makes `engine` a peer: creates its networking service and attaches it to the engine with
    /// its part in the frame. The engine owns the service; when the engine goes, the host sees
    /// the connection close once the peer's last messages have arrived.
    std::shared_ptr<PeerService> Attach(engine::Engine& engine);
    std::shared_ptr<PeerService> Attach(engine::Engine& engine, LinkSettings link);
    /// Changes a peer's link for the messages sent from now on.
    void SetLink(const PeerService& peer, LinkSettings link);
    /// Drops a peer's connection now: what is on its way either way is lost, the host lets the
    /// client go, and the peer learns of it at its next delivery. The link carries a new
    /// connection once the peer connects again.
    void Cut(const PeerService& peer);

    /// Moves virtual time to `now` (seconds; earlier times are ignored) and lets the host handle
    /// every message that has reached it by then, each at the time it arrived.
    void AdvanceTo(double now);
    double Now() const;

    RoomHost& Host();
    /// The host's log: one line per message it refused.
    engine::RecordingLog& HostLog();
    /// Writes what the host passes to `trace` (none: no trace). Not owned.
    void SetTrace(TraceWriter* trace);

    /// Puts raw bytes on a peer's link towards the host, arriving now (for tests of bad input).
    void InjectToHost(const PeerService& from, Bytes bytes);
    /// Puts raw bytes on the host's link towards a peer, arriving now (for tests of bad input).
    void InjectToPeer(const PeerService& to, Bytes bytes);
    /// Messages on their way, both directions.
    std::size_t InFlight() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace net
