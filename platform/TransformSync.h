#pragma once
// The transform synchroniser: shows a networked object where its driving peer has it. On the
// copy that IsMine, it sends the position and rotation several times a second while they change;
// on every other copy, it glides the object towards the latest pose over one send interval, so
// motion looks smooth between updates. Teleport() makes the other copies jump instead.
// Needs a NetworkView on the same object.

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/NetworkView.h"

namespace platform {

class TransformSync : public Component {
public:
    /// Seconds between the driving copy's updates (10 per second unless set).
    float sendInterval = 0.1f;

    /// The driving copy's current pose goes out at once, and the other copies jump to it.
    void Teleport();

protected:
    void OnFrame() override;
    void OnLateFrame() override;

private:
    friend struct TransformSyncHooks;
    void ReceivePose(Vec3 position, Quat rotation, bool teleport);
    /// The object's first NetworkView, or nullptr. Components are appended and never reordered,
    /// so the first view stays the first one until it is destroyed; a view destroyed this frame
    /// is still held by its object until the frame ends.
    NetworkView* FindView() const {
        if (NetworkView* view = view_.Get(); view && !ComponentHooks::Destroyed(*view)) return view;
        return FindViewAgain();
    }
    NetworkView* FindViewAgain() const;
    void SendPose(NetworkView& view, bool teleport);

    /// The view FindView found last; looked up again only once it is gone or destroyed.
    mutable Handle<NetworkView> view_;

    // Driving copy.
    float sinceSent_ = 0;
    bool sentOnce_ = false;
    Vec3 sentPosition_;
    Quat sentRotation_;
    // Other copies.
    bool hasTarget_ = false;
    Vec3 fromPosition_, targetPosition_;
    Quat fromRotation_, targetRotation_;
    float glide_ = 1;  ///< 0 at a new pose, 1 once there
    /// Once there, the glide gives the same pose every frame until the next one arrives: it is
    /// worked out once. Valid while `arrived_`, which every pose that arrives clears.
    bool arrived_ = false;
    Vec3 arrivedPosition_;
    Quat arrivedRotation_;
};

/// The networking service's door into a TransformSync. Not for gameplay.
struct TransformSyncHooks {
    /// A pose that arrived from the driving copy; ignored while this copy drives the object.
    static void ReceivePose(TransformSync& s, Vec3 position, Quat rotation, bool teleport) {
        s.ReceivePose(position, rotation, teleport);
    }
};

}  // namespace platform
