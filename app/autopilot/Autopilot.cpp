/*
 * Runs one peer's character: OnStart builds the senses and controls, and OnFrame makes the pilot
 * for the side of the current character and ticks it. The pilots are handed those same senses and
 * controls, so OnStart has to come first.
 */
#include "app/autopilot/Autopilot.h"

#include "content/MatchScene.h"
#include "platform/GameClock.h"

namespace app {

engine::Engine& Autopilot::Peer() const { return static_cast<engine::Engine&>(GetEngine()); }

void Autopilot::OnStart() {
    // The senses work out the jail from the map as they are built, so the map must be set by then.
    if (!options.map) options.map = content::DefaultMap();
    senses_ = std::make_unique<PilotSenses>(Peer(), options.map);
    controls_ = std::make_unique<PilotControls>(Peer(), options.touchScreen, senses_.get());
}

void Autopilot::OnFrame() {
    const bool playing = options.onlyWhileRunning ? senses_->MatchRunning() : !senses_->MatchOver();
    platform::SceneObject* me = playing ? senses_->Me() : nullptr;
    if (!me) {
        controls_->Stand();
        return;
    }
    if (character_.Get() != me) {
        // A new character (the lobby one swapped for the side's): a fresh mind for it.
        character_ = platform::Handle<platform::SceneObject>(me);
        survivor_.reset();
        hunter_.reset();
        side_ = me->CompareTag("Enemy") ? 1 : 0;
        if (*side_ == 1)
            hunter_ = std::make_unique<HunterPilot>(*senses_, *controls_, options.hunter);
        else
            survivor_ = std::make_unique<SurvivorPilot>(*senses_, *controls_, options.survivor);
    }
    const double now = Clock().Time();
    // Both pilots were dropped before one was made, so at most one of them steers in a frame.
    if (hunter_) hunter_->Tick(now);
    if (survivor_) survivor_->Tick(now);
}

platform::Handle<Autopilot> AttachAutopilot(engine::Engine& engine, AutopilotOptions options) {
    platform::CurrentEngineScope current(engine);
    auto holder = engine.Scenes().CreateObject("Autopilot");
    auto& pilot = holder->AddComponent<Autopilot>();
    pilot.options = std::move(options);
    return platform::Handle<Autopilot>(&pilot);
}

}  // namespace app
