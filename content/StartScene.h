#pragma once
// Scene 0, the start screen. Inside the menu that the consent gate shows: the name entry, the
// screen after connecting (the name, "play" and the menu buttons), the loading overlay and the
// update notice. Beside it: the start manager, the app services (consent gate, open counter,
// back button, menu buttons) and the ad holder, which outlives the scene.
//
//   Canvas/Menu/Login       DisplayName, NameWarning, EnterName
//   Canvas/Menu/UserScreen  UserName, Play, Share, Rate, Policy, Quit
//   Canvas/Menu/Loading
//   Canvas/Menu/Update      UpdateNow (opens the app's store page)
//   StartManager, AppServices, AdManager

#include "platform/Engine.h"

namespace content {

void BuildStartScene(platform::Engine& engine);

}  // namespace content
