#pragma once
// How the autopilot plays the hunter, through the input alone: it patrols the map's way points,
// chases a survivor it sees (not one already in the jail), goes to where it last saw one for a
// while after losing it, and swings (B) when the survivor is within the bat's reach in front.
// A survivor it gets no nearer to for a while (one that outruns it, or stands where it cannot
// go) it leaves alone for a time, and goes for another or patrols on.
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
    float giveUpAfter = 6;    ///< a chase that gets no nearer for this long is given up...
    float progressBy = 0.5f;  ///< ..."nearer" meaning by this much
    float leaveAloneFor = 20; ///< and that survivor is left alone this long
};

class HunterPilot {
public:
    HunterPilot(PilotSenses& senses, PilotControls& controls, HunterTuning tuning = {});
    /// One frame's play at game time `now`.
    void Tick(double now);

private:
    platform::SceneObject* Quarry(platform::SceneObject& me, double now);
    /// Keeps count of the chase of `quarry`; true when it has got nowhere for too long.
    bool Hopeless(const platform::SceneObject& me, platform::SceneObject& quarry, double now);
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
    platform::Handle<platform::SceneObject> chased_;
    float closest_ = 0;          ///< the nearest the chase of chased_ has come
    double closerAt_ = 0;        ///< when it last came nearer
    std::vector<std::pair<platform::Handle<platform::SceneObject>, double>> leftAlone_;  ///< until when
};

}  // namespace app
