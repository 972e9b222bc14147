#pragma once
// Watches one peer's match for the simulation: what its match manager shows (notices, feed
// lines, the clock) and the match events it receives, up to the first game-over event. The
// start is reported once: from the start event, or, for a lone player who draws its side
// without one, from the manager when its countdown begins.
//
// Where it runs: on the one peer whose view of the match is reported; it lives across scene
// loads, so it is in place before the match scene's first message arrives.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/sim/MatchWatcher.h"
#include "platform/NetworkService.h"
#include "platform/NetworkedComponent.h"
#include "platform/TextLabel.h"

namespace match {
class MyGameManager;
}

namespace app {

class MatchObserver : public platform::NetworkedComponent {
public:
    /// Where the reports go; must outlive the observer.
    MatchWatcher* watcher = nullptr;

    struct Outcome {
        int winner = -1;
        double matchSeconds = 0;
    };
    /// Set by the first game-over event.
    const std::optional<Outcome>& Result() const { return result_; }
    int Captures() const { return captures_; }
    int Releases() const { return releases_; }
    int Keys() const { return keys_; }
    int Items() const { return items_; }
    /// Players in the room when this peer's match manager started the match; none before.
    std::optional<int> PlayersAtStart() const { return playersAtStart_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    void OnEvent(const platform::NetworkEvent& event);
    void ReportStart(const std::vector<std::int32_t>& enemyActors);
    void Finish(int winner);
    void WatchTopText(const match::MyGameManager& manager);
    void WatchFeed(const match::MyGameManager& manager);
    void WatchClock(const match::MyGameManager& manager);

    platform::EventSubscription subscription_;
    std::optional<Outcome> result_;
    std::optional<double> runningSince_;
    int captures_ = 0, releases_ = 0, keys_ = 0, items_ = 0;
    bool startReported_ = false;
    std::optional<int> playersAtStart_;

    std::string lastTopText_;
    std::weak_ptr<platform::RoutineRecord> lastTopTextClear_;
    std::set<std::weak_ptr<platform::TextLabel>, std::owner_less<std::weak_ptr<platform::TextLabel>>> feedSeen_;
    std::string lastClock_;
};

}  // namespace app
