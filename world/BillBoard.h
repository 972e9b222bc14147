#pragma once
// Keeps a name plate (or anything like it) facing the way the main camera looks, after every
// frame's movements. The camera is the main camera found before the first frame; without one,
// or once it is destroyed, the plate is left as it stands.
//
// Which copies act: every peer's, for its own view.

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace world {

class BillBoard : public platform::Component {
protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    platform::Handle<platform::SceneObject> camera_;
    /// The camera's turn the plate's turn was last worked out from, and that turn: characters
    /// turn all the time, the camera seldom.
    bool faced_ = false;
    platform::Quat cameraTurn_;
    platform::Quat facing_;
};

}  // namespace world
