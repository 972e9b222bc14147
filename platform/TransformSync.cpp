#include "platform/TransformSync.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/GameClock.h"
#include "platform/NetworkService.h"
#include "platform/NetworkView.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {
// Below these the pose counts as unchanged: no update is sent for it.
constexpr float kMovedSquared = 1e-8f;
constexpr float kTurnedDegrees = 0.01f;
}  // namespace

NetworkView* TransformSync::FindViewAgain() const {
    view_ = Object().GetComponent<NetworkView>();
    return view_.Get();
}

void TransformSync::Teleport() {
    NetworkView* view = FindView();
    if (!view || !GetEngine().HasNetwork() || !view->IsMine()) return;
    SendPose(*view, true);
}

void TransformSync::SendPose(NetworkView& view, bool teleport) {
    sentPosition_ = Object().Position();
    sentRotation_ = Object().Rotation();
    sentOnce_ = true;
    sinceSent_ = 0;
    NetworkServiceHooks::SendTransform(Network(), view, sentPosition_, sentRotation_, teleport);
}

void TransformSync::OnLateFrame() {
    NetworkView* view = FindView();
    if (!view || !GetEngine().HasNetwork()) return;
    if (!view->IsMine()) {
        sentOnce_ = false;
        return;
    }
    // A copy that starts driving (a new master client for a room-owned object) stops gliding.
    hasTarget_ = false;
    sinceSent_ += Clock().UnscaledDeltaTime();
    if (sentOnce_ && sinceSent_ < sendInterval) return;
    sinceSent_ = 0;
    bool moved = (Object().Position() - sentPosition_).SquaredLength() > kMovedSquared ||
                 Angle(Object().Rotation(), sentRotation_) > kTurnedDegrees;
    if (!sentOnce_ || moved) SendPose(*view, false);
}

void TransformSync::ReceivePose(Vec3 position, Quat rotation, bool teleport) {
    NetworkView* view = FindView();
    if (view && view->IsMine()) return;  // sent before this peer began to drive it
    targetPosition_ = position;
    targetRotation_ = rotation;
    arrived_ = false;
    if (teleport || !hasTarget_) {
        Object().SetPosition(position);
        Object().SetRotation(rotation);
        fromPosition_ = position;
        fromRotation_ = rotation;
        glide_ = 1;
    } else {
        fromPosition_ = Object().Position();
        fromRotation_ = Object().Rotation();
        glide_ = 0;
    }
    hasTarget_ = true;
}

void TransformSync::OnFrame() {
    if (!hasTarget_) return;
    NetworkView* view = FindView();
    if (!view || view->IsMine()) return;
    float step = sendInterval > 0 ? Clock().DeltaTime() / sendInterval : 1.0f;
    glide_ = std::min(1.0f, glide_ + step);
    // Set every frame, so nothing local (physics on this copy) drifts it from the driver's pose.
    if (glide_ < 1 || !arrived_) {
        arrivedPosition_ = Lerp(fromPosition_, targetPosition_, glide_);
        arrivedRotation_ = Slerp(fromRotation_, targetRotation_, glide_);
        arrived_ = glide_ >= 1;
    }
    Object().SetPosition(arrivedPosition_);
    Object().SetRotation(arrivedRotation_);
}

}  // namespace platform
