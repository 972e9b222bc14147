#pragma once
// The human enemy's name label: the other players see the enemy player's name above its
// character; its own player does not.
//
// Which copies act: every copy, once, before its first frame: the owner's hides the label, the
// others show the owner's display name (the nickname before its first "####").

#include "platform/Handle.h"
#include "platform/NetworkedComponent.h"
#include "platform/TextLabel.h"

namespace enemy {

class EnemyManager : public platform::NetworkedComponent {
public:
    /// Editor link: the name label.
    platform::Handle<platform::TextLabel> text;

protected:
    void OnStart() override;
};

}  // namespace enemy
