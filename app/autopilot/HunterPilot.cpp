#include "app/autopilot/HunterPilot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

using platform::SceneObject;
using platform::Vec3;

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
}

HunterPilot::HunterPilot(PilotSenses& senses, PilotControls& controls, HunterTuning tuning)
    : senses_(senses), controls_(controls), tuning_(tuning) {}

SceneObject* HunterPilot::Quarry(SceneObject& me, double now) {
    const Vec3 facing = FlatDirection({}, me.Forward());
    const Vec3 at = me.Position();
    const float aheadWithin = std::cos(tuning_.fieldOfView * 0.5f * kDegToRad);  // asked of every survivor
    std::erase_if(leftAlone_, [&](const auto& entry) { return !entry.first.Get() || entry.second <= now; });
    return senses_.NearestInSight("Player", [&](const SceneObject& s) {
        if (senses_.InJail(s.Position())) return false;
        if (std::any_of(leftAlone_.begin(), leftAlone_.end(), [&](const auto& entry) { return entry.first.Get() == &s; }))
            return false;
        const float distance = FlatDistance(at, s.Position());
        const bool ahead = Dot(facing, FlatDirection(at, s.Position())) >= aheadWithin;
        return (ahead && distance <= tuning_.sightRange) || distance <= tuning_.hearWithin;
    });
}

bool HunterPilot::Hopeless(const SceneObject& me, SceneObject& quarry, double now) {
    const float distance = FlatDistance(me.Position(), quarry.Position());
    if (chased_.Get() != &quarry) {
        chased_ = platform::Handle<SceneObject>(&quarry);
        closest_ = distance;
        closerAt_ = now;
        return false;
    }
    // Within the bat's reach the swings decide it, however long they take.
    const bool inReach = distance <= tuning_.swingWithin && std::abs(me.Position().y - quarry.Position().y) < 1;
    if (inReach || distance < closest_ - tuning_.progressBy) {
        closest_ = std::min(closest_, distance);
        closerAt_ = now;
    }
    return now - closerAt_ > tuning_.giveUpAfter;
}

void HunterPilot::Tick(double now) {
    SceneObject* me = senses_.Me();
    if (!me) return;
    SceneObject* quarry = Quarry(*me, now);
    if (quarry && Hopeless(*me, *quarry, now)) {
        leftAlone_.emplace_back(chased_, now + tuning_.leaveAloneFor);
        chased_.Reset();
        lastSeenAt_ = -1e9;  // no search for it either
        route_.Forget();
        quarry = Quarry(*me, now);
    }
    if (quarry) {
        lastSeen_ = quarry->Position();
        lastSeenAt_ = now;
        const float distance = FlatDistance(me->Position(), lastSeen_);
        const Vec3 towards = FlatDirection(me->Position(), lastSeen_);
        const bool inFront = Dot(FlatDirection({}, me->Forward()), towards) >= std::cos(tuning_.swingCone * kDegToRad);
        if (distance <= tuning_.swingWithin && inFront && now >= nextSwingAt_) {
            // A button still cooling down takes no tap: try again in a moment.
            nextSwingAt_ = now + (controls_.Swing(*me) ? tuning_.swingEvery : 0.25f);
        }
        // Straight at it when nothing stands between; round walls otherwise. The line between
        // the eyes is clear: that is the line it was just seen along.
        const bool open = senses_.ClearLine(me->Position() + Vec3{0, 0.5f, 0}, lastSeen_ + Vec3{0, 0.5f, 0});
        controls_.Walk(open ? towards : route_.Steer(senses_, me->Position(), lastSeen_, now, 0.5f));
        return;
    }
    chased_.Reset();  // out of sight: a chase seen again starts afresh
    if (now - lastSeenAt_ < tuning_.searchFor) {
        const Vec3 step = route_.Steer(senses_, me->Position(), lastSeen_, now, 0.8f);
        if (step.Length() > 0) {
            controls_.Walk(step);
            return;
        }
        lastSeenAt_ = -1e9;  // nobody there
    }
    Patrol(*me, now);
}

void HunterPilot::Patrol(SceneObject& me, double now) {
    if (patrol_.empty()) {
        patrol_ = senses_.Map().wayPoints;
        // A fresh round in an order drawn from the peer's generator.
        for (std::size_t i = patrol_.size(); i > 1; --i)
            std::swap(patrol_[i - 1], patrol_[static_cast<std::size_t>(senses_.Engine().Random().Range(0, int(i)))]);
        patrolSince_ = now;
    }
    if (FlatDistance(me.Position(), patrol_.back()) < 1.2f || now - patrolSince_ > 25) {
        patrol_.pop_back();
        patrolSince_ = now;
        route_.Forget();
        if (patrol_.empty()) return;
    }
    controls_.Walk(route_.Steer(senses_, me.Position(), patrol_.back(), now, 1.0f));
}

}  // namespace app
