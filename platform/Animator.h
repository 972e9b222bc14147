#pragma once
// Animation state of one object: bool, float and trigger parameters by numeric id, and clips.
// Setting a trigger that starts a clip plays that clip; as it plays, its events reach every
// component of the object (OnAnimationEvent) at their moments.
//
// Beneath the triggered clips lies the locomotion cycle (SetLocomotion): while its forward
// parameter says the body moves, a looping walk-run cycle plays at a pace that its speed
// parameter sets, and its events (footfalls) reach the components at their places in the stride.
// A triggered clip takes over while it plays; the cycle starts afresh after it. The animator reads
// only its own parameters: whoever sets them on a copy decides what that copy shows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/AnimationEvent.h"
#include "platform/Component.h"

namespace platform {

struct AnimationClip {
    struct Moment {
        float time = 0;  ///< seconds from the clip's start
        AnimationEvent event{};
    };
    std::string name;
    float length = 1;         ///< seconds
    int startTrigger = 0;     ///< Animator::StringToHash of the trigger that starts it
    std::vector<Moment> events;
};

/// A looping walk-run cycle. Each clip is one cycle of its gait at its own speed; between the two
/// speeds the cycle's length blends from the walk's to the run's, below the walk and above the run
/// that clip plays slower or faster, so a stride covers the same ground at any pace. Events are
/// placed by their time within their clip; the events of the gait that weighs more fire.
struct LocomotionCycle {
    int forwardParameter = 0;  ///< StringToHash of the float that says how much the body moves forward (−1 … 1)
    float movingAbove = 0.1f;  ///< forward amounts above this walk; at or below it the body stands
    int speedParameter = 0;    ///< StringToHash of the float holding the body's ground speed, units per second
    AnimationClip walk;        ///< one cycle at walkSpeed; its startTrigger is not used
    float walkSpeed = 1.5f;    ///< units per second
    AnimationClip run;         ///< one cycle at runSpeed
    float runSpeed = 4.5f;     ///< units per second, above walkSpeed
};

class Animator : public Component {
public:
    /// The id of a parameter name (a 32-bit FNV-1a hash).
    static constexpr int StringToHash(std::string_view name) {
        std::uint32_t h = 2166136261u;
        for (char c : name) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        return static_cast<int>(h);
    }

    void AddClip(AnimationClip clip);
    /// Puts the locomotion cycle beneath the clips, replacing any there was.
    void SetLocomotion(LocomotionCycle cycle);

    /// Whether the clips' own motion moves the object; on unless switched off. The headless
    /// clips carry no motion, so here it is a setting that a port's engine honours and views show.
    bool applyRootMotion = true;

    void SetBool(int id, bool value) { bools_[id] = value; }
    bool GetBool(int id) const;
    void SetFloat(int id, float value) { floats_[id] = value; }
    /// Moves the parameter towards `target`, taking about `dampSeconds` to get there, for a frame
    /// of `deltaSeconds`.
    void SetFloat(int id, float target, float dampSeconds, float deltaSeconds);
    float GetFloat(int id) const;
    /// Starts the clip bound to this trigger; without such a clip the trigger stays set until
    /// reset.
    void SetTrigger(int id);
    void ResetTrigger(int id) { triggers_.erase(id); }
    bool IsTriggerSet(int id) const { return triggers_.count(id) != 0; }

    /// The playing clip's name, or "" when none plays.
    std::string_view PlayingClip() const;
    /// Seconds into the playing clip.
    float ClipTime() const { return clipTime_; }
    /// How often the trigger was set, for views and tests.
    int TriggerCount(int id) const;
    /// The locomotion gait that plays now ("" while the body stands, a triggered clip plays or
    /// there is no cycle): the name of the clip that weighs more.
    std::string_view LocomotionClip() const;
    /// Seconds one locomotion cycle takes at `speed` (units per second); endless at speed 0.
    float CycleSeconds(float speed) const;

protected:
    void OnFrame() override;

private:
    std::unordered_map<int, bool> bools_;
    std::unordered_map<int, float> floats_;
    std::unordered_map<int, bool> triggers_;
    std::unordered_map<int, int> triggerCounts_;
    std::vector<AnimationClip> clips_;
    int playing_ = -1;  ///< index into clips_
    float clipTime_ = 0;
    std::size_t firedEvents_ = 0;  ///< events of the playing clip already called

    /// The locomotion's gait at `speed`: the clip that weighs more, and the blend weight of the run.
    const AnimationClip& Gait(float speed, float* runWeight = nullptr) const;
    /// Moves the locomotion cycle on by `seconds`, raising the footfalls it passes.
    void StepLocomotion(float seconds);
    void Raise(AnimationEvent event);

    bool hasLocomotion_ = false;
    LocomotionCycle locomotion_;
    bool striding_ = false;  ///< the cycle plays
    float stridePhase_ = 0;  ///< 0 … 1 of the cycle

    /// A clip's events in the order they fire, each at its place in the clip: seconds into a
    /// triggered clip, the part of the cycle (0 … 1] for a gait. Clips do not change once given,
    /// so each order is worked out once; a pass holds the one it started with, whatever its
    /// handlers give the animator meanwhile.
    using FiringOrder = std::vector<std::pair<float, AnimationEvent>>;
    std::vector<std::shared_ptr<const FiringOrder>> clipOrders_;  ///< by index into clips_
    std::shared_ptr<const FiringOrder> walkOrder_, runOrder_;
};

}  // namespace platform
