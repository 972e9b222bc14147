#pragma once
// What a survivor character needs to throw stones and to sound its steps, added to the
// character's object by its template:
// - "ThrowControls", the throw controls canvas (hidden; shown to the owner), with the button
//   "ThrowButton" and the cool-down bar "ThrowProgress" (hidden);
// - "LaunchPoint" in the right hand and "Crosshair", the aim point ahead of the character;
// - "CrossImage", the crosshair on the owner's screen (hidden; shown to the owner);
// - the throw clips "Throw" and "StandingThrow" on the character's Animator (the one it has, or
//   a new one), each raising ThrowEvent kThrowReleaseSeconds after it starts;
// - Throw, its sound on the child "ThrowAudio", and FootSteps with three step clips on the
//   child "FootStepAudio". The sounds sit on children because the character's own first audio
//   source is its enemy warning.
// Call it once the template has added its Animator, if it adds one.

#include "platform/SceneObject.h"

namespace content {

/// When the stone leaves the hand, seconds after a throw clip starts.
inline constexpr float kThrowReleaseSeconds = 0.4f;
/// How long a throw clip lasts, seconds.
inline constexpr float kThrowClipSeconds = 1.0f;

void AddThrowParts(platform::SceneObject& character);

}  // namespace content
