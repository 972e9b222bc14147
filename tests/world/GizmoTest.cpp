// The editing marker: what a view that draws markers gets from it.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "world/Gizmo.h"

namespace {

using platform::Vec3;

// Unset, the marker is a yellow sphere of radius 0.75; it sits where its object is in the world,
// also under a parent that stands elsewhere.
TEST(Gizmo, IsAYellowSphereOfThreeQuartersOfAUnitAtItsObjectsWorldPosition) {
    engine::Engine eng;
    auto parent = eng.Scenes().CreateObject("WayPoints");
    parent->SetPosition({10, 0, -4});
    auto point = eng.Scenes().CreateObject("WayPoint");
    point->SetParent(parent, false);
    point->SetLocalPosition({1, 2, 3});
    auto& gizmo = point->AddComponent<world::Gizmo>();

    const auto marker = gizmo.EditorMarker();
    EXPECT_FLOAT_EQ(marker.radius, 0.75f);
    EXPECT_EQ(marker.colour, (platform::Colour{1, 1, 0, 1}));
    EXPECT_NEAR(marker.centre.x, 11, 1e-5f);
    EXPECT_NEAR(marker.centre.y, 2, 1e-5f);
    EXPECT_NEAR(marker.centre.z, -1, 1e-5f);

    gizmo.gizmoSize = 2;
    gizmo.gizmoColor = {0, 0, 1, 1};
    EXPECT_FLOAT_EQ(gizmo.EditorMarker().radius, 2);
    EXPECT_EQ(gizmo.EditorMarker().colour, (platform::Colour{0, 0, 1, 1}));
}

}  // namespace
