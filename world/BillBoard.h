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
    /// What the plate's turn was worked out from last, and the local turn it was left at: while
    /// all of these stay as they were, the plate already faces the camera.
    bool turned_ = false;
    platform::Quat cameraTurn_;
    bool hadParent_ = false;
    platform::Quat parentTurn_;
    platform::Quat localTurn_;
};

}  // namespace world
