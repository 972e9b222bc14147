#include "world/BillBoard.h"

#include <cstring>

#include "platform/Camera.h"
#include "platform/SceneDirectory.h"

namespace world {

namespace {
/// Bit for bit, as the scene tells a turn that changed from one that did not.
bool Same(const platform::Quat& a, const platform::Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void BillBoard::OnStart() {
    if (auto camera = Scenes().MainCamera()) camera_ = camera->ObjectHandle();
}

void BillBoard::OnLateFrame() {
    const platform::SceneObject* camera = camera_.Get();
    if (!camera || camera->IsDestroyed()) return;
    platform::SceneObject& plate = Object();
    // The plate's world turn is kept through its parent's: with the camera, the parent and the
    // plate's own turn as they were, the turn worked out would be the one it has.
    const platform::Quat cameraTurn = camera->Rotation();
    const platform::Handle<platform::SceneObject> parent = plate.Parent();
    const platform::SceneObject* up = parent.Get();
    const platform::Quat parentTurn = up ? up->Rotation() : platform::Quat::Identity();
    if (turned_ && Same(cameraTurn, cameraTurn_) && hadParent_ == (up != nullptr) && Same(parentTurn, parentTurn_) &&
        Same(plate.LocalRotation(), localTurn_))
        return;
    // Looking at our own position plus the camera's forward is looking along that forward.
    plate.SetRotation(platform::Quat::LookRotation(cameraTurn * platform::Vec3::Forward(), platform::Vec3::Up()));
    turned_ = true;
    cameraTurn_ = cameraTurn;
    hadParent_ = up != nullptr;
    parentTurn_ = parentTurn;
    localTurn_ = plate.LocalRotation();
}

}  // namespace world
