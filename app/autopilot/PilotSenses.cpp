/*
 * Answers the pilots' questions about the scene and turns their choices into input. Sight is
 * worked out on demand and kept: LookAt holds one entry for each tag, Judged the verdict on each
 * character, and ClearLine the rays already cast, until the frame, the count of removals or
 * forgotten_ changes. Route::Steer plans with PilotSenses::Path and returns a direction, which
 * PilotControls::Walk turns into the two move axes.
 */
#include "app/autopilot/PilotSenses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/SceneNode.h"
#include "match/MyGameManager.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/NetworkView.h"
#include "platform/Renderer.h"
#include "platform/TextLabel.h"

namespace app {

using platform::SceneObject;
using platform::Vec3;

namespace {
// Indexed by colour number, 1 to 3; HoldsKey and Door check that range before they index.
const char* const kColourWords[] = {"", "Blue", "Red", "Green"};
const char* const kDoorNames[] = {"", "BlueDoor", "RedDoor", "GreenDoor"};

/// True when `test` holds for some live component of `kind` on `node` or below it, inactive
/// ones included. The tree is read in place, with no lists built: `test` must only read.
template <class T, class Test>
bool AnyInTree(const engine::SceneNode& node, ComponentKind<T>& kind, const Test& test) {
    for (const auto& c : node.AttachedComponents())
        if (!platform::ComponentHooks::Destroyed(*c) && kind.Is(*c) && test(static_cast<const T&>(*c))) return true;
    for (const engine::SceneNode* child : node.ChildNodes())
        if (AnyInTree(*child, kind, test)) return true;
    return false;
}

template <class T, class Test>
bool AnyInTree(const SceneObject& object, ComponentKind<T>& kind, const Test& test) {
    // An engine node is read in place; any other kind of object goes through the general lookup,
    // which hands back a list.
    if (const auto* node = dynamic_cast<const engine::SceneNode*>(&object)) return AnyInTree(*node, kind, test);
    for (const auto& c : object.GetComponentsInChildren<T>(true))
        if (c && test(*c)) return true;
    return false;
}

/// The first live T on an active object of the tree, depth first, as GetComponentInChildren
/// finds it, read in place.
template <class T>
T* FirstInTree(const engine::SceneNode& node, ComponentKind<T>& kind) {
    // An inactive node ends the search of its whole branch, where AnyInTree goes on into it.
    if (!node.ActiveInHierarchy()) return nullptr;
    for (const auto& c : node.AttachedComponents())
        if (!platform::ComponentHooks::Destroyed(*c) && kind.Is(*c)) return static_cast<T*>(c.get());
    for (const engine::SceneNode* child : node.ChildNodes())
        if (T* found = FirstInTree(*child, kind)) return found;
    return nullptr;
}

/// The map's own checks promise a jail with walls; its inside is what they enclose.
platform::Bounds Enclosing(const std::vector<content::MapBox>& boxes) {
    // Starts inside out, so that the first box sets x and z; with no boxes it stays so, and InJail
    // holds nowhere. Walls over x 0 to 1 and 9 to 10 give 0 to 10, so the walls' own thickness
    // counts as inside. Height is left unbounded.
    platform::Bounds out{{1e9f, -1e9f, 1e9f}, {-1e9f, 1e9f, -1e9f}};
    for (const auto& box : boxes) {
        const platform::Bounds b = box.Bounds();
        out.min = {std::min(out.min.x, b.min.x), -1e9f, std::min(out.min.z, b.min.z)};
        out.max = {std::max(out.max.x, b.max.x), 1e9f, std::max(out.max.z, b.max.z)};
    }
    return out;
}
}  // namespace

// jail_ is worked out through map_, so map_ must be declared before it in the class, and the map
// must not be null.
PilotSenses::PilotSenses(engine::Engine& engine, std::shared_ptr<const content::MapData> map)
    : engine_(engine), map_(std::move(map)), jail_(Enclosing(map_->jail.walls)) {
    auto& physics = engine_.Physics();
    // Both masks are complements: a ray meets every layer but the named ones. Characters and the
    // jail do not block sight, while lookMask_ keeps "Enemy" and "Jail", so that InFront can hit
    // them.
    sightMask_ = ~physics.Mask({"Player", "Enemy", "Jail", "Ignore Raycast"});
    lookMask_ = ~physics.Mask({"Player", "Ignore Raycast"});
}

// The character found is kept until it is destroyed, so the scene is searched only while there is
// none. Room-owned views are passed over even when this peer counts as their owner.
SceneObject* PilotSenses::Me() {
    if (SceneObject* me = me_.Get(); me && !me->IsDestroyed()) return me;
    me_.Reset();
    for (const auto& view : engine_.Scenes().FindComponentsOfType<platform::NetworkView>()) {
        const platform::NetworkView* v = view.Get();
        if (!v || v->IsRoomOwned() || !v->IsMine() || v->Object().IsDestroyed()) continue;
        if (v->Object().CompareTag("Player") || v->Object().CompareTag("Enemy")) {
            me_ = platform::Handle<SceneObject>(&v->Object());
            return me_.Get();
        }
    }
    return nullptr;
}

// Remembers its answers, since several questions in a frame often ask for the same line. A moved
// transform empties the memory as a new frame does, because something may have stepped into or out
// of the line. The ends are not interchangeable: A to B and B to A are two entries.
bool PilotSenses::ClearLine(Vec3 from, Vec3 to) {
    const std::int64_t frame = engine_.Clock().FrameCount();
    const std::uint64_t removals = engine_.Scenes().Removals();
    const std::uint64_t transformChanges = engine_.Scenes().TransformChanges();
    if (lines_.frame != frame || lines_.forgotten != forgotten_ || lines_.removals != removals ||
        lines_.transformChanges != transformChanges) {
        lines_.frame = frame;
        lines_.forgotten = forgotten_;
        lines_.removals = removals;
        lines_.transformChanges = transformChanges;
        lines_.lines.clear();
    }
    // Bit for bit: the same two points, not two that compare equal.
    const auto same = [](Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Line& line : lines_.lines)
        if (same(line.from, from) && same(line.to, to)) return line.clear;
    const Vec3 d = to - from;
    const float length = d.Length();
    // Points less than 0.001 apart give the ray no useful direction and count as clear. Triggers
    // do not block sight.
    const bool clear =
        length < 1e-3f ||
        !engine_.Physics().Raycast(from, d, length, sightMask_, platform::TriggerQuery::Ignore).has_value();
    lines_.lines.push_back({from, to, clear});
    return clear;
}

// The cheap tests run first and the ray last. The range is flat, so a difference in height does
// not count towards it.
bool PilotSenses::Sees(const SceneObject& viewer, const SceneObject& other) {
    if (other.IsDestroyed() || !other.ActiveInHierarchy()) return false;
    if (FlatDistance(viewer.Position(), other.Position()) > sight.range) return false;
    // One renderer that is not visible, anywhere in the tree and even on an inactive child, hides
    // the whole object; one without renderers passes.
    if (AnyInTree(other, renderers_, [](const platform::Renderer& r) { return !r.IsVisible(); })) return false;
    const Vec3 up{0, sight.eyeHeight, 0};
    return ClearLine(viewer.Position() + up, other.Position() + up);
}

// Refreshes in two stages: the tagged list when the frame, the removals or forgotten_ changed,
// then whatever depends on the viewer when the viewer differs. Without a viewer only the list is
// brought up to date, so a caller that goes on to Judged or Order must pass one.
PilotSenses::TagLook& PilotSenses::LookAt(std::string_view tag, const SceneObject* viewer) {
    TagLook* found = nullptr;
    for (const auto& [name, entry] : looks_)
        if (name == tag) {
            found = entry.get();
            break;
        }
    if (!found) {
        // The entry has its own allocation, so a reference to it stays good when a question about
        // another tag adds to looks_.
        found = looks_.emplace_back(std::string(tag), std::make_unique<TagLook>()).second.get();
        found->listing = engine_.Scenes().ListingOf(tag);
    }
    TagLook& look = *found;
    const std::int64_t frame = engine_.Clock().FrameCount();
    const std::uint64_t removals = engine_.Scenes().Removals();
    if (look.frame != frame || look.forgotten != forgotten_ || look.removals != removals) {
        look.frame = frame;
        look.forgotten = forgotten_;
        look.removals = removals;
        engine_.Scenes().FindWithTag(look.listing, look.tagged);
        // Makes the next call with a viewer drop the verdicts and the order, which belong to the
        // old list.
        look.viewer = nullptr;
    }
    if (viewer && look.viewer != viewer) {
        look.viewer = viewer;
        look.judged.clear();
        look.ordered = false;
        look.sightTaken = false;
        look.inSight.clear();
    }
    return look;
}

// Keeps one verdict for each character, so Sees runs once for it in a look however many questions
// are asked. Unlike the lines in ClearLine, a verdict stands when something moves within the
// frame.
bool PilotSenses::Judged(TagLook& look, const SceneObject& viewer, const SceneObject& other) {
    for (const auto& [who, seen] : look.judged)
        if (who == &other) return seen;
    const bool seen = Sees(viewer, other);
    look.judged.emplace_back(&other, seen);
    return seen;
}

void PilotSenses::Order(TagLook& look, const SceneObject& viewer) {
    // Each distance worked out once, as the comparison would work it out: the sort sees the same
    // answers to the same questions, and so leaves the same order (ties and all).
    const Vec3 at = viewer.Position();
    look.keyed.clear();
    for (SceneObject* other : look.tagged)
        if (other != &viewer) look.keyed.emplace_back(FlatDistance(at, other->Position()), other);
    std::sort(look.keyed.begin(), look.keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    look.byDistance.clear();
    look.unordered = false;
    for (const auto& [distance, other] : look.keyed) {
        look.byDistance.push_back(other);
        // A NaN distance is neither nearer nor further than another, so a walk along this list
        // would not surely meet the nearest first; NearestInSight then falls back on
        // CharactersInSight.
        look.unordered = look.unordered || std::isnan(distance);
    }
    look.ordered = true;
}

std::vector<SceneObject*> PilotSenses::CharactersInSight(const char* tag) {
    SceneObject* me = Me();
    if (!me) return {};
    TagLook& look = LookAt(tag, me);
    // Later calls in the same look get the same list in the same order, even if a character has
    // moved since.
    if (look.sightTaken) return look.inSight;
    std::vector<SceneObject*>& out = look.inSight;
    out.clear();
    for (SceneObject* other : look.tagged)
        if (other != me && Judged(look, *me, *other)) out.push_back(other);
    std::sort(out.begin(), out.end(), [&](SceneObject* a, SceneObject* b) {
        return FlatDistance(me->Position(), a->Position()) < FlatDistance(me->Position(), b->Position());
    });
    look.sightTaken = true;
    return out;
}

// Gives the first wanted entry of CharactersInSight but judges as few characters as it can, going
// outwards from the nearest. With characters at 3, 5 and 9 and the nearest hidden, it judges those
// at 3 and 5 and returns the second without a ray to the third. It may ask `wanted` about the same
// character more than once, so that test must not change anything.
SceneObject* PilotSenses::NearestInSight(const char* tag, const std::function<bool(const SceneObject&)>& wanted) {
    SceneObject* me = Me();
    if (!me) return nullptr;
    TagLook& look = LookAt(tag, me);
    if (!look.ordered) Order(look, *me);
    const auto firstWanted = [&]() -> SceneObject* {
        for (SceneObject* other : CharactersInSight(tag))
            if (wanted(*other)) return other;
        return nullptr;
    };
    if (look.unordered) return firstWanted();
    const std::vector<SceneObject*>& byDistance = look.byDistance;
    const auto distance = [&](const SceneObject* o) { return FlatDistance(me->Position(), o->Position()); };
    for (std::size_t i = 0; i < byDistance.size(); ++i) {
        if (!wanted(*byDistance[i]) || !Judged(look, *me, *byDistance[i])) continue;
        // Those nearer are unwanted or out of sight, so this one comes first among the wanted
        // in sight, unless another of them stands at the very same distance: which of two comes
        // first is then the sort's to say, and only the whole list tells.
        const float at = distance(byDistance[i]);
        // Goes on only while the next one is no further: with 5, 5 and 9 it checks the second 5
        // and stops at the 9.
        for (std::size_t j = i + 1; j < byDistance.size() && !(at < distance(byDistance[j])); ++j)
            if (wanted(*byDistance[j]) && Judged(look, *me, *byDistance[j])) return firstWanted();
        return byDistance[i];
    }
    return nullptr;
}

// Needs no order, so it takes the tagged list as it comes and stops at the first match. `wanted`
// is asked before the ray is cast, to spare the dearer test.
bool PilotSenses::AnyInSight(const char* tag, const std::function<bool(const SceneObject&)>& wanted) {
    SceneObject* me = Me();
    if (!me) return false;
    TagLook& look = LookAt(tag, me);
    for (SceneObject* other : look.tagged)
        if (other != me && wanted(*other) && Judged(look, *me, *other)) return true;
    return false;
}

std::vector<SceneObject*> PilotSenses::ObjectsInSight(const char* tag, const std::function<bool(const SceneObject&)>& skip) {
    std::vector<SceneObject*> out;
    SceneObject* me = Me();
    if (!me) return out;
    const Vec3 at = me->Position();
    // No viewer is passed, as no verdicts are kept for things: each is tested here by range and
    // line alone, without asking its renderers. The result follows the order of the tagged list,
    // not distance.
    for (SceneObject* thing : LookAt(tag).tagged) {
        if (thing->IsDestroyed()) continue;
        if (FlatDistance(at, thing->Position()) > sight.range) continue;
        if (skip && skip(*thing)) continue;
        // Aims 0.3 above the thing's position, where Sees looks at eye height.
        if (ClearLine(at + Vec3{0, sight.eyeHeight, 0}, thing->Position() + Vec3{0, 0.3f, 0}))
            out.push_back(thing);
    }
    return out;
}

// Casts from the character's position, not its eyes, and takes the first collider hit, so a wall
// hides what is behind it. Null when nothing is within reach or the collider is gone.
SceneObject* PilotSenses::InFront(const SceneObject& me, float reach) {
    auto hit = engine_.Physics().Raycast(me.Position(), me.Forward(), reach, lookMask_);
    if (!hit) return nullptr;
    platform::Collider* collider = hit->collider.Get();
    return collider ? &collider->Object() : nullptr;
}

// Height is ignored, and a point exactly on the edge is outside.
bool PilotSenses::InJail(Vec3 p) const {
    return p.x > jail_.min.x && p.x < jail_.max.x && p.z > jail_.min.z && p.z < jail_.max.z;
}

// Returns a pointer into the label's own text, to be read at once and not kept. A name that is not
// found is not remembered, so each further call for it searches the scene again.
const std::string* PilotSenses::LabelText(const char* name) {
    for (auto cached = labels_.begin(); cached != labels_.end(); ++cached) {
        if (cached->first != name) continue;
        const platform::TextLabel* l = cached->second.Get();
        if (l && !l->Object().IsDestroyed() && l->Object().Name() == cached->first) return &l->Text();
        // The label was destroyed or renamed. Erasing ends the use of this iterator, so the loop
        // must stop here before the scene is searched afresh.
        labels_.erase(cached);
        break;
    }
    for (const auto& label : engine_.Scenes().FindComponentsOfType<platform::TextLabel>())
        if (const platform::TextLabel* l = label.Get(); l && l->Object().Name() == name) {
            labels_.emplace_back(name, label);
            return &l->Text();
        }
    return nullptr;
}

bool PilotSenses::Shows(const char* label, const char* part) {
    const std::string* text = LabelText(label);
    return text && text->find(part) != std::string::npos;
}

// Reads the key off the screen: colour 2 is held when the "Keys" label contains "Red". A missing
// label counts as not held.
bool PilotSenses::HoldsKey(int colour) { return colour >= 1 && colour <= 3 && Shows("Keys", kColourWords[colour]); }

bool PilotSenses::HoldsAllItems() { return Shows("Items", "3/3"); }

// Before the start, and with no manager, both this and MatchOver are false; Autopilot::OnFrame
// relies on that to play early when onlyWhileRunning is off.
bool PilotSenses::MatchRunning() const {
    const match::MyGameManager* manager = match::MyGameManager::Existing();
    return manager && manager->isGameRunning && !manager->GameOver;
}

bool PilotSenses::MatchOver() const {
    const match::MyGameManager* manager = match::MyGameManager::Existing();
    return manager && manager->GameOver;
}

// Null for a colour outside 1 to 3 as well as for a door that is not in the scene; whether the
// door is in sight is not asked.
SceneObject* PilotSenses::Door(int colour) {
    if (colour < 1 || colour > 3) return nullptr;
    for (SceneObject* door : LookAt("Door").tagged)
        if (door->Name() == kDoorNames[colour]) return door;
    return nullptr;
}

platform::Collider* PilotSenses::ColliderOf(const SceneObject& object) {
    if (const auto* node = dynamic_cast<const engine::SceneNode*>(&object)) return FirstInTree(*node, colliders_);
    return object.GetComponentInChildren<platform::Collider>().Get();
}

bool PilotSenses::DoorOpen(const SceneObject& door) {
    // An open door lets characters through: its panel no longer blocks.
    return !AnyInTree(door, colliders_, [](const platform::Collider& c) { return !c.IsTrigger(); });
}

// The first in the list's order, neither the nearest nor tested for sight.
SceneObject* PilotSenses::Tagged(const char* tag) {
    const auto& found = LookAt(tag).tagged;
    return found.empty() ? nullptr : found.front();
}

// Without a mesh the path is empty. A Partial result is what sets off the search through open
// doors, and it is returned as it was when no door helps. A detour goes through one door, since
// both its legs are planned on the mesh with the doors shut.
engine::NavPath PilotSenses::Path(Vec3 from, Vec3 to) {
    if (!engine_.Navigation().HasMesh()) return {};
    auto& navigation = engine_.NavigationImpl();
    engine::NavPath path = navigation.FindPath(from, to, 2.5f);
    if (path.status != platform::NavPathStatus::Partial) return path;
    // The mesh keeps every door shut; a player who sees one open walks through it: up to the
    // door's one side, across, and on from the other, by the open door that makes the walk
    // shortest and ends at the goal.
    engine::NavPath best = path;
    float bestLength = 1e9f;
    for (const content::MapDoor& d : map_->doors) {
        SceneObject* door = Door(d.colour);
        if (!door || !DoorOpen(*door)) continue;
        // The thinner side of the box is the way through. A door 0.2 along x and 2 along z is
        // crossed along x, from 1.2 on one side of its centre to 1.2 on the other; that is the 2.4
        // added to the length below.
        const Vec3 across = d.box.size.x < d.box.size.z ? Vec3{1.2f, 0, 0} : Vec3{0, 0, 1.2f};
        Vec3 centre = d.box.center;
        centre.y = from.y;
        // Which side the walker is on is not known, so both ways across are tried; a leg that
        // cannot be completed rules its way out.
        for (const float side : {1.0f, -1.0f}) {
            const Vec3 nearSide = centre + across * side, farSide = centre - across * side;
            engine::NavPath leg = navigation.FindPath(from, nearSide, 2.5f);
            if (leg.status != platform::NavPathStatus::Complete) continue;
            engine::NavPath on = navigation.FindPath(farSide, to, 2.5f);
            if (on.status != platform::NavPathStatus::Complete) continue;
            const float length = leg.Length() + 2.4f + on.Length();
            if (length >= bestLength) continue;
            bestLength = length;
            best = leg;
            best.points.insert(best.points.end(), on.points.begin(), on.points.end());
            // best took over the first leg's Complete status, so Steer will not add the goal; it
            // is added here.
            best.points.push_back(to);
        }
    }
    return best;
}

void PilotControls::Walk(Vec3 direction) {
    // Set four times a frame: the names are made once.
    static const std::string kHorizontal = "Horizontal", kVertical = "Vertical";
    auto& input = engine_.Input();
    direction = Flat(direction);
    // Too short to normalise: both axes are centred, and the character is told to stand.
    if (direction.Length() < 1e-4f) {
        input.SetAxis(kHorizontal, 0);
        input.SetAxis(kVertical, 0);
        return;
    }
    direction = direction.Normalized();
    // The stick moves the character relative to the camera, seen from above.
    Vec3 forward{0, 0, 1};
    if (auto camera = engine_.Scenes().MainCamera()) {
        const Vec3 f = Flat(camera->Object().Forward());
        // A camera looking straight down has no flat forward; its up vector then points to the top
        // of the screen.
        forward = f.Length() > 1e-3f ? f.Normalized() : Flat(camera->Object().Up()).Normalized();
    }
    // With the camera facing +z, right is +x, so a walk towards +x sets Horizontal to 1 and
    // Vertical to 0.
    const Vec3 right = Cross(Vec3::Up(), forward);
    input.SetAxis(kHorizontal, Dot(direction, right));
    input.SetAxis(kVertical, Dot(direction, forward));
}

void PilotControls::Press(platform::KeyCode key) { engine_.Input().Press(key); }

// False when no active button has that name or when the click is not taken. HunterPilot::Tick then
// tries again after 0.25 seconds instead of waiting out its full swing interval.
bool PilotControls::Tap(const SceneObject& character, std::string_view name) {
    // Hidden controls are not on screen: only active buttons are looked at.
    for (const auto& button : character.GetComponentsInChildren<platform::Button>())
        if (platform::Button* b = button.Get(); b && b->Object().Name() == name) {
            const bool taken = b->Click();
            // The button's handlers have run: what the senses took in may be out of date.
            if (senses_) senses_->Forget();
            return taken;
        }
    return false;
}

bool PilotControls::Throw(const SceneObject& character) {
    if (touchScreen_) return Tap(character, "ThrowButton");
    Press(platform::KeyCode::E);
    // A key press gives no answer, so it counts as done; only the touch button can report a
    // refusal.
    return true;
}

bool PilotControls::Swing(const SceneObject& character) {
    if (touchScreen_) return Tap(character, "AttackButton");
    Press(platform::KeyCode::B);
    return true;
}

// Returns a flat direction towards the next point of the plan, or zero on arrival, which
// HunterPilot takes as nobody being there. The stuck check comes before planning, so a sidestep
// under way is not overruled by a new plan.
Vec3 Route::Steer(PilotSenses& senses, Vec3 me, Vec3 goal, double now, float arrive) {
    if (FlatDistance(me, goal) <= arrive) {
        points_.clear();
        return {};
    }
    // Seconds: a walk is planned afresh this often, and counts as stuck after this long still.
    constexpr double kReplanEvery = 1.0, kStuckAfter = 0.6, kUnstickFor = 0.4;
    // Measured from the last marked spot, not from the last frame, so trembling in place does not
    // count as moving while slow steady steps add up.
    if (FlatDistance(me, lastPosition_) > 0.15f) {
        lastPosition_ = me;
        lastMovedAt_ = now;
    }
    if (now < unstickUntil_) return unstick_;
    if (now - lastMovedAt_ > kStuckAfter) {
        // A step aside, drawn from the peer's generator, frees a character pressed into a corner.
        const float angle = senses.Engine().Random().Range(0.0f, 6.2831853f);
        unstick_ = {std::sin(angle), 0, std::cos(angle)};
        unstickUntil_ = now + kUnstickFor;
        // Restarts the clock: a sidestep begun at 10.0 lasts until 10.4, and a character that
        // still has not moved tries a new angle just after 10.6. The old points are dropped, since
        // the walk goes on from another place.
        lastMovedAt_ = now;
        points_.clear();
        return unstick_;
    }
    // A goal that drifts by 0.5 or less keeps the current plan, for a second at most.
    if (points_.empty() || FlatDistance(goal, goal_) > 0.5f || now - plannedAt_ > kReplanEvery) {
        goal_ = goal;
        plannedAt_ = now;
        engine::NavPath path = senses.Path(me, goal);
        points_ = path.points;
        if (!points_.empty()) points_.erase(points_.begin());  // where it stands
        // With no usable path it heads straight for the goal. This also keeps points_ from being
        // empty, which front() below depends on.
        if (points_.empty() || path.status == platform::NavPathStatus::None) points_ = {goal};
        // The mesh may not know a door stands open: from the path's end, straight on.
        else if (path.status == platform::NavPathStatus::Partial) points_.push_back(goal);
    }
    while (points_.size() > 1 && FlatDistance(me, points_.front()) < 0.35f) points_.erase(points_.begin());
    // Points already reached were dropped above, but the last one is kept, so there is one to head
    // for.
    return FlatDirection(me, points_.front());
}

}  // namespace app
