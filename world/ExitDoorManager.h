#pragma once
// The exit door: highlighted once the survivor side holds all three items. Which copies act:
// every peer, on its own scene, when its match manager fires CanEscape; nothing is networked.
// Needs an OutlineMarker on its object and an OutlineRenderer on the main camera, both disabled
// until then.

#include "match/Notification.h"
#include "platform/Component.h"

namespace world {

class ExitDoorManager : public platform::Component {
public:
    /// Enables the main camera's outline renderer and this door's outline marker; again on every
    /// later CanEscape, which leaves both enabled.
    void ShowDoor();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    match::Notification::Subscription canEscape_;
};

}  // namespace world
