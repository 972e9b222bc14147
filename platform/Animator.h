#pragma once
// Animation state of one object: bool, float and trigger parameters by numeric id, and clips.
// Setting a trigger that starts a clip plays that clip; as it plays, its events reach every
// component of the object (OnAnimationEvent) at their moments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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

    void AddClip(AnimationClip clip) { clips_.push_back(std::move(clip)); }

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
};

}  // namespace platform
