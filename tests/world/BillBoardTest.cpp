/*
 * Checks that a BillBoard turns its object to look the same way as the main camera, while staying
 * upright and level. Each case builds a small scene, runs one frame so that the plate takes up its
 * facing, disturbs the camera, the plate or its carrier, and compares the plate's rotation after
 * further frames. Without a camera, or once it is destroyed, the rotation must stay as it was.
 */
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
    // Rolled too: the plate looks the camera's way but stays level, whatever the camera's tilt.
    const Quat cameraLook = Quat::Euler(20, 135, 30);
    // Differs from both camera yaws, 0 at first and 135 later, so a plate that never turned cannot
    // pass for one that follows.
    const Quat plateStart = Quat::Euler(0, -40, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physicstest::SceneKit kit;
        testsupport::ErrorWatch errors;
        // Watching starts before the first frame, so an error logged over a missing or destroyed
        // camera fails the case at the end.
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
        // With a camera, this is the facing taken from its first rotation; without one, it is
        // still plateStart.
        const Quat before = plate.Rotation();
        // The camera turns; the plate follows by the frame's end, unless the camera is going.
        if (camera) camera->SetRotation(cameraLook);
        // The camera has just been turned, but a plate that took up that last turn would no longer
        // match `before`.
        if (c.destroyCameraAfterStart) kit.eng->Scenes().Destroy(*camera);
        kit.eng->Frame();
        kit.eng->Frame();

        if (c.camera && !c.destroyCameraAfterStart) {
            const Vec3 look = cameraLook * Vec3::Forward();
            // The whole look direction is matched, pitch included, to within about 0.8 degrees;
            // the roll alone is left out.
            EXPECT_GT(Dot(plate.Forward(), look), 0.9999f) << "the plate faces the way the camera looks";
            EXPECT_GT(plate.Up().y, 0) << "upright";
            EXPECT_NEAR(plate.Right().y, 0, 1e-4f) << "level: the camera's roll is not the plate's";
        } else {
            EXPECT_EQ(plate.Rotation(), before) << "nothing to follow";
        }
        if (!c.camera) {
            EXPECT_EQ(plate.Rotation(), plateStart);
        }
        errors.Check();
    }
}

// With the camera standing still, whatever else turns the plate is undone by the frame's end:
// a turn of the character that carries it, or of the plate itself.
TEST(BillBoard, FacesTheCameraAgainAfterItsCarrierOrItselfTurnsWhileTheCameraStands) {
    struct Case {
        const char* name;
        bool turnCarrier;
        bool turnPlate;
        bool moveCamera;  ///< moved, not turned: nothing to follow
    };
    const Case cases[] = {
        {"the carrier turns", true, false, false},
        {"the plate is turned", false, true, false},
        {"both", true, true, false},
        {"the camera only moves", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physicstest::SceneKit kit;
        auto& camera = kit.Object("Main Camera", {0, 10, -10}, Quat::Euler(25, 60, 0));
        camera.SetTag("MainCamera");
        camera.AddComponent<platform::Camera>();
        auto& carrier = kit.Object("Character", {5, 0, 5}, Quat::Euler(0, 10, 0));
        auto& plate = kit.Object("Name plate", {5, 2, 5});
        plate.SetParent(platform::Handle<platform::SceneObject>(&carrier), true);
        plate.AddComponent<world::BillBoard>();
        kit.eng->Frame();
        // Taken once for the whole case, since no row turns the camera.
        const Vec3 look = camera.Forward();
        ASSERT_GT(Dot(plate.Forward(), look), 0.9999f);
        const Quat faced = plate.Rotation();

        if (c.turnCarrier) carrier.SetRotation(Quat::Euler(0, 100, 0));
        if (c.turnPlate) plate.SetLocalRotation(Quat::Euler(0, -70, 0));
        if (c.moveCamera) camera.SetPosition({3, 10, -10});
        // Makes sure the disturbance really turned the plate away before the frame puts it right.
        // With both turns its yaw is 100 - 70 = 30, against the camera's 60.
        ASSERT_EQ(Dot(plate.Forward(), look) > 0.9999f, !c.turnCarrier && !c.turnPlate);
        kit.eng->Frame();
        EXPECT_GT(Dot(plate.Forward(), look), 0.9999f) << "faces the way the camera looks";
        EXPECT_GT(plate.Up().y, 0) << "upright";
        if (!c.turnCarrier && !c.turnPlate) {
            // Exact equality: the facing comes from the camera's direction, so moving it from x =
            // 0 to 3 changes nothing.
            EXPECT_EQ(plate.Rotation(), faced);
        }
    }
}

}  // namespace
