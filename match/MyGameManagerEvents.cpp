// The five raised events and their handling: the start, notices, the feed, releases and the end;
// the key and item record; local notices.

#include <algorithm>

#include "match/MyGameManager.h"
#include "match/PickUpNotice.h"
#include "platform/Logger.h"
#include "platform/SceneDirectory.h"

namespace match {

using platform::Handle;
using platform::NetworkValue;

namespace {
// How long a top text stands before DeleteTopText blanks it; each new text restarts the wait.
constexpr double kTopTextSeconds = 2;
constexpr double kFeedLineSeconds = 3;
constexpr std::size_t kFeedLines = 3;

// A handle whose Get gives null is passed over silently, so callers need not test their labels
// first.
void SetText(const Handle<platform::TextLabel>& label, std::string text) {
    if (auto* l = label.Get()) l->SetText(std::move(text));
}
}  // namespace

// Changes no match state itself: that happens when an event comes in through OnMatchEvent. False
// means not in a room or refused by the network call, and EndMatch depends on that answer.
bool MyGameManager::RaiseMatchEvent(MatchEvent code, std::vector<NetworkValue> values) {
    if (!InRoom()) {
        Log().Error(std::string("match event ") + EventName(code) + " not sent: not in a room");
        return false;
    }
    return Network().RaiseEvent(CodeOf(code), std::move(values));
}

void MyGameManager::EndGame(int WhoWon) { EndMatch(WhoWon, EndReason::Escape); }

// The event carries the winner but no reason, so the reason waits in endsOnTheWay_, oldest first,
// until HandleGameOver meets this peer's own event. Queued only after a successful send: a reason
// without an event would be matched to a later one.
void MyGameManager::EndMatch(int WhoWon, EndReason why) {
    if (RaiseMatchEvent(MatchEvent::GameOver, payload::GameOver(WhoWon))) endsOnTheWay_.push_back(why);
}

// Priority 1 goes to the top notice; any other number goes to the feed, where HandleBottomMessage
// counts it as a capture.
void MyGameManager::SendMsg(const std::string& text, int priority) {
    RaiseMatchEvent(priority == 1 ? MatchEvent::TopMessage : MatchEvent::BottomMessage, payload::Text(text));
}

void MyGameManager::AddPrisoner(const std::string& msg) { SendMsg(texts::Captured(msg), 0); }

void MyGameManager::Release() { RaiseMatchEvent(MatchEvent::Release, payload::Release()); }

// Doors number the keys 1 blue, 2 red, 3 green; any other number gives false without a notice.
// With `ai` set the answer is the same, but a missing key is not announced on screen.
bool MyGameManager::IsKeyAvailable(int i, bool ai) {
    bool held;
    switch (i) {
        case 1: held = hasBlueKey; break;
        case 2: held = hasRedKey; break;
        case 3: held = hasGreenKey; break;
        default: return false;
    }
    if (!held && !ai) ShowTopText("You need " + std::string(ColourWord(i)) + " Key to open this door");
    return held;
}

bool MyGameManager::CanEscapeNow() {
    if (!canEscape) ShowTopText("You need All Items to escape");
    return canEscape;
}

void MyGameManager::OnMatchEvent(const platform::NetworkEvent& event) {
    const auto& values = event.payload;
    switch (static_cast<MatchEvent>(event.code)) {
        case MatchEvent::StartGame: HandleStartGame(values); break;
        case MatchEvent::GameOver: HandleGameOver(event); break;
        case MatchEvent::Release: HandleRelease(); break;
        case MatchEvent::BottomMessage: HandleBottomMessage(values); break;
        case MatchEvent::TopMessage: HandleTopMessage(values); break;
        default:
            Log().Error("raised event with code " + std::to_string(event.code) + " from actor " +
                        std::to_string(event.senderActor) + " is not one of the match's; dropped");
    }
}

void MyGameManager::HandleStartGame(const std::vector<NetworkValue>& values) {
    const auto first = payload::Int32At(values, 0);
    const auto second = payload::Int32At(values, 1);
    // Both numbers are checked before anything changes, so a malformed event leaves the phase, the
    // enemies and usingAI as they were.
    if (!first || !second) {
        Log().Error("StartGame event without its two actor numbers");
        return;
    }
    // Only switched on here, not off again for a larger room. Once set, OnPlayerLeftRoom no longer
    // ends the match over departures.
    if (InRoom() && Network().Room().PlayerCount() <= 3) usingAI = true;
    // A StartGame that comes once the countdown has begun (a master client that never saw the
    // first) names enemies but does not count down and swap the characters again.
    SetPhase(Phase::Countdown);
    // Numbers already listed are skipped, because OnPlayerLeftRoom compares the list's size with
    // the player count. With 4 listed, an event naming 4 and 5 adds just 5.
    for (std::int32_t actor : {*first, *second})
        if (actor != kNoEnemy && std::find(_enemyList.begin(), _enemyList.end(), actor) == _enemyList.end())
            _enemyList.push_back(actor);
}

void MyGameManager::HandleGameOver(const platform::NetworkEvent& event) {
    const auto winner = payload::Int32At(event.payload, 0);
    if (!winner) {
        Log().Error("GameOver event without the winning side");
        return;
    }
    std::optional<EndReason> raisedHere;
    // Taken off the queue even when the match is already decided, which keeps the remaining
    // reasons in step with their events.
    if (event.senderActor == Network().LocalActorNumber() && !endsOnTheWay_.empty()) {
        raisedHere = endsOnTheWay_.front();
        endsOnTheWay_.pop_front();
    }
    SetPhase(Phase::Over);
    // Every peer may raise the end, so a contrary one can follow; the first decides the match.
    if (!winner_) {
        winner_ = *winner;
        // Empty when another peer's event decided the match.
        endedBy_ = raisedHere;
    }
    if (auto* screen = GOCanvas.Get()) screen->SetActive(true);
    // Judged by winner_, not by this event's value, so a contrary later event cannot flip it; set
    // before the handlers of OnGameOver run.
    Victory = *winner_ == currentTeam;
    OnGameOver().Fire();
}

void MyGameManager::HandleRelease() {
    // The handlers run before the reset and still find the old count in prisonerNo.
    ReleasePrisoners().Fire();
    prisonerNo = 0;
    ShowPrisonerCount();
}

void MyGameManager::ShowPrisonerCount() { SetText(noOfPrisonersText, "No Of Prisoners : " + std::to_string(prisonerNo)); }

void MyGameManager::HandleBottomMessage(const std::vector<NetworkValue>& values) {
    const auto text = payload::StringAt(values, 0);
    if (!text) {
        Log().Error("BottomMessage event without its text");
        return;
    }
    // Counted on receipt whatever the text says, so every bottom message adds one capture.
    ++prisonerNo;
    ShowPrisonerCount();
    // Room is made first: with three lines in the feed, the oldest, at index 0, goes before the
    // fourth is added.
    if (messageList.size() >= kFeedLines) RemoveFeedLine(0);
    Trapped().Fire();

    Message line;
    line.text = *text;
    if (auto* model = textobj.Get()) {
        if (auto copy = Scenes().Clone(*model, msgPanel)) line.content = copy->GetComponentInChildren<platform::TextLabel>(true);
    }
    SetText(line.content, line.text);
    messageList.push_back(line);
    StartRoutine(DeleteMsg(line.content));
    // Five captures leave the match running; the sixth since the last release raises the end.
    if (prisonerNo > 5) EndMatch(kEnemySide, EndReason::Captures);
}

void MyGameManager::HandleTopMessage(const std::vector<NetworkValue>& values) {
    const auto received = payload::StringAt(values, 0);
    if (!received) {
        Log().Error("TopMessage event without its text");
        return;
    }
    std::string text = *received;
    const auto pickUp = ReadPickUp(text);
    if (pickUp && pickUp->kind == PickUpKind::Key) {
        // Colours count from 1, so slot 0 is a filler that lets the colour number serve as the
        // index.
        bool* flags[] = {nullptr, &hasBlueKey, &hasRedKey, &hasGreenKey};
        *flags[pickUp->colour] = true;
        if (auto* keys = Keytext.Get()) {
            std::string list = keys->Text() + std::string(ColourMarkup(pickUp->colour)) + ", ";
            // Each name is appended with a trailing comma and space; the last pair is cut once all
            // three keys are held.
            if (hasBlueKey && hasRedKey && hasGreenKey && list.size() >= 2) list.resize(list.size() - 2);
            keys->SetText(list);
        }
    } else if (pickUp) {
        bool* flags[] = {nullptr, &hasBlueitem, &hasReditem, &hasGreenitem};
        if (*flags[pickUp->colour]) return;  // already held: nothing shown, nothing counted
        *flags[pickUp->colour] = true;
        ++_itemsCollected;
        text = RemoveEvery(text, ColourWord(pickUp->colour));
        SetText(ItemText, "Items : " + std::to_string(_itemsCollected) + "/3");
    }
    ShowTopText(text);
    if (hasBlueitem && hasReditem && hasGreenitem) {
        if (currentTeam == kSurvivorSide) {
            // Replaces the notice ShowTopText has just put up; stopping the routine it started
            // keeps this text from being blanked.
            SetText(topText, "All items collected. You can now escape");
            StopRoutine(_textresetRoutine);
        }
        canEscape = true;
        CanEscape().Fire();
    }
}

void MyGameManager::ShowTopText(const std::string& text) {
    SetText(topText, text);
    // The previous timer has to stop, or it would blank the new text early: a notice shown 1.5
    // seconds after another would last half a second.
    StopRoutine(_textresetRoutine);
    _textresetRoutine = StartRoutine(DeleteTopText());
}

platform::Routine MyGameManager::DeleteTopText() {
    co_await platform::Wait(kTopTextSeconds);
    SetText(topText, "");
}

platform::Routine MyGameManager::DeleteMsg(Handle<platform::TextLabel> label) {
    co_await platform::Wait(kFeedLineSeconds);
    // Searched by label because indexes shift as older lines go. If the feed limit has already
    // pushed this line out, nothing matches and nothing is removed.
    for (std::size_t i = 0; i < messageList.size(); ++i) {
        if (messageList[i].content == label) {
            RemoveFeedLine(i);
            break;
        }
    }
}

void MyGameManager::RemoveFeedLine(std::size_t index) {
    // The label's object is destroyed first, while the entry still holds the handle to it. `index`
    // must be below messageList.size().
    if (auto* label = messageList[index].content.Get()) Scenes().Destroy(label->Object());
    messageList.erase(messageList.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace match
