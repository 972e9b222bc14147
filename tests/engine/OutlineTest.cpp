/*
 * Runs a table of on/off combinations through small scenes and checks that a marker counts as
 * drawn only when it, its object and the renderer on the camera tagged MainCamera are all on.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "platform/Camera.h"
#include "platform/OutlineMarker.h"
#include "platform/OutlineRenderer.h"

namespace {

struct OutlineCase {
    const char* name;
    bool cameraIsMain, rendererEnabled, markerEnabled, markedObjectActive;
    bool drawn;
};

TEST(Outline, AMarkedObjectIsDrawnWhileItsMarkerAndTheMainCamerasRendererAreBothOn) {
    const OutlineCase cases[] = {
        {"both on", true, true, true, true, true},
        {"the renderer off", true, false, true, true, false},
        {"the marker off", true, true, false, true, false},
        {"the marked object inactive", true, true, true, false, false},
        {"the renderer on a camera that is not the main one", false, true, true, true, false},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row keeps an earlier row's tagged camera out of the scene: the
        // last row must find no main camera, although its renderer is enabled.
        engine::Engine eng;
        auto camera = eng.Scenes().CreateObject("Camera");
        if (c.cameraIsMain) camera->SetTag("MainCamera");
        camera->AddComponent<platform::Camera>();
        camera->AddComponent<platform::OutlineRenderer>().SetEnabled(c.rendererEnabled);
        auto exit = eng.Scenes().CreateObject("ExitDoor");
        auto& marker = exit->AddComponent<platform::OutlineMarker>();
        // IsDrawn is read with no frame run, so these switches must count at once.
        marker.SetEnabled(c.markerEnabled);
        exit->SetActive(c.markedObjectActive);
        EXPECT_EQ(marker.IsDrawn(), c.drawn);
    }
}

}  // namespace
