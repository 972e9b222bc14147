/*
 * Drives the start screen from engine hooks, button clicks and network callbacks. OnStart or a
 * confirmed name leads to Connect; its arrival callback shows the user screen and starts any join
 * that play asked for earlier. After that each room callback checks matchmaking_ before moving on,
 * so answers to joins not started here fall through. Remote settings come in on a path of their
 * own and feed the update notice and the match settings, which are read at the moment a room is
 * created.
 */
#include "start/StartManager.h"

#include <charconv>
#include <system_error>

#include "platform/Engine.h"
#include "start/ForbiddenWords.h"
#include "start/MatchRoom.h"
#include "start/PlayerName.h"

namespace start {

namespace {
// Joins the stored name and the random number into the network nickname: "Ana" with 57 becomes
// "Ana####57".
constexpr const char* kNickNameSeparator = "####";
// The nickname's number: 1 to 9999.
constexpr int kNickNumberEnd = 10000;

// Shortest decimal text that reads back as the same float: 1.3 is "1.3", 6 is "6".
std::string Plain(float value) {
    // The shortest form of a float fits well within 32 characters. to_chars writes no terminator,
    // so the string is built from the end pointer.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

const char* NameOf(StartManager::Matchmaking m) {
    switch (m) {
        case StartManager::Matchmaking::Idle: return "Idle";
        case StartManager::Matchmaking::Joining: return "Joining";
        case StartManager::Matchmaking::Creating: return "Creating";
        case StartManager::Matchmaking::Loading: return "Loading";
    }
    return "?";
}

// Digits, optionally a point and more digits: "1.3", "2". Nothing else reads as a version.
bool IsPlainDecimal(std::string_view text) {
    // "1.3" passes; "1.2.3" fails at its second point and ".5" at a point with no digit before it.
    // "2." gets through the loop and is refused by the last check.
    std::size_t digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && ++points == 1 && digits > 0) continue;
        else return false;
    }
    // The digit count is tested first, so back() is not reached on an empty text.
    return digits > 0 && text.back() != '.';
}
}  // namespace

StartManager::StartManager() : forbiddenWords(ProfanityPattern()) {}

void StartManager::OnCreate() {
    auto& remote = GetEngine().RemoteSettings();
    // Subscribing comes before the fetch, so that even a response arriving at once finds its
    // handler.
    fetchSubscription_ = remote.SubscribeFetchCompleted(
        *this, [this](const platform::ConfigResponse& response) { ApplyRemoteSettings(response); });
    remote.FetchConfigs({}, {});
}

// The handler captured `this`, so the subscription must end with the object.
void StartManager::OnDestroy() { GetEngine().RemoteSettings().UnsubscribeFetchCompleted(fetchSubscription_); }

void StartManager::OnStart() {
    // Without a stored name there is no nickname to connect under; connecting waits for
    // OnEnterName_BtnClick.
    if (!GetEngine().Saves().KeyExists(SettingsFile, UserNameKey)) {
        Login->SetActive(true);
        return;
    }
    if (!Network().IsConnected()) {
        Connect();
        return;
    }
    // Back from a match: the connection, made under the stored name, and its nickname stay as
    // they were.
    ownsConnection_ = true;
    UserName = GetEngine().Saves().LoadText(SettingsFile, UserNameKey);
    ShowUserScreen();
}

// Reads the name from storage on each call, so a name saved a moment ago is the one used. If the
// service refuses to start connecting, connecting_ stays false and the next call asks again.
void StartManager::Connect() {
    Log().Info("Connecting....");
    Loading->SetActive(true);
    UserName = GetEngine().Saves().LoadText(SettingsFile, UserNameKey);
    Network().SetNickName(UserName + kNickNameSeparator + std::to_string(Random().Range(1, kNickNumberEnd)));
    // Set before the connection is asked for, because OnConnectedToMaster ignores an arrival while
    // this is false.
    ownsConnection_ = true;
    if (Network().IsConnected()) {
        // A name entered while the connection was already up: the new nickname goes with the
        // next join.
        ShowUserScreen();
        return;
    }
    // A connection under way is not asked for twice; its arrival brings the screen on.
    if (!connecting_) connecting_ = Network().Connect();
}

void StartManager::ShowUserScreen() {
    Loading->SetActive(false);
    UserScreen->SetActive(true);
    UserNameTxt->SetText(UserName);
}

void StartManager::OnEnterName_BtnClick() {
    // Both refusals return before the save, leaving the panel up and the stored name untouched.
    const NameCheck check = CheckName(DisplayNameTxt->Text(), ProfanityRegex());
    if (check.verdict == NameVerdict::TooShort) {
        NameWarningText->SetText(MinimumWarning);
        return;
    }
    if (check.verdict == NameVerdict::NotAllowed) {
        NameWarningText->SetText(ObscenityWarning);
        return;
    }
    // A name the device would not keep leaves the panel up to try again.
    if (!GetEngine().Saves().SaveText(SettingsFile, UserNameKey, check.stored)) return;
    Login->SetActive(false);
    // The field takes the form that was saved, the same text Connect reads back.
    DisplayNameTxt->SetText(check.stored);
    Connect();
}

void StartManager::JoinRoom() {
    if (matchmaking_ != Matchmaking::Idle) return;
    if (Network().IsConnected()) {
        Loading->SetActive(true);
        JoinRandom();
        return;
    }
    // OnConnectedToMaster picks this up, since a join needs the connection first. While
    // connecting_ is set, another press makes no second connection request.
    join = true;
    Connect();
}

void StartManager::JoinRandom() {
    // A refused request leaves the state at Idle, so play can be pressed again.
    if (Network().JoinRandomRoom()) SetMatchmaking(Matchmaking::Joining);
}

void StartManager::OnConnectedToMaster() {
    if (!ownsConnection_) return;
    connecting_ = false;
    Log().Info("connected to " + Network().Region());
    Log().Info(Network().NickName());
    if (!Network().InLobby()) Network().JoinLobby();
    Network().RefreshServerTime();
    ShowUserScreen();
    // Follows up a play press made while offline; the state check keeps a second join from
    // starting beside one under way.
    if (join && matchmaking_ == Matchmaking::Idle) {
        // ShowUserScreen has just hidden the overlay, so it is turned on again for the join.
        Loading->SetActive(true);
        JoinRandom();
    }
}

// Clears the connection flags and the state together: Connect may then ask anew, and JoinRoom is
// no longer blocked by a join that died with the connection.
void StartManager::OnDisconnected(platform::DisconnectCause) {
    connecting_ = false;
    ownsConnection_ = false;
    SetMatchmaking(Matchmaking::Idle);
}

void StartManager::OnJoinRandomFailed(int, const std::string&) {
    // Also drops an answer that comes in after a disconnect has put the state back to Idle.
    if (matchmaking_ != Matchmaking::Joining) return;
    Log().Error("No room to join randomly. Creating");
    // A creation refused on the spot goes straight to Idle instead of waiting for a failure
    // callback.
    SetMatchmaking(Network().CreateRoom(MatchRoomOptions()) ? Matchmaking::Creating : Matchmaking::Idle);
}

void StartManager::OnCreateRoomFailed(int, const std::string& message) {
    if (matchmaking_ != Matchmaking::Creating) return;
    Log().Error("could not create a room: " + message);
    SetMatchmaking(Matchmaking::Idle);
}

void StartManager::OnJoinedRoom() {
    // Creating a room also ends in this callback, as its creator enters it, hence two accepted
    // states. Once the state is Loading, a repeated call returns here and the scene is not asked
    // for again.
    if (matchmaking_ != Matchmaking::Joining && matchmaking_ != Matchmaking::Creating) return;
    Log().Error(Network().Room().Name());
    SetMatchmaking(Matchmaking::Loading);
    Network().LoadScene(MatchSceneIndex);
}

void StartManager::SetMatchmaking(Matchmaking next) {
    if (next == matchmaking_) return;
    Log().Info(std::string("matchmaking: ") + NameOf(matchmaking_) + " -> " + NameOf(next));
    matchmaking_ = next;
}

platform::RoomOptions StartManager::MatchRoomOptions() const {
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function.
    return start::MatchRoomOptions({enemySpeed, enemyAiSpeed, playerSpeed, playerAiSpeed, TimeToStart});
}

// Overwrites all five together, with 0 as each fallback, so the callers first test one value for
// being above zero: EnemySpeed for cached settings, AppVersion for fresh ones.
void StartManager::TakeRemoteMatchSettings() {
    const auto& remote = GetEngine().RemoteSettings();
    enemySpeed = remote.GetFloat("EnemySpeed", 0);
    enemyAiSpeed = remote.GetFloat("EnemyAiSpeed", 0);
    playerSpeed = remote.GetFloat("PlayerSpeed", 0);
    playerAiSpeed = remote.GetFloat("PlayerAiSpeed", 0);
    TimeToStart = remote.GetFloat("TimeToStart", 0);
}

float StartManager::AppVersionNumber() {
    const std::string& text = App().Version();
    float value = 0;
    if (IsPlainDecimal(text)) {
        // from_chars ignores the locale, so the point is the decimal sign on every device. A
        // number too large for a float sets ec and ends at the log line below.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size()) return value;
    }
    Log().Info("app version \"" + text + "\" is not a plain decimal number; no update check");
    return 0;
}

void StartManager::ApplyRemoteSettings(const platform::ConfigResponse& response) {
    const auto& remote = GetEngine().RemoteSettings();
    const auto versionLogs = [&] {
        Log().Info("Settings version " + std::to_string(remote.GetInt("SettingVersion", 0)));
        Log().Info("AppVersion " + Plain(remote.GetFloat("AppVersion", 0)));
    };
    switch (response.requestOrigin) {
        case platform::ConfigOrigin::Default:
            Log().Info("No settings loaded this session; using default values.");
            Log().Info("Default" + std::to_string(remote.GetInt("SettingVersion", 0)));
            // Nothing was loaded, so the match settings keep their present values and no update
            // check is made.
            app_version = AppVersionNumber();
            return;
        case platform::ConfigOrigin::Cached:
            Log().Info("No settings loaded this session; using cached values from a previous session.");
            versionLogs();
            remoteAppversion = remote.GetFloat("AppVersion", 0);
            // Written as a negation so that NaN is refused along with zero and negative values.
            if (!(remote.GetFloat("EnemySpeed", 0) > 0)) return;
            TakeRemoteMatchSettings();
            app_version = AppVersionNumber();
            // 0 stands for an unreadable version. Without this return it would rank below any
            // positive remote version and bring up the notice.
            if (app_version == 0) return;
            if (app_version < remoteAppversion) {
                Log().Info("needs update" + Plain(remoteAppversion));
                updateUi->SetActive(true);
            } else {
                Log().Info("no need update" + Plain(remoteAppversion));
            }
            return;
        case platform::ConfigOrigin::Remote: {
            Log().Info("New settings loaded this session; update values accordingly.");
            Log().Info(Plain(remote.GetFloat("TimeToStart", 0)));
            versionLogs();
            const float appVersion = remote.GetFloat("AppVersion", 0);
            remoteAppversion = appVersion;
            if (!(appVersion > 0)) return;
            TakeRemoteMatchSettings();
            app_version = AppVersionNumber();
            if (app_version == 0) return;
            // App 1.2 against remote 1.3 shows the notice; app 1.3 or 1.4 only logs.
            if (app_version < remoteAppversion) {
                Log().Info("needs update" + Plain(appVersion) + std::to_string(remote.GetInt("App", 0)));
                updateUi->SetActive(true);
            } else {
                Log().Info("no need update" + Plain(appVersion));
            }
            return;
        }
    }
}

}  // namespace start
