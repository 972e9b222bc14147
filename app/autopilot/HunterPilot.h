#pragma once
// How the autopilot plays the hunter, through the input alone: it patrols the map's way points,
// chases a survivor it sees (not one already in the jail), goes to where it last saw one for a
// while after losing it, and swings (B) when the survivor is within the bat's reach in front.
//
// Which copies act: the peer it sits on, driving that peer's own enemy character.

#include <vector>

#include "app/autopilot/PilotSenses.h"

namespace app {

/// Distances in world units, times in seconds, angles in degrees.
struct HunterTuning {
    float sightRange = 14;    ///< survivors further off are not noticed
    float fieldOfView = 120;  ///< nor those further than this off its facing...
    float hearWithin = 4;     ///< ...unless this near
    float swingWithin = 1.9f; ///< centre to centre; the bat reaches about 1.5 past the body
    float swingCone = 30;
    float swingEvery = 1.2f;
    float searchFor = 6;      ///< walks to where a survivor was last seen for this long
};

class HunterPilot {
public:
    HunterPilot(PilotSenses& senses, PilotControls& controls, HunterTuning tuning = {});
    /// One frame's play at game time `now`.
    void Tick(double now);

private:
    platform::SceneObject* Quarry(platform::SceneObject& me);
    void Patrol(platform::SceneObject& me, double now);

    PilotSenses& senses_;
    PilotControls& controls_;
    HunterTuning tuning_;
    Route route_;
    double nextSwingAt_ = 0;
    double lastSeenAt_ = -1e9;
    platform::Vec3 lastSeen_;
    std::vector<platform::Vec3> patrol_;
    double patrolSince_ = 0;
};

}  // namespace app
