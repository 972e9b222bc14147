#pragma once
// On a thrown stone: the stone goes 4 s after it appears, or as soon as it touches something
// solid that is neither a survivor (tag "Player") nor the enemy (tag "Enemy"). Trigger volumes
// are not solid (spawn, lobby, release and cage areas, pick-ups, hit volumes): a stone flies on
// through them. Walls, doors and props stop it.
//
// Which copies act: every peer's, each on its own local stone.

#include "platform/Component.h"

namespace survivor {

class ThrowHitManager : public platform::Component {
public:
    /// How long a stone lives at most, seconds.
    static constexpr double kLifeSeconds = 4;

protected:
    void OnStart() override;
    void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace survivor
