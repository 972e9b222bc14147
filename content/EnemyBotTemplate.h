#pragma once
// The enemy bot: a networked upright capsule on layer "Enemy" tagged "Enemy" (survivors and
// survivor bots see it only so), walked by its navigation agent on the master client and shown
// to the other peers by the transform synchroniser, with the animation driver, its clips and its
// walk-run cycle (footfalls), the bot's behaviour (AICharacterControl), the bat's hit volume
// (AiBatManager), the stone-hit volume (EnemyAIDamage) and a name label.
//
// Its parts, as tests and views find them: the children "Bat" (trigger box on "Ignore Raycast",
// hit sound), "StoneHitVolume" (trigger capsule round the body, on "Enemy" tagged "Enemy") and
// "NameLabel" (text label). The root's first audio source plays the swing, its second the steps.

#include "platform/SceneObject.h"

namespace content {

/// Seconds into the bot's swing clip: the step into the swing, the bat arms, the clip ends.
inline constexpr float kBotSwingStepAt = 0.1f;
inline constexpr float kBotSwingArmsAt = 0.3f;
inline constexpr float kBotSwingLength = 1.0f;
/// Seconds of the stun's clip; it replaces a swing that is playing.
inline constexpr float kBotHurtLength = 1.0f;

/// The bot's gait: one cycle of each clip (seconds) at its speed (units per second), with a
/// footfall at a quarter and at three quarters of it. Its patrol speed lies between the two.
inline constexpr float kBotWalkCycle = 1.2f;
inline constexpr float kBotWalkSpeed = 1.5f;
inline constexpr float kBotRunCycle = 0.8f;
inline constexpr float kBotRunSpeed = 5.0f;

/// Builds the enemy bot on `root`, with its engine current.
void BuildEnemyBot(platform::SceneObject& root);

}  // namespace content
