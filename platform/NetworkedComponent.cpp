/*
 * The slow path behind View: it refreshes the cached handle from the object's components and
 * throws if that is empty.
 */
#include "platform/NetworkedComponent.h"

#include "platform/NetworkView.h"
#include "platform/SceneObject.h"

namespace platform {

NetworkView& NetworkedComponent::FindView() const {
    view_ = Object().GetComponent<NetworkView>();
    NetworkView* view = view_.Get();
    if (!view) throw MissingObjectError("no network view on " + Object().Name());
    return *view;
}

}  // namespace platform
