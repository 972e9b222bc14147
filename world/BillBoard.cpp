#include "world/BillBoard.h"

#include <cstring>

#include "platform/Camera.h"
#include "platform/SceneDirectory.h"

namespace world {

namespace {
/// Bit for bit: a turn that compares equal but differs (0 and -0) still counts as a change.
bool Same(const platform::Quat& a, const platform::Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void BillBoard::OnStart() {
    if (auto camera = Scenes().MainCamera()) camera_ = camera->ObjectHandle();
}

void BillBoard::OnLateFrame() {
    const platform::SceneObject* camera = camera_.Get();
    if (!camera || camera->IsDestroyed()) return;
    const platform::Quat cameraTurn = camera->Rotation();
    if (!faced_ || !Same(cameraTurn, cameraTurn_)) {
        // Looking at our own position plus the camera's forward is looking along that forward.
        facing_ = platform::Quat::LookRotation(cameraTurn * platform::Vec3::Forward(), platform::Vec3::Up());
        cameraTurn_ = cameraTurn;
        faced_ = true;
    }
    // Set every frame all the same: the plate's carrier may have turned it.
    Object().SetRotation(facing_);
}

}  // namespace world
