#include "platform/Camera.h"
#include "tests/engine/physics/PhysicsScene.h"
#include "tests/support/ErrorWatch.h"
#include "world/BillBoard.h"

namespace {

using platform::Quat;
using platform::Vec3;

TEST(BillBoard, FacesTheWayTheMainCameraLooksOrStaysAsItIsWithoutOne) {
    struct Case {
        const char* name;
        bool camera;
        bool destroyCameraAfterStart;
    };
    const Case cases[] = {
        {"a main camera", true, false},
        {"no main camera", false, false},
        {"the camera destroyed later", true, true},
    };
    const Quat cameraLook = Quat::Euler(20, 135, 0);
    const Quat plateStart = Quat::Euler(0, -40, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physicstest::SceneKit kit;
        testsupport::ErrorWatch errors;
        errors.Watch(kit.eng->Log(), "peer");
        platform::SceneObject* camera = nullptr;
        if (c.camera) {
            camera = &kit.Object("Main Camera", {0, 10, -10}, Quat::Euler(10, 0, 0));
            camera->SetTag("MainCamera");
            camera->AddComponent<platform::Camera>();
        }
        auto& plate = kit.Object("Name plate", {5, 2, 5}, plateStart);
        plate.AddComponent<world::BillBoard>();
        kit.eng->Frame();
        const Quat before = plate.Rotation();
        // The camera turns; the plate follows by the frame's end, unless the camera is going.
        if (camera) camera->SetRotation(cameraLook);
        if (c.destroyCameraAfterStart) kit.eng->Scenes().Destroy(*camera);
        kit.eng->Frame();
        kit.eng->Frame();

        if (c.camera && !c.destroyCameraAfterStart) {
            const Vec3 look = cameraLook * Vec3::Forward();
            EXPECT_GT(Dot(plate.Forward(), look), 0.9999f) << "the plate faces the way the camera looks";
            EXPECT_GT(plate.Up().y, 0) << "upright";
        } else {
            EXPECT_EQ(plate.Rotation(), before) << "nothing to follow";
        }
        if (!c.camera) {
            EXPECT_EQ(plate.Rotation(), plateStart);
        }
        errors.Check();
    }
}

}  // namespace
