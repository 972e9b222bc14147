/*
 * Checks the touch filter in three states: element and parent both active, parent switched off,
 * and element itself switched off.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "world/IgnoreUiRaycastWhenInactive.h"

namespace {

TEST(IgnoreUiRaycastWhenInactive, ATouchHitsTheElementOnlyWhileItIsActiveInTheHierarchy) {
    engine::Engine eng;
    auto panel = eng.Scenes().CreateObject("Panel");
    auto element = eng.Scenes().CreateObject("Button");
    element->SetParent(panel, false);
    auto& filter = element->AddComponent<world::IgnoreUiRaycastWhenInactive>();
    EXPECT_TRUE(filter.IsRaycastLocationValid(10, 10));
    panel->SetActive(false);
    EXPECT_FALSE(filter.IsRaycastLocationValid(10, 10)) << "hidden with its parent";
    panel->SetActive(true);
    // The panel is active again by now, so only the element's own switch can turn the answer to
    // false.
    element->SetActive(false);
    EXPECT_FALSE(filter.IsRaycastLocationValid(10, 10));
}

}  // namespace
