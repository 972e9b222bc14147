#pragma once
// The consent gate: keeps the menu hidden until the terms of service are settled, either in an
// earlier run, by rules that do not apply to this user, or by the user closing the dialog now.
// Runs on every peer, for itself.

#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace start {

class GDPRchecker : public platform::Component {
public:
    /// The menu content, inactive until consent is settled.
    platform::Handle<platform::SceneObject> UI;

    /// Shows UI.
    void TermsOfServiceDialogClosed();

protected:
    void OnStart() override;
};

}  // namespace start
