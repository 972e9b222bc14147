/*
 * Keeps one peer's copy of the joined room and puts its requests to the host. Setters and team
 * calls only send; the copy changes when the engine side passes the host's answer to Enter,
 * AddPlayer, SetFlags, SetTeam and the like. ClientTeams holds no team state of its own and reads
 * the codes out of the ClientRoom it refers to.
 */
#include "net/ClientRoom.h"

#include <algorithm>
#include <utility>

namespace net {

std::vector<platform::NetworkPlayer> ClientRoom::Players() const {
    std::vector<platform::NetworkPlayer> out;
    out.reserve(players_.size());
    for (const auto& p : players_) out.push_back(ToPlayer(p));
    return out;
}

std::optional<platform::NetworkPlayer> ClientRoom::FindPlayer(int actorNumber) const {
    if (const PlayerEntry* entry = Entry(actorNumber)) return ToPlayer(*entry);
    return std::nullopt;
}

void ClientRoom::SetProperties(const NetworkTable& changes) { send_(up::SetProperties{changes}); }
// The flag that is not being changed travels as nullopt, so a request names just the one it is
// about.
void ClientRoom::SetOpen(bool open) { send_(up::SetRoomFlags{open, std::nullopt}); }
void ClientRoom::SetVisible(bool visible) { send_(up::SetRoomFlags{std::nullopt, visible}); }

void ClientRoom::Enter(const down::JoinedRoom& joined) {
    name_ = joined.name;
    players_ = joined.players;
    // AddPlayer finds its insertion point by relying on this ascending order of actor numbers.
    std::sort(players_.begin(), players_.end(), [](const auto& a, const auto& b) { return a.actor < b.actor; });
    localActor_ = joined.localActor;
    master_ = joined.master;
    maxPlayers_ = joined.maxPlayers;
    open_ = joined.open;
    visible_ = joined.visible;
    properties_ = joined.properties;
}

void ClientRoom::Clear() {
    name_.clear();
    players_.clear();
    localActor_ = master_ = maxPlayers_ = 0;
    open_ = visible_ = true;
    properties_ = NetworkTable();
}

void ClientRoom::AddPlayer(const PlayerEntry& player) {
    // The first entry not below the new number is either the same player, replaced in place, or
    // the spot to insert at. With actors 1, 3 and 5, adding 4 inserts before 5 and adding 3
    // overwrites.
    auto at = std::find_if(players_.begin(), players_.end(), [&](const auto& p) { return p.actor >= player.actor; });
    if (at != players_.end() && at->actor == player.actor) {
        *at = player;
    } else {
        players_.insert(at, player);
    }
}

std::optional<platform::NetworkPlayer> ClientRoom::RemovePlayer(int actor) {
    auto it = std::find_if(players_.begin(), players_.end(), [&](const auto& p) { return p.actor == actor; });
    if (it == players_.end()) return std::nullopt;
    // Copied out before the erase, which invalidates the iterator.
    platform::NetworkPlayer gone = ToPlayer(*it);
    players_.erase(it);
    return gone;
}

void ClientRoom::SetFlags(bool open, bool visible) {
    open_ = open;
    visible_ = visible;
}

int ClientRoom::SetTeam(int actor, int code) {
    for (auto& p : players_)
        if (p.actor == actor) return std::exchange(p.team, code);
    // An unknown actor gives 0, the same answer as a player without a team.
    return 0;
}

int ClientRoom::TeamCode(int actor) const {
    const PlayerEntry* entry = Entry(actor);
    return entry ? entry->team : 0;
}

// The pointer leads into players_, so it must not be kept across a join, a leave or Clear.
const PlayerEntry* ClientRoom::Entry(int actor) const {
    for (const auto& p : players_)
        if (p.actor == actor) return &p;
    return nullptr;
}

platform::NetworkPlayer ClientRoom::ToPlayer(const PlayerEntry& entry) const {
    return platform::NetworkPlayer(entry.actor, entry.nickName, entry.actor == localActor_);
}

std::optional<platform::NetworkTeam> ClientTeams::TeamOf(const platform::NetworkPlayer& player) const {
    if (!inRoom_()) return std::nullopt;
    int code = room_.TeamCode(player.ActorNumber());
    if (code == 0) return std::nullopt;
    return ByCode(code);
}

bool ClientTeams::JoinTeam(std::uint8_t code) {
    if (!inRoom_()) {
        error_("joining a team while in no room");
        return false;
    }
    auto it = std::find_if(teams_.begin(), teams_.end(), [&](const auto& t) { return t.code == code; });
    // Code 0 stands for no team throughout, so it is refused even if the list should hold a team
    // with that number.
    if (code == 0 || it == teams_.end()) {
        error_("no team has the code " + std::to_string(code));
        return false;
    }
    // True says that the request went out; TeamOf shows the new team only after SetTeam has
    // recorded it.
    send_(up::SetTeam{code});
    return true;
}

bool ClientTeams::LeaveCurrentTeam() {
    if (!inRoom_() || room_.TeamCode(room_.LocalActor()) == 0) return false;
    send_(up::SetTeam{0});
    return true;
}

platform::NetworkTeam ClientTeams::ByCode(int code) const {
    for (const auto& t : teams_)
        if (t.code == code) return t;
    // A code 7 that is not listed becomes a team named "7" with code 7.
    return {std::to_string(code), static_cast<std::uint8_t>(code)};
}

}  // namespace net
