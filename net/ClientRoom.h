#pragma once
// The joined room as one peer knows it: filled from the host's description at the join and kept
// up to date by the host's news. Changes asked for here are sent to the host and take effect
// when they come back, so every peer sees them in the same order.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/Message.h"
#include "platform/NetworkRoom.h"
#include "platform/NetworkTeams.h"

namespace net {

class ClientRoom : public platform::NetworkRoom {
public:
    using Outbox = std::function<void(UpMessage)>;
    explicit ClientRoom(Outbox send) : send_(std::move(send)) {}

    const std::string& Name() const override { return name_; }
    std::vector<platform::NetworkPlayer> Players() const override;
    int PlayerCount() const override { return static_cast<int>(players_.size()); }
    std::optional<platform::NetworkPlayer> FindPlayer(int actorNumber) const override;
    int MaxPlayers() const override { return maxPlayers_; }
    const NetworkTable& Properties() const override { return properties_; }
    void SetProperties(const NetworkTable& changes) override;
    bool IsOpen() const override { return open_; }
    void SetOpen(bool open) override;
    bool IsVisible() const override { return visible_; }
    void SetVisible(bool visible) override;

    // Engine side: the host's description and news.
    void Enter(const down::JoinedRoom& joined);
    void Clear();
    void AddPlayer(const PlayerEntry& player);
    /// Removes the player and tells who it was.
    std::optional<platform::NetworkPlayer> RemovePlayer(int actor);
    void MergeProperties(const NetworkTable& changes) { properties_.Merge(changes); }
    void SetFlags(bool open, bool visible);
    /// Sets a player's team code and gives the one it had (0: none).
    int SetTeam(int actor, int code);
    int TeamCode(int actor) const;
    int LocalActor() const { return localActor_; }
    int Master() const { return master_; }
    void SetMaster(int actor) { master_ = actor; }

private:
    platform::NetworkPlayer ToPlayer(const PlayerEntry& entry) const;
    /// The player with this actor number, or nullptr.
    const PlayerEntry* Entry(int actor) const;

    Outbox send_;
    std::string name_;
    std::vector<PlayerEntry> players_;
    int localActor_ = 0;
    int master_ = 0;
    int maxPlayers_ = 0;
    bool open_ = true, visible_ = true;
    NetworkTable properties_;
};

/// The team plug-in of one peer, over the joined room's team codes.
class ClientTeams : public platform::NetworkTeams {
public:
    using Outbox = std::function<void(UpMessage)>;
    ClientTeams(const std::vector<platform::NetworkTeam>& teams, const ClientRoom& room,
                std::function<bool()> inRoom, Outbox send, std::function<void(const std::string&)> error)
        : teams_(teams), room_(room), inRoom_(std::move(inRoom)), send_(std::move(send)), error_(std::move(error)) {}

    const std::vector<platform::NetworkTeam>& Teams() const override { return teams_; }
    std::optional<platform::NetworkTeam> TeamOf(const platform::NetworkPlayer& player) const override;
    bool JoinTeam(std::uint8_t code) override;
    bool LeaveCurrentTeam() override;
    /// The team with this code; a code missing from the list is named by its number.
    platform::NetworkTeam ByCode(int code) const;

private:
    const std::vector<platform::NetworkTeam>& teams_;
    const ClientRoom& room_;
    std::function<bool()> inRoom_;
    Outbox send_;
    std::function<void(const std::string&)> error_;
};

}  // namespace net
