#pragma once
// The one rule both bats follow (the human enemy's and the bot's) when their volume touches
// something while the swing is armed.

#include "platform/AudioSource.h"
#include "platform/Collider.h"

namespace enemy {

/// The first solid thing touched, or a volume that takes damage, ends the swing: `armed` goes
/// false, the hit sound plays and a damage taker takes the hit. Other non-solid volumes (spawn,
/// lobby, release and cage areas, keys, stones) let the swing go on.
void StrikeWithBat(bool& armed, platform::Collider& other, platform::AudioSource* hitSound);

}  // namespace enemy
