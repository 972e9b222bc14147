#include "platform/NetworkedComponent.h"

#include "platform/NetworkView.h"
#include "platform/SceneObject.h"

namespace platform {

NetworkView& NetworkedComponent::View() const {
    // Asked several times a frame by the owner checks of every copy. Components are appended and
    // never reordered, so the first view stays the first one until it is destroyed; a missing
    // view is not remembered, so one added later is found.
    if (view_ && !viewLink_.expired() && !ComponentHooks::Destroyed(*view_)) return *view_;
    const Handle<NetworkView> found = Object().GetComponent<NetworkView>();
    viewLink_ = found.Weak();
    view_ = found.Get();
    if (!view_) throw MissingObjectError("no network view on " + Object().Name());
    return *view_;
}

}  // namespace platform
