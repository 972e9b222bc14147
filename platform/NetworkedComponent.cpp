#include "platform/NetworkedComponent.h"

#include "platform/NetworkView.h"
#include "platform/SceneObject.h"

namespace platform {

NetworkView& NetworkedComponent::FindView() const {
    const Handle<NetworkView> found = Object().GetComponent<NetworkView>();
    viewLink_ = found.Weak();
    view_ = found.Get();
    if (!view_) throw MissingObjectError("no network view on " + Object().Name());
    return *view_;
}

}  // namespace platform
