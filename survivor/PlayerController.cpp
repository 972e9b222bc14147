/*
 * Looks the body up afresh each frame and skips the frame without one; Horizontal 1, Speed 500 and
 * 0.02 s give a torque of 10 about x.
 */
#include "survivor/PlayerController.h"

#include "platform/Engine.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"

namespace survivor {

void PlayerController::OnFrame() {
    auto body = Object().GetComponent<platform::RigidBody>();
    if (!body) return;
    const float h = Input().GetAxis("Horizontal");
    const float v = Input().GetAxis("Vertical");
    body->AddTorque(platform::Vec3{h, 0, v} * (Speed * Clock().DeltaTime()), platform::ForceMode::Force);
}

}  // namespace survivor
