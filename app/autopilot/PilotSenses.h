#pragma once
// What a player at the device sees and does, for the autopilot: the senses read the scene the
// way a person reads the screen (its own character, characters and pick-ups in sight, the labels,
// the map it knows), and the controls write only what a person gives: the move axes, relative to
// the camera, and key presses. Neither calls a gameplay component.
//
// Which copies act: the peer the autopilot sits on; it sees that peer's copies and drives only
// that peer's input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "content/MapData.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/navigation/NavigationSystem.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/InputDevice.h"
#include "platform/Math.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"

namespace app {

/// Tells whether a component is a T (its class or a base of it) by its class, working each class
/// out once: the senses look at every component of a character's tree several times a frame,
/// and a character's tree holds dozens of classes, so the answers are kept in a small table
/// found by the type record's address rather than in a list walked from the start.
template <class T>
class ComponentKind {
public:
    bool Is(const platform::Component& c) {
        const std::type_info* type = &typeid(c);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = SlotOf(type, mask);; i = (i + 1) & mask) {
            if (slots_[i].type == type) return slots_[i].is;
            if (!slots_[i].type) break;
        }
        const bool is = dynamic_cast<const T*>(&c) != nullptr;
        Keep(type, is);
        return is;
    }

private:
    struct Slot {
        const std::type_info* type = nullptr;
        bool is = false;
    };
    static std::size_t SlotOf(const std::type_info* type, std::size_t mask) {
        // Type records are a few words apart: the low bits say nothing, the next ones spread them.
        return (reinterpret_cast<std::uintptr_t>(type) >> 4) & mask;
    }
    void Keep(const std::type_info* type, bool is) {
        if (2 * (++count_) > slots_.size()) {
            // At most half full, so that a search meets an empty slot soon.
            std::vector<Slot> old(slots_.size() * 2);
            old.swap(slots_);
            for (const Slot& slot : old)
                if (slot.type) Put(slot.type, slot.is);
        }
        Put(type, is);
    }
    void Put(const std::type_info* type, bool is) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = SlotOf(type, mask);
        while (slots_[i].type) i = (i + 1) & mask;
        slots_[i] = {type, is};
    }
    /// By type record: a class with two records (one per shared library) is merely kept twice.
    /// A power of two long.
    std::vector<Slot> slots_ = std::vector<Slot>(64);
    std::size_t count_ = 0;
};

/// Distances in world units, angles in degrees.
struct SightSettings {
    float eyeHeight = 1.7f;    ///< above the feet, where sight lines start and end (over the cage key)
    float range = 22;          ///< nothing further is seen
};

class PilotSenses {
public:
    PilotSenses(engine::Engine& engine, std::shared_ptr<const content::MapData> map);

    /// This peer's own character (a "Player" or an "Enemy" its view owns), or nullptr.
    platform::SceneObject* Me();
    const content::MapData& Map() const { return *map_; }

    /// Nothing solid that blocks the eye lies between the two points (jail bars and characters
    /// do not; walls, crates and closed doors do). Each line is cast once a frame, and again once
    /// something has moved (see Forget).
    bool ClearLine(platform::Vec3 from, platform::Vec3 to);
    /// `other` stands in sight of `viewer`: within range, shown (not hidden), with a clear line
    /// between their eyes.
    bool Sees(const platform::SceneObject& viewer, const platform::SceneObject& other);
    /// Characters with `tag` in sight of this peer's character, nearest first.
    std::vector<platform::SceneObject*> CharactersInSight(const char* tag);
    /// The first of CharactersInSight(tag) that `wanted` takes, or nullptr. Only characters
    /// `wanted` takes are looked at, nearest first, up to the first in sight: a sight line costs
    /// far more than `wanted`, which must only read.
    platform::SceneObject* NearestInSight(const char* tag, const std::function<bool(const platform::SceneObject&)>& wanted);
    /// Some character with `tag` that `wanted` takes is in sight; looked at as NearestInSight.
    bool AnyInSight(const char* tag, const std::function<bool(const platform::SceneObject&)>& wanted);
    /// Live objects with `tag` in sight of this peer's character (keys and items lie on the
    /// floor), leaving out those `skip` takes without looking at them.
    std::vector<platform::SceneObject*> ObjectsInSight(const char* tag,
                                                       const std::function<bool(const platform::SceneObject&)>& skip = {});
    /// The first object on the floor-level line `reach` units ahead of the character, as the
    /// character's own look line finds it; nullptr when nothing is there.
    platform::SceneObject* InFront(const platform::SceneObject& me, float reach);

    /// Inside the jail's walls.
    bool InJail(platform::Vec3 position) const;
    /// The side's keys, as the key list on the screen shows them.
    bool HoldsKey(int colour);
    /// The item count shows all three.
    bool HoldsAllItems();
    /// The match clock runs and no game-over has come.
    bool MatchRunning() const;
    bool MatchOver() const;

    /// The door of a colour (1 Blue, 2 Red, 3 Green), as the map places it, or nullptr.
    platform::SceneObject* Door(int colour);
    bool DoorOpen(const platform::SceneObject& door);
    /// The first collider on `object` or below it, as GetComponentInChildren finds it (depth
    /// first, on active objects), or nullptr.
    platform::Collider* ColliderOf(const platform::SceneObject& object);
    platform::SceneObject* Tagged(const char* tag);

    /// A walk round walls and closed doors from `from` to `to`.
    engine::NavPath Path(platform::Vec3 from, platform::Vec3 to);
    engine::Engine& Engine() { return engine_; }

    /// What was found by tag and seen is taken once a frame, since nothing the pilot reads moves
    /// within its own frame; after something that runs the game's own code at once (a tap on an
    /// on-screen button), and once destroyed objects have been removed, it is taken afresh.
    void Forget() { ++forgotten_; }

    SightSettings sight;

private:
    /// The text of the screen label named `name` ("Keys", "Items", …) where it stands, or nullptr
    /// when there is none.
    /// Valid until the label changes: read it at once.
    const std::string* LabelText(const char* name);
    /// The label named `label` shows `part`.
    bool Shows(const char* label, const char* part);
    /// One frame's look at the objects with one tag.
    struct TagLook {
        std::int64_t frame = -1;
        unsigned forgotten = 0;
        std::uint64_t removals = 0;  ///< the scene's count then: inSight's objects are still there
        engine::Scene::TagListing listing = nullptr;  ///< where the scene lists the tag, found once
        /// Plain pointers, good while the scene's count of removals stays at `removals`.
        std::vector<platform::SceneObject*> tagged;
        /// The one whose sight `judged`, `byDistance` and `inSight` tell of; taken afresh for another.
        const platform::SceneObject* viewer = nullptr;
        /// Whether each character the viewer looked at was in sight: each sight line once a frame.
        std::vector<std::pair<const platform::SceneObject*, bool>> judged;
        bool ordered = false;
        bool unordered = false;  ///< a distance that is no number: byDistance is no order at all
        std::vector<platform::SceneObject*> byDistance;  ///< the tagged characters but the viewer, nearest first
        std::vector<std::pair<float, platform::SceneObject*>> keyed;  ///< Order's sort: each distance worked out once
        bool sightTaken = false;
        std::vector<platform::SceneObject*> inSight;  ///< CharactersInSight's answer, nearest first
    };
    /// The look at `tag` for this frame, its list of tagged objects taken, and what was judged
    /// of them kept while `viewer` stays the one who looks.
    TagLook& LookAt(std::string_view tag, const platform::SceneObject* viewer = nullptr);
    /// Sees(viewer, other), judged once per look.
    bool Judged(TagLook& look, const platform::SceneObject& viewer, const platform::SceneObject& other);
    /// Fills look.byDistance from the viewer's position.
    void Order(TagLook& look, const platform::SceneObject& viewer);

    engine::Engine& engine_;
    std::shared_ptr<const content::MapData> map_;
    platform::Bounds jail_;
    /// Screen labels by name, found once: a search of every label in the scene each frame
    /// costs more than the rest of the autopilot. Only a few are read, so the list is walked.
    std::vector<std::pair<std::string, platform::Handle<platform::TextLabel>>> labels_;
    platform::Handle<platform::SceneObject> me_;
    platform::LayerMask sightMask_ = 0;
    platform::LayerMask lookMask_ = 0;
    /// By tag; entries stay (a handful of tags), their contents are retaken each frame. Each
    /// look is held by pointer: a caller keeps its look while it asks about another tag.
    std::vector<std::pair<std::string, std::unique_ptr<TagLook>>> looks_;
    /// This frame's sight lines and whether each was clear: a character and a part of it that
    /// carries its tag stand on one spot, and are seen along one line.
    struct Line {
        platform::Vec3 from, to;
        bool clear = false;
    };
    struct LineLook {
        std::int64_t frame = -1;
        unsigned forgotten = 0;
        std::uint64_t removals = 0;
        std::uint64_t transformChanges = 0;
        std::vector<Line> lines;
    } lines_;
    unsigned forgotten_ = 0;
    ComponentKind<platform::Renderer> renderers_;
    ComponentKind<platform::Collider> colliders_;
};

/// Writes this peer's input as a person's thumbs would. On a touch screen the throw and the
/// swing go through the character's on-screen buttons, as a finger gives them; an interaction
/// stays on P there too, since the match scene shows no button for it.
class PilotControls {
public:
    /// `senses`, when given, are told to look afresh after each tap.
    explicit PilotControls(engine::Engine& engine, bool touchScreen = false, PilotSenses* senses = nullptr)
        : engine_(engine), touchScreen_(touchScreen), senses_(senses) {}
    bool TouchScreen() const { return touchScreen_; }
    /// Pushes the move stick towards a world direction (flattened), full tilt; zero stands.
    void Walk(platform::Vec3 worldDirection);
    void Stand() { Walk({}); }
    /// The key goes down in the next frame.
    void Press(platform::KeyCode key);
    /// A finger on the on-screen button `name` among the character's own controls: only one
    /// that shows and can be pressed takes it; false when none did.
    bool Tap(const platform::SceneObject& character, std::string_view name);
    /// A stone: E, or the throw button on a touch screen; false when the button would not take it.
    bool Throw(const platform::SceneObject& character);
    /// A bat swing: B, or the attack button on a touch screen; false as for Throw.
    bool Swing(const platform::SceneObject& character);

private:
    engine::Engine& engine_;
    bool touchScreen_ = false;
    PilotSenses* senses_ = nullptr;
};

/// Follows a planned walk to a goal, planning again when the goal moves, now and then (doors
/// open and close), and when the character stops getting anywhere.
class Route {
public:
    /// The direction to walk now to reach `goal`, or zero once within `arrive` units of it.
    platform::Vec3 Steer(PilotSenses& senses, platform::Vec3 me, platform::Vec3 goal, double now, float arrive = 0.4f);
    void Forget() { points_.clear(); }

private:
    std::vector<platform::Vec3> points_;
    platform::Vec3 goal_;
    double plannedAt_ = -1e9;
    platform::Vec3 lastPosition_;
    double lastMovedAt_ = 0;
    double unstickUntil_ = -1;
    platform::Vec3 unstick_;
};

inline platform::Vec3 Flat(platform::Vec3 v) { return {v.x, 0, v.z}; }
inline float FlatDistance(platform::Vec3 a, platform::Vec3 b) { return Flat(a - b).Length(); }
/// The flattened unit direction from `from` to `to`, or zero when they stand on one spot.
inline platform::Vec3 FlatDirection(platform::Vec3 from, platform::Vec3 to) {
    const platform::Vec3 d = Flat(to - from);
    return d.Length() < 1e-4f ? platform::Vec3{} : d.Normalized();
}

}  // namespace app
