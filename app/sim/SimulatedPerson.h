#pragma once
// One simulated player at its device: it does what a person does with the screens, and only
// that. On the start screen it accepts the terms of service when asked, types its name into the name entry (a first run of the device
// profile) and confirms, then presses play once the simulation lets it; in the match scene it
// presses the quit button when its leave time comes, or once the match is over and the
// simulation sends everyone home. A crash is no input at all: the simulation stops the peer.
//
// Where it runs: on its own peer, one per peer; it lives across scene loads.

#include <functional>
#include <optional>
#include <string>

#include "platform/Component.h"

namespace app {

class SimulatedPerson : public platform::Component {
public:
    /// What it types on the name entry.
    std::string name;
    /// Play may be pressed: the simulation lets the room's creator go first.
    bool mayPlay = false;
    /// Quit the match this many seconds after its clock started (match time), if it still runs.
    std::optional<double> leaveAfterSeconds;
    /// Stop answering this many seconds of match time in (the simulation does the stopping).
    std::optional<double> crashAfterSeconds;
    /// Quit the match scene once its match is over, back to the start screen.
    bool goHome = false;
    /// Called in the first frame of each match scene this peer loads.
    std::function<void()> onMatchScene;

    /// The crash time has come; the simulation stops the peer before its next frame.
    bool CrashDue() const { return crashDue_; }
    /// It pressed quit while its match was still on.
    bool LeftMidMatch() const { return leftMidMatch_; }
    /// Back on the start screen, showing its name, after a match.
    bool Home() const { return home_; }
    /// It could not get past the name entry (the warning it was shown).
    const std::string& Refused() const { return refused_; }

protected:
    void OnFrame() override;

private:
    void OnStartScreen();
    void OnMatchScreen();
    bool Press(const char* buttonName);

    int scene_ = -1;
    bool typedName_ = false;
    bool pressedPlay_ = false;
    bool beenInMatch_ = false;
    bool quit_ = false;
    bool leftMidMatch_ = false;
    bool crashDue_ = false;
    bool home_ = false;
    std::optional<double> runningSince_;
    std::string refused_;
};

}  // namespace app
