#pragma once
// The back button: the Escape key (the phone's back button arrives as it) quits the app.
// Runs on every peer, for itself.

#include "platform/AppShell.h"
#include "platform/Component.h"
#include "platform/InputDevice.h"

namespace start {

class Quit : public platform::Component {
protected:
    void OnFrame() override {
        if (Input().GetKeyDown(platform::KeyCode::Escape)) App().Quit();
    }
};

}  // namespace start
