/*
 * Plays at most one triggered clip at a time, with a walk-run cycle beneath it, and calls the
 * events each frame passes. OnFrame picks which of the two moves on; SetTrigger starts a clip at
 * time zero. Event handlers may call back into the animator, so both passes hold their own
 * reference to the firing order and check the state again after each event.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/GameClock.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {

using Order = std::vector<std::pair<float, AnimationEvent>>;

/// A triggered clip's events by their time, those at the same time as the clip lists them.
std::shared_ptr<const Order> ByTime(const AnimationClip& clip) {
    std::vector<AnimationClip::Moment> moments = clip.events;
    std::stable_sort(moments.begin(), moments.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    auto order = std::make_shared<Order>();
    for (const auto& m : moments) order->emplace_back(m.time, m.event);
    return order;
}

/// A gait's events by their place in its cycle, in (0, 1]: a moment at the cycle's start is the
/// same as one at its end.
std::shared_ptr<const Order> ByPlaceInCycle(const AnimationClip& gait) {
    auto place = [&](const AnimationClip::Moment& m) {
        // Needs a positive length, which SetLocomotion has checked. In a cycle of 1 second, 1.25
        // maps to 0.25, and both 0 and 1 map to 1; negative times count as 0.
        const float u = std::fmod(std::max(0.0f, m.time) / gait.length, 1.0f);
        return u <= 0 ? 1.0f : u;
    };
    std::vector<AnimationClip::Moment> moments = gait.events;
    std::stable_sort(moments.begin(), moments.end(), [&](const auto& a, const auto& b) { return place(a) < place(b); });
    auto order = std::make_shared<Order>();
    for (const auto& m : moments) order->emplace_back(place(m), m.event);
    return order;
}

}  // namespace

void Animator::AddClip(AnimationClip clip) {
    // Must come before the move below, which empties the clip. Both lists grow together, so one
    // index serves both.
    clipOrders_.push_back(ByTime(clip));
    clips_.push_back(std::move(clip));
}

bool Animator::GetBool(int id) const {
    auto it = bools_.find(id);
    return it != bools_.end() && it->second;
}

float Animator::GetFloat(int id) const {
    auto it = floats_.find(id);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetFloat(int id, float target, float dampSeconds, float deltaSeconds) {
    if (dampSeconds <= 0) {
        floats_[id] = target;
        return;
    }
    float& current = floats_[id];
    // Covers a share of the remaining distance: from 0 towards 1 with 0.1 s damping and 0.02 s
    // frames it reaches 0.2, then 0.36. The cap at 1 keeps a long frame from overshooting.
    current += (target - current) * std::min(1.0f, deltaSeconds / dampSeconds);
}

// The first clip added for this trigger wins. It starts from the beginning even when it, or
// another clip, is already playing.
void Animator::SetTrigger(int id) {
    ++triggerCounts_[id];
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].startTrigger != id) continue;
        triggers_.erase(id);
        playing_ = static_cast<int>(i);
        clipTime_ = 0;
        firedEvents_ = 0;
        return;
    }
    triggers_[id] = true;
}

std::string_view Animator::PlayingClip() const {
    return playing_ < 0 ? std::string_view() : std::string_view(clips_[playing_].name);
}

int Animator::TriggerCount(int id) const {
    auto it = triggerCounts_.find(id);
    return it == triggerCounts_.end() ? 0 : it->second;
}

void Animator::SetLocomotion(LocomotionCycle cycle) {
    auto bad = [](float v) { return !std::isfinite(v) || v <= 0; };
    // These checks protect later divisions: by the clip lengths, by the speed, and in Gait by the
    // difference of the two speeds.
    if (bad(cycle.walk.length) || bad(cycle.run.length) || bad(cycle.walkSpeed) || bad(cycle.runSpeed) ||
        !(cycle.runSpeed > cycle.walkSpeed) || !std::isfinite(cycle.movingAbove)) {
        Log().Error("Animator on " + Object().Name() +
                    ": a locomotion cycle needs positive clip lengths and speeds, the run faster than the walk; "
                    "the body keeps no cycle");
        hasLocomotion_ = false;
        striding_ = false;
        return;
    }
    locomotion_ = std::move(cycle);
    // Both orders are built from the stored copy, as `cycle` has been moved from.
    walkOrder_ = ByPlaceInCycle(locomotion_.walk);
    runOrder_ = ByPlaceInCycle(locomotion_.run);
    hasLocomotion_ = true;
    // Also ends a stride pass in progress when a handler calls this, since that pass tests
    // striding_ after each event.
    striding_ = false;
    stridePhase_ = 0;
}

const AnimationClip& Animator::Gait(float speed, float* runWeight) const {
    // With a walk of 1.5 and a run of 4.5, speed 3.75 gives 0.75, so the run is chosen; an exact
    // 0.5 also picks the run.
    const float w = std::clamp((speed - locomotion_.walkSpeed) / (locomotion_.runSpeed - locomotion_.walkSpeed), 0.0f, 1.0f);
    if (runWeight) *runWeight = w;
    return w < 0.5f ? locomotion_.walk : locomotion_.run;
}

float Animator::CycleSeconds(float speed) const {
    // The negated comparison catches NaN as well as zero and negative speeds.
    if (!hasLocomotion_ || !(speed > 0) || !std::isfinite(speed)) return std::numeric_limits<float>::infinity();
    float w = 0;
    Gait(speed, &w);
    // With lengths 1.0 and 0.7 and speeds 1.5 and 4.5, speed 3 gives 0.85 s; speed 6 keeps the
    // run's length and gives 0.7 × 4.5 / 6 = 0.525 s.
    const float length = locomotion_.walk.length + (locomotion_.run.length - locomotion_.walk.length) * w;
    const float natural = locomotion_.walkSpeed + (locomotion_.runSpeed - locomotion_.walkSpeed) * w;
    // Within the blend `natural` is the speed itself; outside it the clip plays faster or slower.
    return length * natural / speed;
}

std::string_view Animator::LocomotionClip() const {
    if (!striding_) return {};
    return Gait(GetFloat(locomotion_.speedParameter)).name;
}

void Animator::Raise(AnimationEvent event) {
    for (const auto& c : Object().ComponentList()) ComponentHooks::AnimationEventReached(*c, event);
}

void Animator::StepLocomotion(float seconds) {
    if (!hasLocomotion_ || !(GetFloat(locomotion_.forwardParameter) > locomotion_.movingAbove)) {
        striding_ = false;
        stridePhase_ = 0;
        return;
    }
    if (!striding_) {
        striding_ = true;
        stridePhase_ = 0;
    }
    const float speed = GetFloat(locomotion_.speedParameter);
    const float cycle = CycleSeconds(speed);
    if (!std::isfinite(cycle)) return;  // a body that stands still holds its stride
    // A long frame passes each footfall once at most.
    const float from = stridePhase_;
    // From 0.9, a step of 0.2 gives 1.1: the first lap covers 0.9 to 1, the second 0 to 0.1, and
    // the stored phase is 0.1.
    const float to = from + std::min(1.0f, seconds / cycle);
    stridePhase_ = to >= 1 ? to - 1 : to;
    // Gait returns a reference to one of the two members, so its address tells which gait it is.
    const std::shared_ptr<const FiringOrder> order = &Gait(speed) == &locomotion_.walk ? walkOrder_ : runOrder_;
    for (int lap = 0; lap < 2; ++lap) {
        const float lo = lap == 0 ? from : 0.0f;
        const float hi = lap == 0 ? std::min(to, 1.0f) : to - 1;
        if (hi <= lo) continue;
        for (const auto& [u, event] : *order) {
            // The lower end is excluded and the upper included, so an event exactly where one
            // frame stops fires then and not again in the next.
            if (u <= lo || u > hi) continue;
            Raise(event);
            // A handler that started a clip hands the body over to it.
            if (playing_ >= 0 || !striding_) return;
        }
    }
}

void Animator::OnFrame() {
    if (playing_ < 0) {
        StepLocomotion(Clock().DeltaTime());
        return;
    }
    // A triggered clip takes over; the stride starts afresh once it is done.
    striding_ = false;
    stridePhase_ = 0;
    clipTime_ += Clock().DeltaTime();
    const int clipIndex = playing_;
    // Events in time order; a handler may start another clip, which ends this pass.
    const std::shared_ptr<const FiringOrder> order = clipOrders_[static_cast<std::size_t>(clipIndex)];
    const FiringOrder& moments = *order;
    // Capped at the clip's length: in a 1 second clip, an event at 1.0 still fires when the frame
    // reaches 1.05, but one placed at 1.02 never does.
    const float reached = std::min(clipTime_, clips_[clipIndex].length);
    while (firedEvents_ < moments.size() && moments[firedEvents_].first <= reached) {
        AnimationEvent event = moments[firedEvents_].second;
        // Counted before the call: a handler that starts a clip resets this to 0, and counting
        // afterwards would skip the new clip's first event.
        ++firedEvents_;
        Raise(event);
        // A zero clip time reveals that a handler restarted this same clip, which leaves playing_
        // unchanged.
        if (playing_ != clipIndex || clipTime_ == 0) return;
    }
    // Runs after the events, so those due in the last frame are not lost; the walk-run cycle
    // resumes on the next frame.
    if (clipTime_ >= clips_[clipIndex].length) {
        playing_ = -1;
        clipTime_ = 0;
        firedEvents_ = 0;
    }
}

}  // namespace platform
