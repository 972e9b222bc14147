/*
 * Acts for one player by reading the peer's active scene each frame and pressing the buttons found
 * there by name. OnFrame notices scene changes and hands the frame to the start or match screen
 * step. Each step does at most one stage per frame and records it in a flag, so progress carries
 * over between frames and scene loads.
 */
#include "app/sim/SimulatedPerson.h"

#include "content/MatchScene.h"
#include "engine/HeadlessConsentDialog.h"
#include "match/MyGameManager.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameClock.h"
#include "platform/SceneDirectory.h"
#include "platform/TextLabel.h"

namespace app {

void SimulatedPerson::OnFrame() {
    const int scene = GetEngine().Scenes().ActiveSceneIndex();
    // quit_ and the match clock belong to one scene visit and start afresh; beenInMatch_ survives,
    // which is how the start screen later recognises a return home.
    if (scene != scene_) {
        scene_ = scene;
        quit_ = false;
        runningSince_.reset();
        if (scene == content::kMatchScene) {
            beenInMatch_ = true;
            if (onMatchScene) onMatchScene();
        }
    }
    if (scene == content::kStartScene) OnStartScreen();
    else if (scene == content::kMatchScene) OnMatchScreen();
}

// Only what is on screen can be pressed: a hidden panel's button finds nothing.
bool SimulatedPerson::Press(const char* buttonName) {
    auto object = GetEngine().Scenes().FindByName(buttonName);
    if (!object) return false;
    auto button = object->GetComponent<platform::Button>();
    return button && button->Click();
}

void SimulatedPerson::OnStartScreen() {
    auto& scenes = GetEngine().Scenes();
    // The terms of service come first on a new device; a person reads on and accepts.
    if (auto* consent = dynamic_cast<engine::HeadlessConsentDialog*>(&GetEngine().Consent()); consent && consent->Showing()) {
        consent->Close(true);
        return;
    }
    if (scenes.FindByName("Login")) {
        // The name is typed and confirmed only once; while the entry stays up, later frames just
        // copy the warning into refused_.
        if (typedName_) {
            // Still on the name entry after confirming: the warning says why.
            if (auto warning = scenes.FindByName("NameWarning"))
                if (auto label = warning->GetComponent<platform::TextLabel>()) refused_ = label->Text();
            return;
        }
        auto field = scenes.FindByName("DisplayName");
        if (!field) return;
        field->GetComponent<platform::TextLabel>()->SetText(name);
        typedName_ = true;
        Press("EnterName");
        return;
    }
    if (!scenes.FindByName("UserScreen")) return;
    if (beenInMatch_) {
        home_ = true;
        return;
    }
    // A press that finds no button leaves the flag false, so the next frame tries again.
    if (mayPlay && !pressedPlay_) pressedPlay_ = Press("Play");
}

void SimulatedPerson::OnMatchScreen() {
    const auto* manager = match::MyGameManager::Existing();
    if (!manager || quit_) return;
    const double now = Clock().Time();
    if (!runningSince_ && manager->isGameRunning) runningSince_ = now;
    const bool over = manager->GameOver;
    // With the match first seen running at 12 s and a leave time of 30, quit is pressed in the
    // first frame at 42 s or later.
    const double matchTime = runningSince_ ? now - *runningSince_ : -1;
    // Tested before leaving, so a crash wins when both are due in one frame.
    if (!over && runningSince_ && crashAfterSeconds && matchTime >= *crashAfterSeconds) {
        crashDue_ = true;
        return;
    }
    if (!over && runningSince_ && leaveAfterSeconds && matchTime >= *leaveAfterSeconds) {
        quit_ = Press("Quit");
        leftMidMatch_ = quit_;
        return;
    }
    if (over && goHome) quit_ = Press("Quit");
}

}  // namespace app
