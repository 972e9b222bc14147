/*
 * Ties the door's outline to the match manager's CanEscape notification. The subscription lasts
 * from OnEnable to OnDisable, and ShowDoor runs each time the notification fires in between.
 */
#include "world/ExitDoorManager.h"

#include "match/MyGameManager.h"
#include "platform/Camera.h"
#include "platform/Logger.h"
#include "platform/OutlineMarker.h"
#include "platform/OutlineRenderer.h"
#include "platform/SceneDirectory.h"
#include "platform/SceneObject.h"

namespace world {

void ExitDoorManager::OnEnable() { canEscape_ = match::MyGameManager::CanEscape().Add([this] { ShowDoor(); }); }

// The stored callback captures this object, so it must not outlast the time the door is enabled.
void ExitDoorManager::OnDisable() { match::MyGameManager::CanEscape().Remove(canEscape_); }

void ExitDoorManager::ShowDoor() {
    if (auto* camera = Scenes().MainCamera().Get()) {
        for (const auto& renderer : camera->Object().GetComponents<platform::OutlineRenderer>()) renderer->SetEnabled(true);
    } else {
        Log().Error("the exit door has no main camera to outline it with");
    }
    // Reached even when no camera was found, so the markers are enabled either way.
    for (const auto& marker : Object().GetComponents<platform::OutlineMarker>()) marker->SetEnabled(true);
}

}  // namespace world
