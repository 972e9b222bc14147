// Leaving the room, the way back to the start scene, and the departure rule.

#include <algorithm>

#include "match/MyGameManager.h"

namespace match {

void MyGameManager::Quit() {
    if (InRoom()) Network().LeaveRoom(true);
}

void MyGameManager::OnLeftRoom() { Network().LoadScene(0); }

void MyGameManager::OnPlayerLeftRoom(const platform::NetworkPlayer& player) {
    if (!GameStarted) return;
    std::erase(_enemyList, player.ActorNumber());
    if (usingAI) return;
    const int remaining = InRoom() ? Network().Room().PlayerCount() : 0;
    if (static_cast<int>(_enemyList.size()) == remaining) EndMatch(kEnemySide, EndReason::Departure);
    if (_enemyList.empty()) EndMatch(kSurvivorSide, EndReason::Departure);
}

}  // namespace match

