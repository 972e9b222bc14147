#pragma once
// The game-over screen's choice: when the screen is first shown, it shows `victory` if the
// local side won and `Defeat` otherwise, and hides the other. Later game-overs do not change it.
//
// Which copies act: every peer's, on its own screen.

#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace world {

class GameOver : public platform::Component {
public:
    platform::Handle<platform::SceneObject> victory;
    platform::Handle<platform::SceneObject> Defeat;

protected:
    void OnStart() override;
};

}  // namespace world
