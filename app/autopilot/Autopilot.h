#pragma once
// The autopilot of a human player's device: plays the peer's own character through the input a
// person gives (the move axes, P, E and B, or on a touch screen the throw and attack buttons)
// and nothing else. It reads what the player sees (its
// character, the characters and objects in sight, the screen's labels, the map it knows) and
// never calls a gameplay component. Every draw comes from the peer's seeded generator.
//
// Which copies act: only the peer it is attached to; it plays whichever side that peer's
// character is on (a "Player" survivor or an "Enemy" hunter), from the end of the countdown to
// the game-over screen, and stands meanwhile.
//
// Attach it once the peer's match scene has started: AttachAutopilot(engine). It lives on an
// object of that scene, so it goes with the scene.

#include <memory>
#include <optional>

#include "app/autopilot/HunterPilot.h"
#include "app/autopilot/PilotSenses.h"
#include "app/autopilot/SurvivorPilot.h"
#include "platform/Component.h"

namespace app {

struct AutopilotOptions {
    /// The map of the match scene; the default map when unset.
    std::shared_ptr<const content::MapData> map;
    /// Plays only while the match clock runs; off, it plays whatever character it has (the
    /// lobby character included), which lets a small test world drive a survivor at once.
    bool onlyWhileRunning = true;
    /// The device is a touch screen: throws and swings through the on-screen buttons.
    bool touchScreen = false;
    SurvivorTuning survivor;
    HunterTuning hunter;
};

class Autopilot : public platform::Component {
public:
    AutopilotOptions options;

    /// The side it plays now: 0 survivor, 1 hunter, none before it has a character.
    std::optional<int> Side() const { return side_; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    engine::Engine& Peer() const;

    std::unique_ptr<PilotSenses> senses_;
    std::unique_ptr<PilotControls> controls_;
    std::unique_ptr<SurvivorPilot> survivor_;
    std::unique_ptr<HunterPilot> hunter_;
    platform::Handle<platform::SceneObject> character_;
    std::optional<int> side_;
};

/// Puts an autopilot on `engine`'s peer, in its current scene (the match scene).
platform::Handle<Autopilot> AttachAutopilot(engine::Engine& engine, AutopilotOptions options = {});

}  // namespace app
