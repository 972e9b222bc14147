#include "world/BillBoard.h"

#include "platform/Camera.h"
#include "platform/SceneDirectory.h"

namespace world {

void BillBoard::OnStart() {
    if (auto camera = Scenes().MainCamera()) camera_ = camera->ObjectHandle();
}

void BillBoard::OnLateFrame() {
    const platform::SceneObject* camera = camera_.Get();
    if (!camera || camera->IsDestroyed()) return;
    // Looking at our own position plus the camera's forward is looking along that forward.
    Object().SetRotation(platform::Quat::LookRotation(camera->Forward(), platform::Vec3::Up()));
}

}  // namespace world
