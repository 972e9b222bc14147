#pragma once
// The match manager: runs one match from the match scene's load to the game-over screen.
//
// Where it runs: every peer runs its own. The master client alone places the keys and items,
// fixes the start time, decides the start, draws the enemy side and creates the bots; every peer
// counts down, runs the clock, swaps its own lobby character for its side's character, handles
// the five raised events (the feed, the key and item record, prisoners, the end) and applies the
// departure rule when a player leaves.
//
// Phases (one place changes them, SetPhase, which logs the change and sets the flags derived
// from the phase: GameStarted, CountdownRunning, isGameRunning, GameOver). A phase never goes
// back, so an event that comes late cannot restart what has begun.
//   Waiting   → Starting    the master client decides to start (GameStarted)
//   Waiting / Starting
//             → Countdown   the StartGame event arrives, or a lone player draws its side
//                           (GameStarted, CountdownRunning)
//   Countdown → Running     the countdown reaches 0 (GameStarted, isGameRunning)
//   Running   → TimeUp      the clock reaches 0 and this peer raises the end (GameStarted)
//   any       → Over        a GameOver event arrives (GameOver; GameStarted stays as it was)

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "match/EndReason.h"
#include "match/MatchClock.h"
#include "match/MatchEvents.h"
#include "match/Message.h"
#include "match/Notification.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Image.h"
#include "platform/NetworkService.h"
#include "platform/Routine.h"
#include "platform/TextLabel.h"
#include "start/SingletonMP.h"

namespace match {

class MyGameManager : public start::SingletonMP<MyGameManager> {
public:
    enum class Phase { Waiting, Starting, Countdown, Running, TimeUp, Over };

    // The four match notifications, one set per peer.
    static Notification& ReleasePrisoners();  ///< the Release event arrived
    static Notification& Trapped();           ///< a BottomMessage event arrived (a capture)
    static Notification& CanEscape();         ///< a TopMessage arrived while all items are held
    static Notification& OnGameOver();        ///< the GameOver event arrived

    // Scene values: set with the scene.
    platform::Handle<platform::AudioSource> _AudioSource;  ///< started once when the countdown ends
    std::string PlayerTemplate;  ///< human survivor; also the lobby character
    std::string EnemyTemplate;   ///< human enemy
    std::string EnemyAI;         ///< enemy bot
    std::string PlayerAI;        ///< survivor bot
    std::string BlueKey, RedKey, GreenKey;
    std::string BlueItem, RedItem, GreenItem;

    /// The local player's current character: the lobby character, then the side's.
    platform::Handle<platform::SceneObject> CurPlayer;
    /// Prisoners taken since the last release.
    std::int32_t prisonerNo = 0;
    /// The message feed, oldest first; never more than three lines.
    std::vector<Message> messageList;
    platform::Handle<platform::TextLabel> noOfPrisonersText, Keytext, ItemText;
    platform::Handle<platform::SceneObject> msgPanel;  ///< parent of the feed's labels
    platform::Handle<platform::SceneObject> textobj;   ///< template of one feed label
    platform::Handle<platform::TextLabel> topText;
    platform::Handle<platform::TextLabel> startTimer;  ///< the countdown, then the match clock
    bool hasBlueKey = false, hasRedKey = false, hasGreenKey = false;
    bool hasBlueitem = false, hasReditem = false, hasGreenitem = false;
    platform::RoutineHandle _textresetRoutine;
    /// Candidates of the enemy draw, taken at the start; none before.
    std::optional<std::vector<platform::NetworkPlayer>> roomPlayers;
    /// The local side: -1 until the countdown ends, 0 survivor, 1 enemy.
    std::int32_t currentTeam = kNoSide;
    std::int32_t maxPlayers = 8;
    std::int32_t EnemymaxPlayers = 2;
    std::int32_t SurvivormaxPlayers = 6;
    /// Actor numbers of the human enemy players.
    std::vector<std::int32_t> _enemyList;
    static constexpr std::uint8_t StartGameEventCode = CodeOf(MatchEvent::StartGame);
    static constexpr std::uint8_t TopMessageEventCode = CodeOf(MatchEvent::TopMessage);
    static constexpr std::uint8_t BottomMessageEventCode = CodeOf(MatchEvent::BottomMessage);
    static constexpr std::uint8_t ReleaseMessageEventCode = CodeOf(MatchEvent::Release);
    static constexpr std::uint8_t GameOverMessageEventCode = CodeOf(MatchEvent::GameOver);
    /// Server time in whole seconds when the master client's match scene started ("StartTime").
    std::int32_t startTime = 0;
    /// The room setting "TimeToStart".
    float TimeToStart = 30;
    // Set by the phase change alone (see Phases above); read them, never write them.
    bool GameStarted = false;
    bool isGameRunning = false;
    bool CountdownRunning = false;
    float CountDownTime = 3;  ///< seconds left in the countdown
    float GameTime = 500;     ///< seconds left on the match clock
    bool GameOver = false;  ///< set by the phase change alone
    std::int32_t _itemsCollected = 0;
    /// The local player's display name.
    std::string PlayerName;
    platform::Handle<platform::Image> FadeImage;
    /// The local side won (set by the GameOver event).
    bool Victory = false;
    platform::Handle<platform::SceneObject> GOCanvas;  ///< the game-over screen, inactive
    std::vector<platform::Handle<platform::SceneObject>> KeySpawnPoints;
    std::vector<platform::Handle<platform::SceneObject>> RedItemSpawnPoints, BlueItemSpawnPoints, GreenItemSpawnPoints;
    std::vector<platform::Handle<platform::Collider>> PlayerSpawnPoints;
    platform::Handle<platform::Collider> LobbySpawnPoint;
    std::vector<platform::Handle<platform::Collider>> EnemySpawnPoints;
    /// The map's way points: key places and the bots' patrol points (shared, bots reorder it).
    std::vector<platform::Handle<platform::SceneObject>> WayPoints;
    bool usingAI = false;
    float enemySpeed = 6, enemyAiSpeed = 3, playerSpeed = 4, playerAiSpeed = 0.3f;
    bool canEscape = false;
    bool LeavingRoom = false;
    static constexpr const char* TimeToStartProp = "st";
    /// Start time in server seconds; 0.001 or less means not known.
    double timeToStart = 0;
    double SecondsBeforeStart = 20;

    // Read-only properties.
    std::int32_t CurrentTeam() const { return currentTeam; }
    float EnemySpeed() const { return enemySpeed; }
    float EnemyAiSpeed() const { return enemyAiSpeed; }
    float PlayerSpeed() const { return playerSpeed; }
    float PlayerAiSpeed() const { return playerAiSpeed; }
    std::int32_t PrisonerNo() const { return prisonerNo; }
    bool IsTimeToStartKnown() const { return timeToStart > 0.001; }
    /// The start time is known and the server time is past it.
    bool IsItTimeYet() const;
    /// 0 while the start time is not fixed, else the seconds left until it (never negative).
    double SecondsUntilItsTime() const;
    Phase CurrentPhase() const { return phase_; }
    /// The winning side as the first game-over to arrive named it; none before one arrived.
    std::optional<int> Winner() const { return winner_; }
    /// Why the match ended, when the game-over that decided it was raised by this peer; none
    /// before, or when another peer's came first.
    std::optional<EndReason> EndedBy() const { return endedBy_; }

    /// Raises GameOver with the winning side (1 enemy side, 0 survivors). Outside the manager
    /// only the survivors' escape ends the match, so this call records EndReason::Escape.
    void EndGame(int WhoWon);
    /// TopMessage with [text] for priority 1, BottomMessage otherwise.
    void SendMsg(const std::string& text, int priority);
    /// The capture line for `msg` (a display name), as a BottomMessage.
    void AddPrisoner(const std::string& msg);
    /// Raises Release.
    void Release();
    /// Whether the survivor side holds key `i` (1 Blue, 2 Red, 3 Green); when not and `ai` is
    /// false, first shows the local notice naming the key needed.
    bool IsKeyAvailable(int i, bool ai);
    /// Whether all items are held; when not, first shows "You need All Items to escape".
    bool CanEscapeNow();
    /// The quit button: leaves the room, keeping the player inactive in it.
    void Quit();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnFrame() override;
    void OnRoomPropertiesUpdate(const platform::NetworkTable& changed) override;
    void OnPlayerLeftRoom(const platform::NetworkPlayer& player) override;
    void OnLeftRoom() override;

private:
    // Setup and clock.
    void ReadRoomSettings();
    void PlaceTheMasterClientsPickUps();
    /// `timeToStart` from the "st" entry of these properties, when they hold one.
    void TakeStartTime(const platform::NetworkTable& properties);
    void GuardAgainstStaleRoom();
    void DecideTheStart();
    void RunCountdown();
    void RunClock();
    void BeginPlay();
    void ReadyUpGame(int noOfPlayersToSwitch);
    void StartSinglePlayer(int team);
    std::optional<platform::NetworkPlayer> RandomPlayer();
    void FillAi();
    /// Shows the clock on startTimer; the text is made again only when the reading changes or
    /// the label no longer shows it.
    void DisplayTime(float timeToDisplay);
    platform::Vec3 GetSpawnPoint(const platform::Handle<platform::Collider>& volume);
    platform::Handle<platform::SceneObject> RandomSpawnPoint(std::vector<platform::Handle<platform::SceneObject>>& places);
    platform::Handle<platform::Collider> RandomCollider(const std::vector<platform::Handle<platform::Collider>>& volumes);
    platform::Routine ResetImage();
    /// Moves to `next` when that is forward (see Phases) and sets the derived flags; false,
    /// with a log line, when it would go back.
    bool SetPhase(Phase next);
    /// Raises GameOver with the winning side and remembers why, to tell when it comes back.
    void EndMatch(int WhoWon, EndReason why);

    // Events and feed.
    void OnMatchEvent(const platform::NetworkEvent& event);
    void HandleStartGame(const std::vector<platform::NetworkValue>& payload);
    void HandleGameOver(const platform::NetworkEvent& event);
    void HandleRelease();
    void HandleBottomMessage(const std::vector<platform::NetworkValue>& payload);
    void HandleTopMessage(const std::vector<platform::NetworkValue>& payload);
    /// Shows a notice in the top text and restarts its clear routine.
    void ShowTopText(const std::string& text);
    void ShowPrisonerCount();
    bool RaiseMatchEvent(MatchEvent code, std::vector<platform::NetworkValue> payload);
    platform::Routine DeleteTopText();
    platform::Routine DeleteMsg(platform::Handle<platform::TextLabel> label);
    void RemoveFeedLine(std::size_t index);
    bool InRoom() const;

    Phase phase_ = Phase::Waiting;
    std::optional<int> winner_;
    std::optional<EndReason> endedBy_;
    /// Why this peer raised each of its game-overs still on the way back, oldest first: a
    /// sender's events come back in the order sent.
    std::deque<EndReason> endsOnTheWay_;
    platform::EventSubscription eventSubscription_;
    /// The reading DisplayTime last showed, and its text.
    ClockReading shownReading_{-1, -1};
    std::string shownText_;
};

}  // namespace match
