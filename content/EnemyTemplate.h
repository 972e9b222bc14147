#pragma once
// The human enemy's character: a networked upright capsule on layer "Enemy" tagged "Enemy",
// moved by the locomotion controller, with the swing (BatAttack), the stun (EnemyHealth), the
// name label (EnemyManager), and in front of it the bat's hit volume (BatManager).
//
// Its parts, as tests and views find them: the children "Bat" (trigger box, hit sound),
// "NameLabel" (text label) and "AttackControls" (inactive; "AttackButton" and the inactive bar
// "AttackBar" under it).

#include "platform/SceneObject.h"

namespace content {

/// Seconds into the swing clip: the bat arms, and the clip ends (it disarms).
inline constexpr float kSwingArmsAt = 0.2f;
inline constexpr float kSwingLength = 0.8f;

/// Builds the enemy character on `root`, with its engine current.
void BuildEnemyCharacter(platform::SceneObject& root);

}  // namespace content
