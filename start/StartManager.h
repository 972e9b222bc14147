#pragma once
// The start screen (scene 0): asks for the player's name once and keeps it on the device,
// connects under a nickname with a fresh number, and on "play" puts the player into a match: any
// open room, or else a new one carrying the match settings; then the match scene. It also takes
// tuning values from the remote settings and shows the update notice when they name a newer app.
//
// Where it runs: every peer runs its own, for its own player.
//
// Screens: name entry (Login) → connecting (Loading) → UserScreen → joining (Loading) → the match
// scene. A player with a stored name starts at connecting; one back from a match, still
// connected, at UserScreen.
//
// Matchmaking (one place changes it, SetMatchmaking, and logs the change):
//   Idle     → Joining   play while connected, or the connection made after play
//   Joining  → Creating  no room to join: a new room is asked for
//   Joining, Creating → Loading   the room is joined: the match scene is asked for, once
//   Creating → Idle      the room could not be made (the loading overlay stays, play may retry)
//   any      → Idle      the connection is lost
// It answers only for what it started: the connection it made (or found made under the stored
// name, back from a match) and the joins it asked for. A connection or a room that a tool or a
// test makes by driving the service itself is left to whoever made it.

#include <string>

#include "platform/NetworkRoom.h"
#include "platform/NetworkedComponent.h"
#include "platform/RemoteConfig.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"

namespace start {

class StartManager : public platform::NetworkedComponent {
public:
    enum class Matchmaking { Idle, Joining, Creating, Loading };

    static constexpr const char* SettingsFile = "Settings";
    static constexpr const char* UserNameKey = "UserName";
    static constexpr int MatchSceneIndex = 1;
    static constexpr const char* MinimumWarning = "*Minimum 3 Character.";
    static constexpr const char* ObscenityWarning = "*Obsenity Not Allowed.";

    // Scene references.
    platform::Handle<platform::SceneObject> Login;       ///< name entry, shown when no name is stored
    platform::Handle<platform::SceneObject> UserScreen;  ///< after connecting: the name and "play"
    platform::Handle<platform::SceneObject> Loading;     ///< the loading overlay
    platform::Handle<platform::SceneObject> updateUi;    ///< the update notice
    platform::Handle<platform::TextLabel> DisplayNameTxt;  ///< the name being typed
    platform::Handle<platform::TextLabel> UserNameTxt;     ///< the player's name on UserScreen
    platform::Handle<platform::TextLabel> NameWarningText;

    // Match settings, written into the room it creates for the match manager to read. The remote
    // settings may replace them.
    float enemySpeed = 6;     ///< a human enemy's walk and run speed (units per second)
    float enemyAiSpeed = 2;   ///< the enemy bot's speed (units per second)
    float playerSpeed = 4;    ///< a human survivor's walk and run speed (units per second)
    float playerAiSpeed = 4;  ///< a survivor bot's speed (units per second)
    float TimeToStart = 30;   ///< seconds

    std::string UserName;  ///< the stored name as last read
    bool join = false;     ///< play was pressed while not connected; the join follows the connection
    float remoteAppversion = 0;  ///< the newest app version the remote settings name
    float app_version = 0;       ///< this app's version text as a number; 0 when it is not one
    /// The profanity pattern (see ForbiddenWords.h).
    const std::string forbiddenWords;

    StartManager();

    /// The name entry's confirm control: checks, stores and connects.
    void OnEnterName_BtnClick();
    /// UserScreen's play control. A press while a join is under way does nothing.
    void JoinRoom();
    /// The remote settings' fetch-completed notification.
    void ApplyRemoteSettings(const platform::ConfigResponse& response);

    /// The room quick play creates: unnamed, visible, open, 8 players, the five match settings as
    /// 32-bit floats in the order enemySpeed, enemyAiSpeed, playerSpeed, playerAiSpeed,
    /// TimeToStart, in the default lobby.
    platform::RoomOptions MatchRoomOptions() const;
    Matchmaking CurrentMatchmaking() const { return matchmaking_; }

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnStart() override;
    void OnConnectedToMaster() override;
    void OnDisconnected(platform::DisconnectCause cause) override;
    void OnJoinRandomFailed(int code, const std::string& message) override;
    void OnCreateRoomFailed(int code, const std::string& message) override;
    void OnJoinedRoom() override;

private:
    void Connect();
    void JoinRandom();
    void ShowUserScreen();
    void SetMatchmaking(Matchmaking next);
    /// Copies the five tuning values from the remote settings into the match settings.
    void TakeRemoteMatchSettings();
    /// The app's version text as a number; 0 (with a line saying so) when it is not a plain
    /// decimal number.
    float AppVersionNumber();

    Matchmaking matchmaking_ = Matchmaking::Idle;
    bool connecting_ = false;
    /// The connection is the start screen's: it made it, or found it made under the stored name.
    bool ownsConnection_ = false;
    platform::ConfigSubscription fetchSubscription_;
};

}  // namespace start
