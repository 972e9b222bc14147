/*
 * Follows one match on this peer and condenses it into an outcome, running counts and calls to an
 * optional watcher. Network events bring the start, captures, releases and the game over, while
 * the late frame polls the game manager for what it shows: running state, notices, feed lines and
 * the clock. Either path may report the start, and a shared flag lets just the first through. Once
 * a result is stored, both paths return at once.
 */
#include "app/sim/MatchObserver.h"

#include <algorithm>

#include "match/MatchEvents.h"
#include "match/MyGameManager.h"
#include "platform/GameClock.h"
#include "start/GameSettings.h"

namespace app {

using match::MatchEvent;
using match::MyGameManager;


void MatchObserver::OnEnable() {
    subscription_ = Network().SubscribeEvents(*this, [this](const platform::NetworkEvent& e) { OnEvent(e); });
}

void MatchObserver::OnDisable() { Network().UnsubscribeEvents(subscription_); }

void MatchObserver::OnEvent(const platform::NetworkEvent& event) {
    if (result_) return;
    const auto& values = event.payload;
    switch (static_cast<MatchEvent>(event.code)) {
        case MatchEvent::StartGame: {
            std::vector<std::int32_t> enemies;
            // An absent value or kNoEnemy is skipped, so one actor followed by kNoEnemy gives a
            // list of one.
            for (std::size_t i = 0; i < 2; ++i)
                if (auto actor = match::payload::Int32At(values, i); actor && *actor != match::kNoEnemy)
                    enemies.push_back(*actor);
            ReportStart(enemies);
            break;
        }
        case MatchEvent::BottomMessage:
            // A capture is recognised by how the message ends, so the marker must stay the last
            // part of that text.
            if (auto text = match::payload::StringAt(values, 0); text && text->ends_with(match::texts::kCapturedMarker)) ++captures_;
            break;
        case MatchEvent::Release: ++releases_; break;
        case MatchEvent::GameOver:
            // Without an integer winner no result is stored, and observing goes on.
            if (auto winner = match::payload::Int32At(values, 0)) Finish(*winner);
            break;
        default: break;
    }
}

void MatchObserver::ReportStart(const std::vector<std::int32_t>& enemyActors) {
    if (startReported_) return;
    // Set even when no watcher is attached: one attached later is not told of the start.
    startReported_ = true;
    std::vector<std::string> enemies;
    for (auto actor : enemyActors) enemies.push_back(start::DisplayName(Network().ResolvePlayer(actor).NickName()));
    if (watcher) watcher->OnStart(enemies);
}

void MatchObserver::Finish(int winner) {
    Outcome outcome;
    outcome.winner = winner;
    const MyGameManager* manager = MyGameManager::Existing();
    // Running first seen at 12.5 and over at 100 gives 87.5; if it was never seen running,
    // matchSeconds keeps its default.
    if (runningSince_) outcome.matchSeconds = Clock().Time() - *runningSince_;
    if (manager) {
        keys_ = int(manager->hasBlueKey) + int(manager->hasRedKey) + int(manager->hasGreenKey);
        items_ = manager->_itemsCollected;
    }
    result_ = outcome;
}

void MatchObserver::OnLateFrame() {
    if (result_) return;
    const MyGameManager* manager = MyGameManager::Existing();
    if (!manager) return;
    // The master client counts the room in the frame it decides to start, before any event.
    if (!playersAtStart_ && manager->GameStarted) playersAtStart_ = Network().Room().PlayerCount();
    // Only a lone player's local draw starts the countdown without a start event.
    if (!startReported_ && (manager->CountdownRunning || manager->isGameRunning)) ReportStart(manager->_enemyList);
    if (!runningSince_ && manager->isGameRunning) runningSince_ = Clock().Time();
    WatchTopText(*manager);
    WatchFeed(*manager);
    WatchClock(*manager);
}

void MatchObserver::WatchTopText(const MyGameManager& manager) {
    const auto* label = manager.topText.Get();
    if (!label) return;
    // A notice shown again restarts the clear routine, so the same text twice still counts twice.
    const auto& clear = manager._textresetRoutine.Record();
    // Neither ordering before the other means both share one owner, which holds even after the
    // routine's record has expired.
    const bool sameClear = !clear.owner_before(lastTopTextClear_) && !lastTopTextClear_.owner_before(clear);
    if (label->Text() == lastTopText_ && sameClear) return;
    // Blank text is stored too, so a notice that returns after a blank counts as new.
    lastTopText_ = label->Text();
    lastTopTextClear_ = clear;
    if (!lastTopText_.empty() && watcher) watcher->OnNotice(lastTopText_);
}

void MatchObserver::WatchFeed(const MyGameManager& manager) {
    std::erase_if(feedSeen_, [](const auto& label) { return label.expired(); });
    for (const auto& line : manager.messageList) {
        const auto& label = line.content.Weak();
        // Lines are told apart by label, not text: equal texts on two labels are both reported.
        if (label.expired() || feedSeen_.count(label)) continue;
        feedSeen_.insert(label);
        if (watcher) watcher->OnFeedLine(line.text);
    }
}

void MatchObserver::WatchClock(const MyGameManager& manager) {
    const auto* timer = manager.startTimer.Get();
    if (!timer || timer->Text() == lastClock_) return;
    lastClock_ = timer->Text();
    if (watcher) watcher->OnClock(lastClock_);
}

}  // namespace app
