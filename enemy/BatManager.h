#pragma once
// The bat's hit volume: a trigger on the bat in the enemy's hand. While the swing has armed the
// bat, the first solid thing the volume touches uses the swing up with the hit sound; when that
// thing takes damage (a survivor), it is hit.
//
// Which copies act: every peer's copy of the enemy, each on its own contacts and its own copies
// of the survivors; the survivor turns the several hits of one swing into one capture.
//
// Non-solid trigger volumes (the map's spawn, lobby, release and cage areas, pick-ups lying on
// the floor) are passed through: the enemy spawns standing in one, and a swing eaten by the floor
// marking would miss the survivor in front of it. Walls and props are solid and still end the
// swing; anything that takes damage is hit whether it is solid or not.

#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace enemy {

class BatAttack;

class BatManager : public platform::Component {
public:
    /// Editor link: the swing whose armed flag this volume reads and clears.
    platform::Handle<enemy::BatAttack> BatAttack;

protected:
    void OnStart() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;

private:
    /// Enter and stay are handled alike.
    void Touch(platform::Collider& other);

    /// The hit sound: the first audio source on the volume's object.
    platform::Handle<platform::AudioSource> _source;
    /// The missing link has been reported once; contacts come every step.
    bool reportedMissingLink_ = false;
};

}  // namespace enemy
