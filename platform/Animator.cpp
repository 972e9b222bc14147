#include "platform/Animator.h"

#include <algorithm>

#include "platform/GameClock.h"
#include "platform/SceneObject.h"

namespace platform {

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
    current += (target - current) * std::min(1.0f, deltaSeconds / dampSeconds);
}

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

void Animator::OnFrame() {
    if (playing_ < 0) return;
    clipTime_ += Clock().DeltaTime();
    const int clipIndex = playing_;
    // Events in time order; a handler may start another clip, which ends this pass.
    std::vector<AnimationClip::Moment> moments = clips_[clipIndex].events;
    std::stable_sort(moments.begin(), moments.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    const float reached = std::min(clipTime_, clips_[clipIndex].length);
    while (firedEvents_ < moments.size() && moments[firedEvents_].time <= reached) {
        AnimationEvent event = moments[firedEvents_].event;
        ++firedEvents_;
        for (const auto& c : Object().ComponentList()) ComponentHooks::AnimationEventReached(*c, event);
        if (playing_ != clipIndex || clipTime_ == 0) return;
    }
    if (clipTime_ >= clips_[clipIndex].length) {
        playing_ = -1;
        clipTime_ = 0;
        firedEvents_ = 0;
    }
}

}  // namespace platform
