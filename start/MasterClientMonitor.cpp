/*
 * Moves the master client role towards the peer with the lowest average ping. Peers in a room
 * broadcast their pings, and RPC_ReceivePing gathers them in _playerPings, which CheckChangeMaster
 * compares at intervals. A peer that repeatedly finds itself far enough below the master asks for
 * the role; the master answers with a grant, and the asker then makes the switch itself, or does
 * so without a grant once its request times out. Separately, a master whose app pauses or loses
 * focus passes the role on at once. A completed switch or leaving the room clears pending requests
 * and grants.
 */
#include "start/MasterClientMonitor.h"

#include <string>

#include "platform/GameClock.h"
#include "platform/Logger.h"
#include "platform/NetworkService.h"
#include "platform/NetworkView.h"

namespace start {

using platform::NetworkPlayer;
using platform::RemoteTarget;

// These strings are the names used by CallRemote and CallRemoteTo below, so a rename has to change
// both places.
platform::RemoteCallTable MasterClientMonitor::RemoteCalls() {
    return {platform::RemoteCall("RPC_ReceivePing", this, &MasterClientMonitor::RPC_ReceivePing),
            platform::RemoteCall("RPC_RequestMasterClient", this, &MasterClientMonitor::RPC_RequestMasterClient),
            platform::RemoteCall("RPC_MasterClientGranted", this, &MasterClientMonitor::RPC_MasterClientGranted)};
}

bool MasterClientMonitor::InRoom() const { return Network().IsConnected() && Network().InRoom(); }

void MasterClientMonitor::OnFrame() {
    CheckSendPing();
    CheckChangeMaster();
    CheckTakeoverTimeout();
    CheckGrantTimeout();
}

void MasterClientMonitor::CheckSendPing() {
    // Outside a room there is nobody to tell; the first ping goes out once a room is joined.
    if (!InRoom() || Clock().RealTime() < _nextSendPingTime) return;
    // Counted from now and not from the missed time, so a long stall is followed by one ping, not
    // a burst.
    _nextSendPingTime = Clock().RealTime() + SEND_PING_INTERVAL;
    View().CallRemote("RPC_ReceivePing", RemoteTarget::All, static_cast<std::int32_t>(Network().LocalActorNumber()),
                      static_cast<std::int32_t>(Network().Ping()), Network().IsMasterClient());
}

void MasterClientMonitor::RPC_ReceivePing(std::int32_t actorNumber, std::int32_t ping, bool isMaster,
                                          platform::RemoteSender sender) {
    // A report counts only for the peer that sent it, so one peer cannot write into another's
    // record.
    if (sender.player.ActorNumber() != actorNumber) {
        Log().Error("ping for actor " + std::to_string(actorNumber) + " sent by " + sender.player.ToString() +
                    "; dropped");
        return;
    }
    if (ping < 0) {
        Log().Error("negative ping " + std::to_string(ping) + " from " + sender.player.ToString() + "; dropped");
        return;
    }
    std::optional<NetworkPlayer> player;
    if (InRoom()) player = Network().Room().FindPlayer(actorNumber);
    const std::string who = player ? player->NickName() : "actor " + std::to_string(actorNumber) + " (no player)";
    Log().Info(std::string("IsMaster  ") + (isMaster ? "True" : "False") + "   " + who + "    Ping is   " +
               std::to_string(ping));
    PlayerPing* record = player ? FindRecord(*player) : nullptr;
    if (record) {
        record->AddPing(ping, Clock().RealTime());
    } else {
        // The first report of a player starts its record. A report whose actor is not found in the
        // room gets a record with an empty player, which stays until RemoveNullPlayers or
        // OnLeftRoom drops it.
        _playerPings.emplace_back(player, ping);
    }
}

// The pointer leads into _playerPings itself; use it only until records are added or removed.
// Returns nullptr when the player has not reported yet.
PlayerPing* MasterClientMonitor::FindRecord(const NetworkPlayer& player) {
    for (auto& record : _playerPings)
        if (record.Player() && *record.Player() == player) return &record;
    return nullptr;
}

void MasterClientMonitor::RemoveNullPlayers() {
    std::erase_if(_playerPings, [](const PlayerPing& record) { return !record.Player(); });
}

void MasterClientMonitor::CheckChangeMaster() {
    // The master has no need to ask, and a _takeoverRequestTime other than -1 means a request is
    // already waiting for its outcome.
    if (!InRoom() || Network().IsMasterClient() || _takeoverRequestTime != -1) return;
    const double gameTime = Clock().Time();
    if (gameTime < _nextCheckChangeMaster) return;
    _nextCheckChangeMaster = gameTime + PING_CHECK_INTERVAL;
    RemoveNullPlayers();
    const std::vector<NetworkPlayer> players = Network().Room().Players();
    if (players.size() < 2) return;

    const double now = Clock().RealTime();
    const std::optional<NetworkPlayer> master = Network().MasterClient();
    const int localActor = Network().LocalActorNumber();
    const PlayerPing* lowest = nullptr;
    std::int64_t lowestAverage = 0;
    std::optional<std::int64_t> masterValue;
    for (const NetworkPlayer& player : players) {
        const PlayerPing* record = FindRecord(player);
        if (!record) continue;
        const bool fresh = record->IsFresh(now, FRESH_RECORD_AGE);
        // Without news of its own ping this peer cannot judge anybody.
        if (player.ActorNumber() == localActor && !fresh) return;
        const std::int64_t average = record->ReturnAveragePing();
        if (average == -1) continue;
        // The strict comparison leaves a tie with the player that comes first in the room's list.
        if (!lowest || average < lowestAverage) {
            lowest = record;
            lowestAverage = average;
        }
        // A master whose reports have gone stale is judged by STALE_MASTER_PING instead of its old
        // average.
        if (master && player == *master) masterValue = fresh ? average : STALE_MASTER_PING;
    }
    if (!masterValue || !lowest) return;
    // The same check runs on the other peers too; only one that finds itself the lowest goes on to
    // ask.
    if (lowest->Player()->ActorNumber() != localActor) return;
    // With the master at 180 and this peer at 60 the difference is 120, which must exceed the
    // minimum; a difference equal to it still resets the count.
    if (*masterValue - lowestAverage <= MINIMUM_PING_DIFFERENCE) {
        _consequtiveHighPingCount = 0;
        return;
    }
    ++_consequtiveHighPingCount;
    if (_consequtiveHighPingCount < HIGH_PING_TURNOVER_REQUIREMENT) return;
    // Setting the time stops further checks from asking again and starts the clock for
    // CheckTakeoverTimeout.
    _takeoverRequestTime = now;
    View().CallRemote("RPC_RequestMasterClient", RemoteTarget::MasterClient, Network().LocalPlayer());
}

void MasterClientMonitor::RPC_RequestMasterClient(NetworkPlayer requestor, platform::RemoteSender sender) {
    // One grant at a time: further requests are ignored until the role switches, the chosen player
    // leaves or the grant times out.
    if (_pendingMasterChange || !Network().IsMasterClient()) return;
    if (!(requestor == sender.player)) {
        Log().Error("master client request for " + requestor.ToString() + " sent by " + sender.player.ToString() +
                    "; dropped");
        return;
    }
    // A requester who left on the way is not in the room to take the role.
    if (!Network().Room().FindPlayer(sender.player.ActorNumber())) return;
    _pendingMasterChange = true;
    // Remembered so that OnPlayerLeftRoom can release the grant if this player leaves before
    // taking the role.
    _grantedActor = sender.player.ActorNumber();
    _grantTime = Clock().RealTime();
    View().CallRemoteTo("RPC_MasterClientGranted", sender.player);
}

void MasterClientMonitor::RPC_MasterClientGranted(platform::RemoteSender sender) {
    const std::optional<NetworkPlayer> master = InRoom() ? Network().MasterClient() : std::nullopt;
    if (!master || !(*master == sender.player)) {
        Log().Error("master client grant from " + sender.player.ToString() + ", who is not the master client; dropped");
        return;
    }
    // The request time stays set until OnMasterClientSwitched clears it, so if no switch follows,
    // CheckTakeoverTimeout tries once more.
    SetNewMaster(Network().LocalPlayer(), true);
}

void MasterClientMonitor::CheckTakeoverTimeout() {
    if (_takeoverRequestTime == -1 || Clock().RealTime() - _takeoverRequestTime <= TAKEOVER_REQUEST_TIMEOUT) return;
    // Cleared first, so the takeover is tried once per request, and a request that expires outside
    // a room is simply dropped.
    _takeoverRequestTime = -1;
    if (InRoom()) SetNewMaster(Network().LocalPlayer(), true);
}

void MasterClientMonitor::CheckGrantTimeout() {
    // An unused grant expires, so that the master can answer other requests again.
    if (_pendingMasterChange && Clock().RealTime() - _grantTime > TAKEOVER_REQUEST_TIMEOUT) ClearGrant();
}

void MasterClientMonitor::ClearGrant() {
    _pendingMasterChange = false;
    _grantedActor = 0;
    _grantTime = -1;
}

void MasterClientMonitor::SetNewMaster(const NetworkPlayer& player, bool resetHighPingCount) {
    if (resetHighPingCount) _consequtiveHighPingCount = 0;
    Network().SetMasterClient(player);
}

void MasterClientMonitor::OnMasterClientSwitched(const NetworkPlayer&) {
    Log().Info("Master Switched");
    // Whoever became master, earlier requests, grants and counts were about the previous one, so
    // each peer starts its comparison anew.
    ClearGrant();
    _takeoverRequestTime = -1;
    _consequtiveHighPingCount = 0;
}

void MasterClientMonitor::OnPlayerLeftRoom(const NetworkPlayer& player) {
    for (auto it = _playerPings.begin(); it != _playerPings.end(); ++it)
        if (it->Player() && *it->Player() == player) {
            _playerPings.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
        }
    if (_pendingMasterChange && _grantedActor == player.ActorNumber()) ClearGrant();
}

void MasterClientMonitor::OnLeftRoom() {
    // Actor numbers belong to one room: records and requests from the last one mean nothing in
    // the next.
    _playerPings.clear();
    ClearGrant();
    _takeoverRequestTime = -1;
    _consequtiveHighPingCount = 0;
}

void MasterClientMonitor::OnApplicationPause(bool paused) {
    if (paused) LocallyHandOffMasterClient();
}

void MasterClientMonitor::OnApplicationFocus(bool focus) {
    if (!focus) LocallyHandOffMasterClient();
}

void MasterClientMonitor::LocallyHandOffMasterClient() {
    // Only a master with at least one other player in the room has a role to pass on and somebody
    // to take it.
    if (!InRoom() || !Network().IsMasterClient() || Network().Room().PlayerCount() < 2) return;
    const int localActor = Network().LocalActorNumber();
    const PlayerPing* kept = nullptr;
    std::int64_t keptAverage = 0;
    for (const PlayerPing& record : _playerPings) {
        // A record without a player in the room has nobody to hand the role to.
        if (!record.Player() || record.Player()->ActorNumber() == localActor ||
            !Network().Room().FindPlayer(record.Player()->ActorNumber()))
            continue;
        // An incomplete record averages -1 and so wins over every complete one.
        const std::int64_t average = record.ReturnAveragePing();
        if (!kept || average < keptAverage) {
            kept = &record;
            keptAverage = average;
        }
    }
    // Without a record of another player still in the room there is no candidate, and the role is
    // not handed over here.
    if (!kept) return;
    SetNewMaster(*kept->Player(), true);
    // The app may stop running any moment now; the request must not wait for the frame's end.
    Network().SendOutgoingNow();
}

}  // namespace start
