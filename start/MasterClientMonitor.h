#pragma once
// Moves the master client role of a room to the peer with the best connection. Every peer
// broadcasts its ping every 5 s of real time and keeps the last six pings of everyone; a peer
// that is not the master client, finds itself the fastest, and sees the master client slower by
// more than 50 ms in three master checks in a row (5 s of game time apart) asks the master client
// for the role, and takes it itself when no grant comes within 3 s. A master client whose app
// goes to the background hands the role to the fastest other peer at once.
//
// Runs on every peer, each copy for itself, on a scene object with a network view (through
// which the three remote calls travel). Nothing else in the game reaches it.
//
// Who sent a call counts, not what it says: a ping counts only for its sender's own actor
// number, the role is granted only to the peer that sent the request, and a grant is obeyed only
// when it comes from the current master client. A grant the master client gave ends when its
// peer leaves the room or 3 s pass without the switch, so a lost requester does not block the
// next one.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/NetworkPlayer.h"
#include "platform/NetworkedComponent.h"
#include "platform/RemoteCall.h"
#include "start/PlayerPing.h"

namespace start {

class MasterClientMonitor : public platform::NetworkedComponent {
public:
    using PlayerPing = start::PlayerPing;

    /// Master checks in a row with the master client too slow before the role is asked for.
    static constexpr int HIGH_PING_TURNOVER_REQUIREMENT = 3;
    /// The master client must be slower than the fastest peer by more than this, in ms.
    static constexpr std::int64_t MINIMUM_PING_DIFFERENCE = 50;
    /// Seconds of game time between master checks.
    static constexpr double PING_CHECK_INTERVAL = 5.0;
    /// Seconds of real time a request waits for its grant before the peer takes the role itself;
    /// also how long a grant given by the master client stays pending.
    static constexpr double TAKEOVER_REQUEST_TIMEOUT = 3.0;
    /// Seconds of real time between ping broadcasts.
    static constexpr double SEND_PING_INTERVAL = 5.0;
    /// A record updated less than this many seconds of real time ago is fresh.
    static constexpr double FRESH_RECORD_AGE = 10.0;
    /// The ping, in ms, of a master client whose record is not fresh.
    static constexpr std::int64_t STALE_MASTER_PING = 999999999;

    // Remote calls (see the table in RemoteCalls).
    /// A peer's ping in ms; `isMaster` only shows in the log line.
    void RPC_ReceivePing(std::int32_t actorNumber, std::int32_t ping, bool isMaster, platform::RemoteSender sender);
    /// On the master client: `requestor` asks for the role.
    void RPC_RequestMasterClient(platform::NetworkPlayer requestor, platform::RemoteSender sender);
    /// On the requester: the master client gives up the role to it.
    void RPC_MasterClientGranted(platform::RemoteSender sender);

    /// One record per room player heard from, in order of first report.
    const std::vector<PlayerPing>& PlayerPings() const { return _playerPings; }
    int ConsequtiveHighPingCount() const { return _consequtiveHighPingCount; }
    /// On the master client: a grant is out and the switch has not come yet.
    bool PendingMasterChange() const { return _pendingMasterChange; }
    /// Real time (s) at which this peer asked for the role; -1 when no request is pending.
    double TakeoverRequestTime() const { return _takeoverRequestTime; }

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnFrame() override;
    void OnMasterClientSwitched(const platform::NetworkPlayer& newMaster) override;
    void OnPlayerLeftRoom(const platform::NetworkPlayer& player) override;
    void OnLeftRoom() override;
    /// Going to the background, or losing the focus, the master client hands the role on.
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focus) override;

private:
    void CheckSendPing();
    void CheckChangeMaster();
    void CheckTakeoverTimeout();
    /// A grant that got no switch within the time-out no longer blocks other requests.
    void CheckGrantTimeout();
    void SetNewMaster(const platform::NetworkPlayer& player, bool resetHighPingCount);
    /// Drops every record without a player.
    void RemoveNullPlayers();
    void LocallyHandOffMasterClient();
    PlayerPing* FindRecord(const platform::NetworkPlayer& player);
    bool InRoom() const;
    void ClearGrant();

    std::vector<PlayerPing> _playerPings;
    double _nextCheckChangeMaster = 0;  ///< game time, s
    int _consequtiveHighPingCount = 0;
    bool _pendingMasterChange = false;
    double _takeoverRequestTime = -1;  ///< real time, s
    double _nextSendPingTime = 0;      ///< real time, s
    /// On the master client: who the pending grant went to, and when (real time, s).
    int _grantedActor = 0;
    double _grantTime = -1;
};

}  // namespace start
