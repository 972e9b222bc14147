#include "platform/NetworkedComponent.h"

#include "platform/NetworkView.h"
#include "platform/SceneObject.h"

namespace platform {

NetworkView& NetworkedComponent::View() const {
    NetworkView* view = Object().GetComponent<NetworkView>().Get();
    if (!view) throw MissingObjectError("no network view on " + Object().Name());
    return *view;
}

}  // namespace platform
