#pragma once
// The survivor bot: a room-owned, networked upright capsule on layer "Player" tagged "Player"
// (the enemy finds its quarry by both), walked by a navigation agent on the master client and
// shown to the other peers by the transform synchroniser. It carries the animation driver with
// the throw, capture and action clips and a walk-run cycle whose footfalls play its steps, its
// name label, a launch point for stones and an audio source for the throw and its steps, the
// survivor's capture (PlayerHealth in bot mode), its identity (AiManager) and its behaviour
// (FriendlyAiControl).
//
// Parts, as tests and views find them: the children "Body" (renderer), "NameLabel" (text label
// facing the camera), "LaunchPoint" (where stones leave the hand) and "BotAudio".

#include "platform/SceneObject.h"

namespace content {

/// Seconds into the bot's throw clip when the stone leaves the hand, and the clip's length.
inline constexpr float kBotThrowReleaseSeconds = 0.4f;
inline constexpr float kBotThrowClipSeconds = 1.0f;

/// The bot's gait: one cycle of each clip (seconds) at its speed (units per second), with a
/// footfall at a quarter and at three quarters of it. Its usual speed is near the run.
inline constexpr float kBotStrollCycle = 1.0f;
inline constexpr float kBotStrollSpeed = 1.4f;
inline constexpr float kBotSprintCycle = 0.7f;
inline constexpr float kBotSprintSpeed = 4.5f;

/// Builds the survivor bot on `bot` (a new object being made from the template), with its
/// engine current.
void BuildSurvivorBot(platform::SceneObject& bot);

}  // namespace content
