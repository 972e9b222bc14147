#pragma once
// The enemy bot's stone-hit volume: a stone entering it stuns the bot.
//
// Which copies act: the master client's alone. Stones are every peer's own local objects, so
// only the stones the master client simulates count; the stun then reaches every copy through
// the bot's "RPC_damage".

#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace bots {

class AICharacterControl;

class EnemyAIDamage : public platform::Component {
public:
    /// Editor link: the bot this volume belongs to.
    platform::Handle<AICharacterControl> ai;

protected:
    void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace bots
