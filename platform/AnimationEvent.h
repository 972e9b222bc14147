#pragma once

namespace platform {

/// The named moments an animation clip calls on the components of its object.
enum class AnimationEvent {
    AttackEvent,        ///< a swing reaches the target
    EnableAttack,       ///< a swing may hit from now on
    ThrowEvent,         ///< the stone leaves the hand
    PlayFootStepAudio,  ///< a foot touches the ground
};

/// The event's name as clips and logs write it.
constexpr const char* AnimationEventName(AnimationEvent e) {
    switch (e) {
        case AnimationEvent::AttackEvent: return "AttackEvent";
        case AnimationEvent::EnableAttack: return "EnableAttack";
        case AnimationEvent::ThrowEvent: return "ThrowEvent";
        case AnimationEvent::PlayFootStepAudio: return "PlayFootStepAudio";
    }
    return "?";
}

}  // namespace platform
