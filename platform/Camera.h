#pragma once
// A camera: it looks along its object's forward axis. The main camera is the one on the object
// tagged "MainCamera".

#include "platform/Component.h"

namespace platform {

class Camera : public Component {
public:
    /// Vertical field of view in degrees.
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }

private:
    float fieldOfView_ = 60;
};

}  // namespace platform
