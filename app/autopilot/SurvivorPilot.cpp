#include "app/autopilot/SurvivorPilot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

using platform::SceneObject;
using platform::Vec3;

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

/// The world axis nearest to a flat direction: doors, the cage key and the exit are faced square on.
Vec3 Snapped(Vec3 d) {
    if (std::abs(d.x) >= std::abs(d.z)) return {d.x >= 0 ? 1.0f : -1.0f, 0, 0};
    return {0, 0, d.z >= 0 ? 1.0f : -1.0f};
}

/// The way out through the floor's nearest edge from `p`: the exit stands in an outer wall.
Vec3 OutOf(const content::MapBox& floor, Vec3 p) {
    const platform::Bounds b = floor.Bounds();
    const float edges[4] = {p.x - b.min.x, b.max.x - p.x, p.z - b.min.z, b.max.z - p.z};
    const Vec3 ways[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    int nearest = 0;
    for (int i = 1; i < 4; ++i)
        if (edges[i] < edges[nearest]) nearest = i;
    return ways[nearest];
}

bool Faces(const SceneObject& me, Vec3 direction, float coneDegrees) {
    return Dot(FlatDirection({}, me.Forward()), direction) >= std::cos(coneDegrees * kDegToRad);
}
}  // namespace

SurvivorPilot::SurvivorPilot(PilotSenses& senses, PilotControls& controls, SurvivorTuning tuning)
    : senses_(senses), controls_(controls), tuning_(tuning) {}

void SurvivorPilot::Tick(double now) {
    SceneObject* me = senses_.Me();
    if (!me) return;
    if (senses_.InJail(me->Position())) {
        // Nothing to do inside but wait for a rescue.
        interaction_.reset();
        route_.Forget();
        controls_.Stand();
        return;
    }
    Remember();
    if (now < aimUntil_) {
        controls_.Stand();
        return;
    }
    if (Flee(*me, now)) return;
    if (interaction_ && Interacting(*me, now)) return;
    if (!interaction_ && ChooseInteraction(*me, now) && Interacting(*me, now)) return;
    if (GoForKey(*me, now)) return;
    Explore(*me, now);
}

void SurvivorPilot::Remember() {
    auto keep = [this](std::vector<platform::Handle<SceneObject>>& known, const char* tag) {
        std::erase_if(known, [](const auto& h) { return !h.Get() || h->IsDestroyed(); });
        // What it knows already needs no second look.
        const auto knows = [&](const SceneObject& o) {
            return std::any_of(known.begin(), known.end(), [&](const auto& h) { return h.Get() == &o; });
        };
        for (SceneObject* o : senses_.ObjectsInSight(tag, knows)) known.emplace_back(o);
    };
    keep(knownKeys_, "Key");
    keep(knownItems_, "Item");
}

bool SurvivorPilot::Flee(SceneObject& me, double now) {
    if (const SceneObject* nearest = senses_.NearestInSight("Enemy", [](const SceneObject&) { return true; })) {
        const SceneObject& hunter = *nearest;
        const float distance = FlatDistance(me.Position(), hunter.Position());
        const Vec3 towards = FlatDirection(me.Position(), hunter.Position());
        if (distance <= tuning_.throwWithin && now >= nextThrowAt_) {
            if (Faces(me, towards, tuning_.throwCone)) {
                controls_.Stand();
                // A button still cooling down takes no tap: try again in a moment.
                if (controls_.Throw(me)) {
                    nextThrowAt_ = now + tuning_.throwEvery;
                    aimUntil_ = now + tuning_.aimHold;
                } else {
                    nextThrowAt_ = now + 0.25;
                }
            } else {
                controls_.Walk(towards);  // turning to face it takes a step
            }
            return true;
        }
        if (distance <= tuning_.fleeWithin) {
            fleeUntil_ = now + tuning_.fleeFor;
            lastHunter_ = hunter.Position();
        }
    }
    if (now >= fleeUntil_) return false;
    interaction_.reset();
    if (now - fleeChosenAt_ > 1.0) {
        // The open place furthest from the hunter for the way there, not past it.
        float best = -1e9f;
        const Vec3 at = me.Position();
        for (const Vec3& p : senses_.Map().wayPoints) {
            const float toMe = FlatDistance(p, at);
            if (toMe < 3) continue;
            const float score = FlatDistance(p, lastHunter_) - toMe;
            if (score > best) {
                best = score;
                fleeGoal_ = p;
            }
        }
        fleeChosenAt_ = now;
    }
    controls_.Walk(route_.Steer(senses_, me.Position(), fleeGoal_, now, 1.0f));
    return true;
}

void SurvivorPilot::Begin(SceneObject& object, Vec3 approach, float hold, std::function<bool()> done, double now) {
    Interaction next;
    next.object = platform::Handle<SceneObject>(&object);
    next.approach = approach;
    next.hold = hold;
    next.done = std::move(done);
    next.stageSince = now;
    interaction_ = std::move(next);
    route_.Forget();
}

bool SurvivorPilot::Blocked(const SceneObject& object, double now) const {
    return std::any_of(givenUp_.begin(), givenUp_.end(),
                       [&](const auto& entry) { return entry.first.Get() == &object && entry.second > now; });
}

bool SurvivorPilot::ChooseInteraction(SceneObject& me, double now) {
    const content::MapData& map = senses_.Map();
    if (senses_.HoldsAllItems()) {
        if (SceneObject* exit = senses_.Tagged("ExitDoor"); exit && !Blocked(*exit, now)) {
            Begin(*exit, OutOf(map.floor, map.exitDoor.center), 6,
                  [this] { return senses_.MatchOver(); }, now);
            return true;
        }
    }
    auto prisonersSeen = [this] {
        return senses_.AnyInSight("Player", [this](const SceneObject& s) { return senses_.InJail(s.Position()); });
    };
    if (prisonersSeen()) {
        if (SceneObject* cageKey = senses_.Tagged("CageKey"); cageKey && !Blocked(*cageKey, now)) {
            Vec3 jail;
            for (const auto& wall : map.jail.walls) jail = jail + wall.center * (1.0f / map.jail.walls.size());
            Begin(*cageKey, Snapped(FlatDirection(map.jail.cageKey.center, jail)), 3,
                  [prisonersSeen] { return !prisonersSeen(); }, now);
            return true;
        }
    }
    for (const content::MapDoor& d : map.doors) {
        // The key list first: it is read at a glance, and a door is of no use without its key.
        if (!senses_.HoldsKey(d.colour)) continue;
        SceneObject* door = senses_.Door(d.colour);
        if (!door || senses_.DoorOpen(*door) || Blocked(*door, now)) continue;
        // Faced along its thin side, towards its room: where the room's items lie.
        Vec3 away;
        for (const Vec3& place : map.ItemPlaces(d.colour)) away = away + (place - d.box.center);
        const Vec3 approach = d.box.size.x < d.box.size.z ? Vec3{away.x >= 0 ? 1.0f : -1.0f, 0, 0}
                                                          : Vec3{0, 0, away.z >= 0 ? 1.0f : -1.0f};
        platform::Handle<SceneObject> handle(door);
        Begin(*door, approach, 1, [this, handle] { return handle.Get() && senses_.DoorOpen(*handle); }, now);
        return true;
    }
    SceneObject* nearest = nullptr;
    for (const auto& item : knownItems_)
        if (SceneObject* o = item.Get(); o && !Blocked(*o, now) &&
                                         (!nearest || FlatDistance(me.Position(), o->Position()) <
                                                          FlatDistance(me.Position(), nearest->Position())))
            nearest = o;
    if (nearest) {
        platform::Handle<SceneObject> handle(nearest);
        // The way in is taken as it comes: the last stretch starts from where the walk arrives.
        Begin(*nearest, {}, 3, [handle] { return !handle.Get() || handle->IsDestroyed(); }, now);
        return true;
    }
    return false;
}

bool SurvivorPilot::Interacting(SceneObject& me, double now) {
    Interaction& act = *interaction_;
    SceneObject* object = act.object.Get();
    if (!object || object->IsDestroyed() || act.done()) {
        interaction_.reset();
        return false;
    }
    auto retry = [&] {
        route_.Forget();
        if (++act.tries >= 3) {
            givenUp_.emplace_back(act.object, now + tuning_.giveUpFor);
            interaction_.reset();
            return false;
        }
        act.stage = Interaction::Stage::Going;
        act.stageSince = now;
        return true;
    };
    // The object's middle at floor level: doors and the exit stand on their hinge or centre.
    Vec3 target = object->Position();
    if (const platform::Collider* collider = senses_.ColliderOf(*object)) target = collider->WorldBounds().Center();
    target.y = me.Position().y;
    const bool fixedWay = act.approach.Length() > 0.5f;
    switch (act.stage) {
        case Interaction::Stage::Going: {
            const Vec3 stand = fixedWay ? target - act.approach * tuning_.standOff : target;
            const float arrive = fixedWay ? 0.3f : tuning_.standOff;
            if (FlatDistance(me.Position(), stand) <= arrive) {
                act.stage = Interaction::Stage::Closing;
                act.stageSince = now;
                break;
            }
            if (now - act.stageSince > 40) return retry();
            controls_.Walk(route_.Steer(senses_, me.Position(), stand, now, arrive));
            return true;
        }
        case Interaction::Stage::Closing:
            break;
        case Interaction::Stage::Holding:
            controls_.Stand();
            if (now - act.stageSince > act.hold + 2) return retry();
            return true;
    }
    // Closing: straight at it until it is right in front, then P.
    if (senses_.InFront(me, tuning_.lookReach) == object) {
        controls_.Stand();
        controls_.Press(platform::KeyCode::P);
        act.stage = Interaction::Stage::Holding;
        act.stageSince = now;
        return true;
    }
    if (now - act.stageSince > 1.5 || FlatDistance(me.Position(), target) < 0.3f) return retry();
    controls_.Walk(FlatDirection(me.Position(), target));
    return true;
}

bool SurvivorPilot::GoForKey(SceneObject& me, double now) {
    SceneObject* nearest = nullptr;
    for (const auto& key : knownKeys_)
        if (SceneObject* o = key.Get(); o && (!nearest || FlatDistance(me.Position(), o->Position()) <
                                                              FlatDistance(me.Position(), nearest->Position())))
            nearest = o;
    if (!nearest) return false;
    // Taken by touch: walk onto it.
    controls_.Walk(route_.Steer(senses_, me.Position(), nearest->Position(), now, 0.1f));
    return true;
}

void SurvivorPilot::Explore(SceneObject& me, double now) {
    const content::MapData& map = senses_.Map();
    const Vec3 at = me.Position();
    // Places reached are struck off. Each distance is worked out once, for both this and the
    // order below, not at every comparison.
    byDistance_.clear();
    for (const Vec3& p : explore_)
        if (const float distance = FlatDistance(p, at); !(distance < 1.5f)) byDistance_.emplace_back(distance, p);
    if (byDistance_.size() != explore_.size()) {
        explore_.clear();
        for (const auto& [distance, p] : byDistance_) explore_.push_back(p);
    }
    if (explore_.empty()) {
        explore_ = map.wayPoints;
        for (const content::MapDoor& d : map.doors)
            if (SceneObject* door = senses_.Door(d.colour); door && senses_.DoorOpen(*door))
                for (const Vec3& p : map.ItemPlaces(d.colour)) explore_.push_back(p);
        for (const Vec3& p : explore_) byDistance_.emplace_back(FlatDistance(p, at), p);
    }
    // The nearest places first, with a draw between the two nearest so no two runs walk alike.
    // Places already nearest first, each strictly nearer than the next, are in the one order a
    // sort gives them.
    const auto nearer = [](const auto& a, const auto& b) { return a.first < b.first; };
    const bool ordered = std::adjacent_find(byDistance_.begin(), byDistance_.end(), [&](const auto& a, const auto& b) {
                             return !nearer(a, b);
                         }) == byDistance_.end();
    if (!ordered) {
        std::sort(byDistance_.begin(), byDistance_.end(), nearer);
        for (std::size_t i = 0; i < explore_.size(); ++i) explore_[i] = byDistance_[i].second;
    }
    if (exploreGoalAt_ < 0 || now - exploreGoalAt_ > 20 || FlatDistance(exploreGoal_, at) < 1.5f ||
        std::find(explore_.begin(), explore_.end(), exploreGoal_) == explore_.end()) {
        const int pick = explore_.size() > 1 ? senses_.Engine().Random().Range(0, 2) : 0;
        if (now - exploreGoalAt_ > 20 && exploreGoalAt_ >= 0)
            std::erase(explore_, exploreGoal_);  // out of reach: leave it for the next round
        if (explore_.empty()) return;
        exploreGoal_ = explore_[static_cast<std::size_t>(std::min<int>(pick, int(explore_.size()) - 1))];
        exploreGoalAt_ = now;
    }
    controls_.Walk(route_.Steer(senses_, at, exploreGoal_, now, 1.0f));
}

}  // namespace app
