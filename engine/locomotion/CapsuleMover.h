#pragma once
// Collide-and-slide of an upright capsule against the immovable solids of the simulation (the
// obstacles: colliders without a rigid body of their own). Bodies, moving or kinematic, and
// trigger volumes are not in its way. Only the locomotion sources include this.
//
// One step: push out of whatever the capsule overlaps; on the ground, slide the walk along what
// it meets (trying once more from a ledge's height when blocked) and keep to the floor below;
// in the air, fall under gravity and slide along what it meets until it lands. Every sweep
// stops at the first contact, so no step passes through anything, however long it is.
//
// A capsule standing still on the ground, where the last step standing still left it, among
// obstacles that have not changed since, ends that step where the last one ended, and is not
// tested again.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/locomotion/MoverSettings.h"
#include "platform/Math.h"

namespace engine {

class Simulation;
class WorkRecorder;

/// Puts into `found` the simulation's obstacles whose bounds overlap `box`, and perhaps a few
/// near it, as they are placed now (PhysicsSystem::ObstaclesNear).
using ObstacleFinder = std::function<void(const platform::Bounds& box, std::vector<const btCollisionObject*>& found)>;

class CapsuleMover {
public:
    explicit CapsuleMover(MoverSettings settings = {});
    ~CapsuleMover();
    CapsuleMover(const CapsuleMover&) = delete;
    CapsuleMover& operator=(const CapsuleMover&) = delete;

    MoverSettings& Settings() { return settings_; }
    /// The capsule: `radius`, and half the distance between its cap centres.
    void SetShape(float radius, float halfSegment);

    /// One step of `seconds`. The capsule, centred at `centre`, walks by `walk` (world units
    /// for this step, horizontal) and falls by `gravity` (units per second squared, negative
    /// down); `self`, the body it belongs to (may be null), and the obstacles exempt from that
    /// body are not in its way. `nearby` (may be empty) finds the obstacles near a test, so
    /// that a test with one obstacle or none in its way skips Bullet's search. Returns the new
    /// centre.
    platform::Vec3 Step(Simulation& sim, const ObstacleFinder& nearby, const btCollisionObject* self,
                        platform::Vec3 centre, platform::Vec3 walk, float gravity, float seconds, MoverState& state);

private:
    struct Hit {
        float distance = 0;     ///< along the sweep
        platform::Vec3 normal;  ///< of the surface met, towards the capsule
        platform::Vec3 point;
    };
    struct Slid {
        platform::Vec3 end;
        bool blocked = false;  ///< something cut the move short
        bool ceiling = false;  ///< it met something above
    };

    std::optional<Hit> Sweep(platform::Vec3 from, platform::Vec3 to) const;
    /// The first surface a ray meets within `length`.
    std::optional<Hit> Ray(platform::Vec3 from, platform::Vec3 direction, float length) const;
    /// How far along a sweep the capsule may go to keep the skin between it and the surface.
    float Advance(const Hit& hit, platform::Vec3 direction) const;
    /// Slides `delta` from `centre`. On the ground, steep surfaces count as upright walls, so
    /// that they stop the walk instead of being climbed.
    Slid Slide(platform::Vec3 centre, platform::Vec3 delta, bool onGround) const;
    /// A ground slide, or, when blocked, the same slide from a ledge's height set down again,
    /// whichever gets further.
    platform::Vec3 StepSlide(platform::Vec3 centre, platform::Vec3 delta) const;
    /// The capsule set down on ground found within `reach` below, or nothing.
    std::optional<platform::Vec3> GroundBelow(platform::Vec3 centre, float reach) const;
    /// The height of the ground the capsule stands on at this hit, or nothing when it cannot
    /// stand there. The rounded bottom meets a ledge's edge at a slant; there the face beyond
    /// the edge decides, and its height is the ledge's.
    std::optional<float> GroundHeight(const Hit& hit, platform::Vec3 centre) const;
    bool Walkable(platform::Vec3 normal) const;
    platform::Vec3 Depenetrate(platform::Vec3 centre) const;
    /// The obstacles in the way of the capsule over a straight move from `from` by `delta`, as
    /// Bullet's test of it would take them, when there are at most `most`; nothing when there
    /// are more, or when no finder was given.
    std::optional<int> FewInTheWay(platform::Vec3 from, platform::Vec3 delta, int most) const;

    /// The last grounded step that did not walk: where it began and ended, and what it
    /// depended on.
    struct StandingStep {
        bool known = false;
        platform::Vec3 from;
        platform::Vec3 to;
        bool grounded = false;  ///< after it
        std::uint64_t obstacles = 0;
        const btCollisionObject* self = nullptr;
        MoverSettings settings;
    };

    MoverSettings settings_;
    StandingStep standing_;
    float radius_ = 0.5f;
    float halfSegment_ = 0.5f;
    std::unique_ptr<btCapsuleShape> shape_;
    /// The capsule as an object for overlap tests; never in the world.
    std::unique_ptr<btCollisionObject> probe_;
    // Set for the duration of Step.
    btCollisionWorld* world_ = nullptr;
    const ObstacleFinder* nearby_ = nullptr;
    /// What the finder gave for nearBox_, a box grown around the step's first test: the step's
    /// later tests lie within it mostly, and take their candidates from it instead of asking
    /// again. Obstacles do not move during a step; the next step asks afresh.
    mutable std::vector<const btCollisionObject*> found_;
    mutable platform::Bounds nearBox_;
    mutable bool nearKnown_ = false;
    mutable std::vector<const btCollisionObject*> inTheWay_;  ///< what FewInTheWay last found
    const btCollisionObject* self_ = nullptr;
    WorkRecorder* recorder_ = nullptr;
};

}  // namespace engine
