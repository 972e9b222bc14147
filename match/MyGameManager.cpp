// Match setup, the start decision, the countdown and the clock.

#include "match/MyGameManager.h"

#include <algorithm>
#include <cmath>

#include "match/MatchClock.h"
#include "match/SpawnVolume.h"
#include "platform/Engine.h"
#include "platform/GameClock.h"
#include "platform/Logger.h"
#include "platform/NetworkView.h"
#include "platform/RandomSource.h"
#include "platform/SceneDirectory.h"
#include "start/GameSettings.h"

namespace match {

using platform::Handle;
using platform::NetworkValue;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;

namespace {
struct Notifications {
    Notification releasePrisoners, trapped, canEscape, onGameOver;
};
// The four accessors below return references into this one object, so code that subscribes and
// code that raises reach the same notifications.
Notifications& PeerNotifications() { return platform::PeerStatic<Notifications>(); }

const char* PhaseName(MyGameManager::Phase phase) {
    switch (phase) {
        case MyGameManager::Phase::Waiting: return "Waiting";
        case MyGameManager::Phase::Starting: return "Starting";
        case MyGameManager::Phase::Countdown: return "Countdown";
        case MyGameManager::Phase::Running: return "Running";
        case MyGameManager::Phase::TimeUp: return "TimeUp";
        case MyGameManager::Phase::Over: return "Over";
    }
    return "?";
}
}  // namespace

Notification& MyGameManager::ReleasePrisoners() { return PeerNotifications().releasePrisoners; }
Notification& MyGameManager::Trapped() { return PeerNotifications().trapped; }
Notification& MyGameManager::CanEscape() { return PeerNotifications().canEscape; }
Notification& MyGameManager::OnGameOver() { return PeerNotifications().onGameOver; }

// The network is asked for only after HasNetwork, so this can be called when there is no network;
// it is then false.
bool MyGameManager::InRoom() const { return GetEngine().HasNetwork() && Network().InRoom(); }

void MyGameManager::OnCreate() {
    // Read before the base class's OnCreate, so the speeds and the player's name are already set
    // while that runs.
    ReadRoomSettings();
    SingletonMP::OnCreate();
}

void MyGameManager::ReadRoomSettings() {
    if (!InRoom()) return;
    PlayerName = start::DisplayName(Network().LocalPlayer().NickName());
    const auto& properties = Network().Room().Properties();
    auto read = [&](const char* key, float& into) {
        const NetworkValue* value = properties.Find(key);
        if (value && value->Is(NetworkValue::Type::Float32)) {
            into = value->AsFloat32();
        } else {
            // The start screen always writes these; a room made some other way keeps the defaults.
            Log().Error(std::string("room property \"") + key + "\" is missing or not a 32-bit float");
        }
    };
    read("TimeToStart", TimeToStart);
    read("enemySpeed", enemySpeed);
    read("enemyAiSpeed", enemyAiSpeed);
    read("playerSpeed", playerSpeed);
    read("playerAiSpeed", playerAiSpeed);
}

void MyGameManager::OnEnable() {
    if (!GetEngine().HasNetwork()) return;
    // The handler captures `this`, so the subscription has to end with the component's enabled
    // time; OnDisable does that.
    eventSubscription_ =
        Network().SubscribeEvents(*this, [this](const platform::NetworkEvent& event) { OnMatchEvent(event); });
}

void MyGameManager::OnDisable() {
    if (eventSubscription_ && GetEngine().HasNetwork()) Network().UnsubscribeEvents(eventSubscription_);
    // Cleared so that a second OnDisable does not unsubscribe the same handle again.
    eventSubscription_ = {};
}

void MyGameManager::OnStart() {
    Log().SetEnabled(false);
    Clock().SetTargetFrameRate(60);
    if (!InRoom()) return;
    // This is the lobby character, which every peer creates for itself; BeginPlay replaces it with
    // the side's character.
    CurPlayer = Network().Instantiate(PlayerTemplate, GetSpawnPoint(LobbySpawnPoint), Quat::Identity());
    // A copy, because placing the keys removes the places it draws, while WayPoints must stay
    // whole for the bots' patrols.
    KeySpawnPoints.assign(WayPoints.begin(), WayPoints.end());
    if (Network().IsMasterClient()) {
        PlaceTheMasterClientsPickUps();
        startTime = static_cast<std::int32_t>(Network().ServerTime());
        // "StartTime" only records when the master client's scene began; the start decision works
        // from the separate "st" entry.
        Network().Room().SetProperties({{"StartTime", NetworkValue::Int32(startTime)}});
    } else if (const NetworkValue* shared = Network().Room().Properties().Find("StartTime");
               shared && shared->Is(NetworkValue::Type::Int32)) {
        startTime = shared->AsInt32();
    }
    // A peer that joins after the master client fixed the start time never sees "st" change;
    // it takes the value the room already holds.
    TakeStartTime(Network().Room().Properties());
}

// The three keys draw from one shared list and each item colour from its own. Each drawn place
// leaves its list, so two keys do not take the same entry. An empty list costs only that pick-up:
// it is logged and the rest are still placed.
void MyGameManager::PlaceTheMasterClientsPickUps() {
    auto place = [&](const std::string& templateName, std::vector<Handle<SceneObject>>& places) {
        Handle<SceneObject> spot = RandomSpawnPoint(places);
        if (!spot) {
            Log().Error("no place left for " + templateName);
            return;
        }
        Network().InstantiateRoomObject(templateName, spot->Position(), Quat::Identity());
    };
    place(BlueKey, KeySpawnPoints);
    place(RedKey, KeySpawnPoints);
    place(GreenKey, KeySpawnPoints);
    place(BlueItem, BlueItemSpawnPoints);
    place(RedItem, RedItemSpawnPoints);
    place(GreenItem, GreenItemSpawnPoints);
}

void MyGameManager::OnRoomPropertiesUpdate(const platform::NetworkTable& changed) { TakeStartTime(changed); }

// Serves both the full room table in OnStart and the changed entries of an update. A table without
// a Float64 "st" leaves the known start time as it is, so unrelated property changes do no harm.
void MyGameManager::TakeStartTime(const platform::NetworkTable& properties) {
    if (const NetworkValue* st = properties.Find(TimeToStartProp); st && st->Is(NetworkValue::Type::Float64))
        timeToStart = st->AsFloat64();
}

bool MyGameManager::IsItTimeYet() const {
    return IsTimeToStartKnown() && InRoom() && Network().ServerTime() > timeToStart;
}

// Returns 0 for an unknown start time and also for one already past; a caller that must tell these
// apart needs IsTimeToStartKnown.
double MyGameManager::SecondsUntilItsTime() const {
    if (!IsTimeToStartKnown() || !InRoom()) return 0;
    return std::max(timeToStart - Network().ServerTime(), 0.0);
}

// The steps run in order within one frame. Until the start, only the master client gets past the
// GameStarted test; other peers wait for the StartGame event to move their phase. A lone player's
// draw sets CountdownRunning, so its countdown begins in the same frame as the decision.
void MyGameManager::OnFrame() {
    if (!InRoom()) return;
    GuardAgainstStaleRoom();
    // The room is tested again because the guard above may just have left it.
    if (GameOver || !InRoom()) return;
    if (!GameStarted) {
        if (!Network().IsMasterClient()) return;
        DecideTheStart();
    }
    if (CountdownRunning) RunCountdown();
    if (isGameRunning) RunClock();
}

// Leaves a room whose start time is 1000 seconds or more from the server time, either way: with a
// start at 400, a server time of 1400 is too late. It runs in every phase, also after the end, so
// the countdown and clock together must stay well below that limit; the defaults of 3 and 500 do.
void MyGameManager::GuardAgainstStaleRoom() {
    const double now = Network().ServerTime();
    if (!IsTimeToStartKnown() || now <= 0.0001) return;
    // The distance in whole seconds, truncated, lies within ±999 exactly when the exact distance
    // is under 1000 either way; comparing before any conversion keeps a start time that another
    // peer set absurdly far off from overflowing a 32-bit integer.
    const double distance = now - timeToStart;
    if (distance > -1000 && distance < 1000) return;
    // The room is closed and hidden while this peer is still its master client, before the call
    // that leaves it.
    if (Network().IsMasterClient()) {
        Network().Room().SetOpen(false);
        Network().Room().SetVisible(false);
    }
    // The peer may still count as in the room for some frames after the call; the flag keeps the
    // leave request to one.
    if (!LeavingRoom) {
        Network().LeaveRoom(true);
        LeavingRoom = true;
    }
}

// Runs each frame on the master client while the phase is Waiting. A full room starts at once;
// otherwise the first frame with a usable server time fixes the start, and a later frame past that
// time starts the match with whoever is there. Setting Starting raises GameStarted, which keeps
// OnFrame from deciding again.
void MyGameManager::DecideTheStart() {
    auto& room = Network().Room();
    bool startedThisFrame = false;
    if (room.PlayerCount() == 8) {
        // Closed and hidden like the timed start: a seat freed later would let a newcomer into a
        // running match whose StartGame it never saw.
        SetPhase(Phase::Starting);
        startedThisFrame = true;
        room.SetOpen(false);
        room.SetVisible(false);
        // The candidates are taken afresh here, because the draw removes players from this list.
        roomPlayers = room.Players();
        ReadyUpGame(2);
    }
    const double now = Network().ServerTime();
    if (!IsTimeToStartKnown() && now > 0.0001) {
        // With a server time of 100 and the default 20 seconds, the start is fixed at 120 and
        // shared, so every peer can show the same wait.
        timeToStart = now + SecondsBeforeStart;
        room.SetProperties({{TimeToStartProp, NetworkValue::Float64(timeToStart)}});
    } else if (IsItTimeYet() && !startedThisFrame) {
        // A room that filled up in this very frame has been started already; a second draw
        // would name up to four enemies for two seats.
        SetPhase(Phase::Starting);
        room.SetOpen(false);
        room.SetVisible(false);
        roomPlayers = room.Players();
        const std::size_t n = roomPlayers->size();
        // One player draws a side at random, two or three get one enemy, four or more get two. The
        // lone player raises no StartGame event and goes straight to the countdown.
        if (n == 1) {
            StartSinglePlayer(Random().Range(0, 2));
        } else if (n <= 3) {
            ReadyUpGame(1);
        } else {
            ReadyUpGame(2);
        }
    }
}

// Slots that no draw fills keep kNoEnemy, so the payload holds two numbers in every case; one
// enemy with actor number 4 travels as 4 and 898. Nothing is added to _enemyList here, since the
// sender receives the event too.
void MyGameManager::ReadyUpGame(int noOfPlayersToSwitch) {
    std::int32_t slots[2] = {kNoEnemy, kNoEnemy};
    for (int i = 0; i < noOfPlayersToSwitch && i < 2; ++i)
        if (auto player = RandomPlayer()) slots[i] = player->ActorNumber();
    RaiseMatchEvent(MatchEvent::StartGame, payload::StartGame(slots[0], slots[1]));
}

// Draws without putting back, so the two enemy slots cannot name the same player. Gives nothing
// when the list was not taken or has run out.
std::optional<platform::NetworkPlayer> MyGameManager::RandomPlayer() {
    if (!roomPlayers || roomPlayers->empty()) return std::nullopt;
    const int index = Random().Range(0, static_cast<int>(roomPlayers->size()));
    platform::NetworkPlayer drawn = (*roomPlayers)[index];
    roomPlayers->erase(roomPlayers->begin() + index);
    return drawn;
}

void MyGameManager::StartSinglePlayer(int team) {
    currentTeam = team;
    SetPhase(Phase::Countdown);
    // BeginPlay works out the side from this list and not from currentTeam, so without this entry
    // a lone enemy would start as a survivor.
    if (team == kEnemySide) _enemyList.push_back(Network().LocalPlayer().ActorNumber());
}

// The frame that brings the time to 0 or below still shows it and returns; play begins on the next
// frame.
void MyGameManager::RunCountdown() {
    if (CountDownTime > 0) {
        CountDownTime -= Clock().DeltaTime();
        DisplayTime(CountDownTime);
        return;
    }
    BeginPlay();
}

// Moves this peer from the lobby into play. The phase changes first, which clears CountdownRunning
// and so keeps the next frame from spawning a second character.
void MyGameManager::BeginPlay() {
    CountDownTime = 0;
    SetPhase(Phase::Running);
    if (auto* fade = FadeImage.Get()) fade->SetAlpha(1);
    // The screen stays covered for one second while the characters are swapped, then fades over
    // another.
    Invoke([this] { StartRoutine(ResetImage()); }, 1.0);

    const std::int32_t me = Network().LocalPlayer().ActorNumber();
    const bool enemy = std::find(_enemyList.begin(), _enemyList.end(), me) != _enemyList.end();
    currentTeam = enemy ? kEnemySide : kSurvivorSide;
    // The lobby character must go before CurPlayer is overwritten, as that handle is what this
    // class keeps of it.
    if (auto* lobby = CurPlayer.Get()) Network().Destroy(*lobby);
    const auto volume = RandomCollider(enemy ? EnemySpawnPoints : PlayerSpawnPoints);
    CurPlayer = Network().Instantiate(enemy ? EnemyTemplate : PlayerTemplate, GetSpawnPoint(volume), Quat::Identity());
    FillAi();
    if (auto* music = _AudioSource.Get()) music->Play();
}

void MyGameManager::RunClock() {
    if (GameTime > 0) {
        GameTime -= Clock().DeltaTime();
        DisplayTime(GameTime);
        return;
    }
    GameTime = 0;
    EndMatch(kEnemySide, EndReason::Clock);
    // Leaving Running clears isGameRunning; otherwise the next frame would find the clock at 0 and
    // raise the end again.
    SetPhase(Phase::TimeUp);
}

// Fills the free seats of both sides with bots. Every peer calls it, but only the master client
// creates them, or each peer would add its own set.
void MyGameManager::FillAi() {
    if (!Network().IsMasterClient()) return;
    const int humans = Network().Room().PlayerCount();
    if (maxPlayers - humans <= 0) return;
    const int enemies = static_cast<int>(_enemyList.size());
    // Five humans, two of them enemies, leave 6 - 3 = 3 survivor bots and 2 - 2 = 0 enemy bots,
    // eight characters in all. The enemy list must be complete by now, as both counts rest on it.
    const int survivorBots = SurvivormaxPlayers - (humans - enemies);
    const int enemyBots = EnemymaxPlayers - enemies;
    for (int i = 0; i < survivorBots; ++i)
        Network().InstantiateRoomObject(PlayerAI, GetSpawnPoint(RandomCollider(PlayerSpawnPoints)), Quat::Identity());
    for (int i = 0; i < enemyBots; ++i)
        Network().InstantiateRoomObject(EnemyAI, GetSpawnPoint(RandomCollider(EnemySpawnPoints)), Quat::Identity());
}

void MyGameManager::DisplayTime(float timeToDisplay) {
    auto* label = startTimer.Get();
    if (!label) return;
    // The text changes once a second: it is formatted only then, and written again whenever
    // something else has written the label meanwhile.
    const ClockReading reading = ReadClock(timeToDisplay);
    if (reading == shownReading_ && label->Text() == shownText_) return;
    label->SetText(FormatClock(reading));
    shownReading_ = reading;
    // Read back from the label instead of kept from FormatClock, so the comparison above is
    // against what the label really returns.
    shownText_ = label->Text();
}

// With no volume the character still spawns, at the zero point, and the log tells why. An empty
// list given to RandomCollider ends up here too.
Vec3 MyGameManager::GetSpawnPoint(const Handle<platform::Collider>& volume) {
    auto* shape = volume.Get();
    if (!shape) {
        Log().Error("no spawn volume to draw a point from");
        return Vec3::Zero();
    }
    return RandomPointIn(*shape, Random(), Log());
}

// Removes the place it returns, so the caller's list shrinks; an empty list gives an empty handle.
Handle<SceneObject> MyGameManager::RandomSpawnPoint(std::vector<Handle<SceneObject>>& places) {
    if (places.empty()) return {};
    const int index = Random().Range(0, static_cast<int>(places.size()));
    Handle<SceneObject> drawn = places[index];
    places.erase(places.begin() + index);
    return drawn;
}

// Unlike RandomSpawnPoint this leaves the list alone: a volume may serve several characters, each
// at its own random point.
Handle<platform::Collider> MyGameManager::RandomCollider(const std::vector<Handle<platform::Collider>>& volumes) {
    if (volumes.empty()) return {};
    return volumes[Random().Range(0, static_cast<int>(volumes.size()))];
}

// The alpha falls with the time passed, not per frame: after 0.25 seconds it is 0.75. The last
// frame may overshoot one second, so the value is held at 0.
platform::Routine MyGameManager::ResetImage() {
    constexpr double kFadeSeconds = 1.0;
    double faded = 0;
    while (faded < kFadeSeconds) {
        co_await platform::NextFrame();
        faded += Clock().DeltaTime();
        if (auto* fade = FadeImage.Get()) fade->SetAlpha(static_cast<float>(std::max(0.0, 1.0 - faded / kFadeSeconds)));
    }
}

// Asking for the current phase succeeds and changes nothing. Steps may be skipped going forward,
// as from Waiting to Countdown, but Countdown asked for while Running returns false and leaves the
// flags alone. Over is declared last, so nothing follows it.
bool MyGameManager::SetPhase(Phase next) {
    if (next == phase_) return true;
    // The phases are declared in their order.
    if (next < phase_) {
        Log().Info(std::string("match phase stays ") + PhaseName(phase_) + ", not back to " + PhaseName(next));
        return false;
    }
    Log().Info(std::string("match phase ") + PhaseName(phase_) + " -> " + PhaseName(next));
    phase_ = next;
    if (next != Phase::Over) GameStarted = next != Phase::Waiting;  // the end keeps whether there was a start
    CountdownRunning = next == Phase::Countdown;
    isGameRunning = next == Phase::Running;
    GameOver = next == Phase::Over;
    return true;
}

}  // namespace match
