#pragma once
// How the autopilot plays a survivor, through the input alone: it explores the map's way points,
// walks onto the keys it sees, opens the door of a key the side holds (P facing it), collects
// the items it sees (P facing each for its 3 s), frees prisoners it sees in the jail at the cage
// key, throws (E) at a hunter close in front and runs from one that comes near, and leaves
// through the exit (P facing it for 6 s) once the item count is full. A prisoner waits.
//
// Which copies act: the peer it sits on, driving that peer's own survivor.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/autopilot/PilotSenses.h"

namespace app {

/// Distances in world units, times in seconds, angles in degrees.
struct SurvivorTuning {
    float fleeWithin = 12;      ///< a hunter in sight this near is run from
    float throwWithin = 6;      ///< and this near and in front gets a stone
    float throwCone = 20;       ///< "in front": within this angle of the facing
    float aimHold = 0.5f;       ///< stand facing the hunter this long after E, while the stone leaves the hand
    float throwEvery = 1.5f;
    float fleeFor = 2.5f;       ///< keeps running this long after the hunter went out of sight
    float lookReach = 0.95f;    ///< the interaction's look line is 1 unit; a little short of it
    float standOff = 1.8f;      ///< the last stretch to an object is walked straight, facing it
    float giveUpFor = 8;        ///< an interaction that failed three times waits this long
};

class SurvivorPilot {
public:
    SurvivorPilot(PilotSenses& senses, PilotControls& controls, SurvivorTuning tuning = {});
    /// One frame's play at game time `now`.
    void Tick(double now);

private:
    /// A press of P facing an object, and the wait for its effect.
    struct Interaction {
        platform::Handle<platform::SceneObject> object;
        platform::Vec3 approach;  ///< unit, flat: the way the character walks and faces at the end
        float hold = 0;           ///< seconds the effect takes after the press
        std::function<bool()> done;
        enum class Stage { Going, Closing, Holding } stage = Stage::Going;
        double stageSince = 0;
        int tries = 0;
    };

    bool Flee(platform::SceneObject& me, double now);
    bool Interacting(platform::SceneObject& me, double now);
    void Begin(platform::SceneObject& object, platform::Vec3 approach, float hold, std::function<bool()> done, double now);
    bool ChooseInteraction(platform::SceneObject& me, double now);
    bool GoForKey(platform::SceneObject& me, double now);
    void Explore(platform::SceneObject& me, double now);
    bool Blocked(const platform::SceneObject& object, double now) const;
    void Remember();

    PilotSenses& senses_;
    PilotControls& controls_;
    SurvivorTuning tuning_;
    Route route_;
    std::optional<Interaction> interaction_;
    std::vector<std::pair<platform::Handle<platform::SceneObject>, double>> givenUp_;
    std::vector<platform::Handle<platform::SceneObject>> knownKeys_, knownItems_;
    std::vector<platform::Vec3> explore_;
    std::vector<std::pair<float, platform::Vec3>> byDistance_;  ///< explore_ with each place's distance
    platform::Vec3 exploreGoal_;
    double exploreGoalAt_ = -1;
    double nextThrowAt_ = 0;
    double aimUntil_ = -1;
    double fleeUntil_ = -1;
    platform::Vec3 fleeGoal_;
    double fleeChosenAt_ = -1e9;
    platform::Vec3 lastHunter_;
};

}  // namespace app
