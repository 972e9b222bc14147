#pragma once
// The enemy bot's bat: a trigger volume in front of the bot. While a swing of the bot has armed
// it, the first solid thing the volume touches uses the swing up with the hit sound; when that
// thing takes damage (a survivor's PlayerHealth), it is hit.
//
// Which copies act: every peer's copy of the bot, each on its own contacts and its own copies of
// the survivors; PlayerHealth turns the several hits of one swing into one capture.
//
// Non-solid trigger volumes (the map's spawn, release and cage areas, keys and items on the
// floor, stones) are passed through without using the swing up, so a bot standing in a spawn
// volume still hits the survivor in front of it; anything that takes damage is hit whether it is
// solid or not. The bot's own colliders share its body and never touch the bat.

#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace bots {

class AICharacterControl;

class AiBatManager : public platform::Component {
public:
    /// Editor link: the bot whose swing this volume serves.
    platform::Handle<AICharacterControl> aiCharacterControl;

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

}  // namespace bots
