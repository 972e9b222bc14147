/*
 * Carries messages between peers and one room host inside a process, on a clock that moves only
 * when told to. Sent bytes are queued on the sender's link with an arrival time. AdvanceTo moves
 * the clock and hands due upward packets to the host across all links in arrival order, and what
 * the host sends goes into the downward queues. A peer takes from its own queue through its
 * Transport once the clock has reached the packet's arrival. The network and its transports share
 * one Core, which holds the clock, the generator, the host and the links.
 */
#include "net/LoopbackNetwork.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "net/ClientTransport.h"

namespace net {

namespace {
struct Packet {
    double arrival = 0;
    std::uint64_t order = 0;  ///< breaks ties between links the same way every run
    Bytes bytes;
};

// Packets stay sorted by arrival because Put never queues one earlier than lastArrival, so looking
// at the front is enough. Starting at minus infinity leaves the first packet's time as it is.
struct Direction {
    std::deque<Packet> packets;
    double lastArrival = -std::numeric_limits<double>::infinity();
};
}  // namespace

struct LoopbackNetwork::Core {
    class Transport;
    struct Link {
        RoomHost::ClientId id = 0;
        // Weak, so that the link does not keep the service alive: AdvanceTo takes an expired peer
        // as the sign that the connection has closed.
        std::weak_ptr<PeerService> peer;
        // Only compared as an address in Find, never dereferenced, so it may outlast the service.
        const PeerService* key = nullptr;
        LinkSettings settings;
        Direction up, down;
        bool lost = false;  ///< cut, and the peer has not been told yet
    };

    // Members are initialised in declaration order, so config is filled before the seed and host
    // settings are read from it, and hostLog exists before the host that takes it. The callback
    // holds this, so a Core must stay at its address.
    explicit Core(LoopbackConfig c)
        : config(std::move(c)),
          random(config.seed),
          host(config.host, [this](RoomHost::ClientId to, const Bytes& bytes) { SendDown(to, bytes); }, hostLog) {}

    Link* Find(RoomHost::ClientId id) {
        for (auto& link : links)
            if (link->id == id) return link.get();
        return nullptr;
    }
    Link* Find(const PeerService& peer) {
        for (auto& link : links)
            if (link->key == &peer) return link.get();
        return nullptr;
    }

    // The shift keeps 53 bits, which the scale turns into a unit in [0, 1). With latency 0.03,
    // jitter 0.01 and unit 0.5 the delay is 0.035. A number is drawn even when jitter is 0, so
    // changing one link's jitter does not shift the draws of the others.
    double Delay(double latency, double jitter) {
        // Drawn from the raw generator so the numbers are the same with every standard library.
        const double unit = static_cast<double>(random() >> 11) * 0x1.0p-53;
        return latency + jitter * unit;
    }

    void Put(Direction& direction, double departure, double delay, Bytes bytes) {
        // Keeps the link in order: after a packet due at 1.05, one leaving at 1.01 with delay 0.03
        // would arrive at 1.04 and is held to 1.05.
        const double arrival = std::max(departure + delay, direction.lastArrival);
        direction.lastArrival = arrival;
        direction.packets.push_back({arrival, order++, std::move(bytes)});
    }

    void SendUp(RoomHost::ClientId id, Bytes bytes) {
        if (Link* link = Find(id)) Put(link->up, now, Delay(link->settings.latency, link->settings.jitter), std::move(bytes));
    }
    void SendDown(RoomHost::ClientId id, Bytes bytes) {
        if (Link* link = Find(id)) {
            const LinkSettings& s = link->settings;
            // Departs at the time the host handles the message, not at the end of the step. In a
            // step to 1.1, an answer to a message that arrived at 1.02 is due at 1.05 with latency
            // 0.03, not at 1.13.
            Put(link->down, hostNow, Delay(s.downLatency.value_or(s.latency), s.jitter), std::move(bytes));
        }
    }

    /// The earliest packet that has reached the host by now, across all links.
    Link* NextDueUp() {
        Link* best = nullptr;
        for (auto& link : links) {
            if (link->up.packets.empty()) continue;
            const Packet& p = link->up.packets.front();
            if (p.arrival > now) continue;
            // On equal arrival times the packet queued first wins, whatever the position of its
            // link in the vector.
            if (!best || p.arrival < best->up.packets.front().arrival ||
                (p.arrival == best->up.packets.front().arrival && p.order < best->up.packets.front().order))
                best = link.get();
        }
        return best;
    }

    LoopbackConfig config;
    double now = 0;
    double hostNow = 0;  ///< the network time at which the host is handling a message
    std::mt19937_64 random;
    // One counter for all links and both directions, so no two packets share a number.
    std::uint64_t order = 0;
    engine::RecordingLog hostLog;
    RoomHost host;
    std::vector<std::unique_ptr<Link>> links;
    RoomHost::ClientId nextId = 1;
};

// A peer's end of its link.
class LoopbackNetwork::Core::Transport : public ClientTransport {
public:
    Transport(std::shared_ptr<Core> core, RoomHost::ClientId id) : core_(std::move(core)), id_(id) {}

    void Send(Bytes bytes) override { core_->SendUp(id_, std::move(bytes)); }
    std::optional<Bytes> Receive() override {
        auto* link = core_->Find(id_);
        // A packet that is due later stays queued, and none behind it can be due sooner.
        if (!link || link->down.packets.empty() || link->down.packets.front().arrival > core_->now) return std::nullopt;
        Bytes bytes = std::move(link->down.packets.front().bytes);
        link->down.packets.pop_front();
        return bytes;
    }
    double Now() const override { return core_->now; }
    bool TakeLoss() override {
        auto* link = core_->Find(id_);
        // Reading the flag clears it, so a cut is reported once; two cuts before the peer asks
        // count as one.
        return link && std::exchange(link->lost, false);
    }

private:
    // Shared ownership lets a peer go on calling its transport after the LoopbackNetwork is
    // destroyed.
    std::shared_ptr<Core> core_;
    RoomHost::ClientId id_;
};

LoopbackNetwork::LoopbackNetwork(LoopbackConfig config) : core_(std::make_shared<Core>(std::move(config))) {}

LoopbackNetwork::~LoopbackNetwork() {
    // Peers that outlive the network keep its core alive; the host stops passing anything on.
    core_->host.SetTrace(nullptr);
}

std::shared_ptr<PeerService> LoopbackNetwork::Attach(engine::Engine& engine) { return Attach(engine, core_->config.link); }

std::shared_ptr<PeerService> LoopbackNetwork::Attach(engine::Engine& engine, LinkSettings link) {
    auto made = std::make_unique<Core::Link>();
    made->id = core_->nextId++;
    made->settings = link;
    auto service = std::make_shared<PeerService>(engine, std::make_unique<Core::Transport>(core_, made->id));
    made->peer = service;
    made->key = service.get();
    // The link must be listed before the engine gets the service, since a message sent under an id
    // with no link is dropped.
    core_->links.push_back(std::move(made));
    engine.SetNetwork(service, service->Pump());
    return service;
}

void LoopbackNetwork::SetLink(const PeerService& peer, LinkSettings link) {
    // Queued packets keep their arrival times, and a faster link still cannot overtake them.
    if (auto* found = core_->Find(peer)) found->settings = link;
}

void LoopbackNetwork::Cut(const PeerService& peer) {
    Core::Link* link = core_->Find(peer);
    if (!link) return;
    // A fresh Direction also forgets lastArrival, so the next connection is not held back by
    // packets that were lost.
    link->up = {};
    link->lost = true;
    core_->hostNow = core_->now;
    core_->host.Disconnected(link->id, core_->now + core_->config.serverClockOffset);
    // Cleared after the host has handled the disconnect, so anything it still sent to this client
    // is lost too.
    link->down = {};
}

void LoopbackNetwork::AdvanceTo(double now) {
    Core& core = *core_;
    core.now = std::max(core.now, now);
    // The search starts again after each packet, because the next earliest may wait on another
    // link.
    while (Core::Link* link = core.NextDueUp()) {
        Packet packet = std::move(link->up.packets.front());
        link->up.packets.pop_front();
        core.hostNow = packet.arrival;
        // The host gets its own clock's time: arrival 1.02 with offset 100 is passed as 101.02.
        core.host.Receive(link->id, packet.bytes, packet.arrival + core.config.serverClockOffset);
    }
    // A peer whose engine is gone has closed its connection once its last messages are in.
    core.hostNow = core.now;
    // Ids are collected first, because erasing links while looping over them would invalidate the
    // loop.
    std::vector<RoomHost::ClientId> closed;
    for (const auto& link : core.links)
        if (link->peer.expired() && link->up.packets.empty()) closed.push_back(link->id);
    for (auto id : closed) {
        core.host.Disconnected(id, core.now + core.config.serverClockOffset);
        std::erase_if(core.links, [&](const auto& l) { return l->id == id; });
    }
}

double LoopbackNetwork::Now() const { return core_->now; }
RoomHost& LoopbackNetwork::Host() { return core_->host; }
engine::RecordingLog& LoopbackNetwork::HostLog() { return core_->hostLog; }
void LoopbackNetwork::SetTrace(TraceWriter* trace) { core_->host.SetTrace(trace); }

void LoopbackNetwork::InjectToHost(const PeerService& from, Bytes bytes) {
    // Skips the random delay and draws no number, but Put still keeps it behind packets already
    // queued. The host sees it in a later AdvanceTo.
    if (auto* link = core_->Find(from)) core_->Put(link->up, core_->now, 0, std::move(bytes));
}

void LoopbackNetwork::InjectToPeer(const PeerService& to, Bytes bytes) {
    if (auto* link = core_->Find(to)) core_->Put(link->down, core_->now, 0, std::move(bytes));
}

std::size_t LoopbackNetwork::InFlight() const {
    std::size_t count = 0;
    // Also counts packets that are already due but that the peer has not taken yet.
    for (const auto& link : core_->links) count += link->up.packets.size() + link->down.packets.size();
    return count;
}

}  // namespace net
