/*
 * Feeds pointer events into a look pad's PointerArea and checks what LookInput() then reports,
 * frame by frame. A table of scripted steps covers the ways presses, drags and lifts can fall
 * between frames. Further tests check the pressed state and zero alpha, how far a drag turns a
 * character's camera, and the pad found in the match scene. Tests that build their own PadWorld
 * play at least one frame before the first event, so that the pad has started.
 */
#include <cmath>
#include <string>
#include <vector>

#include "platform/CanvasGroup.h"
#include "platform/PointerArea.h"
#include "survivor/Lookpad.h"
#include "tests/engine/locomotion/WalkScene.h"
#include "tests/match/MatchFixture.h"

namespace {

using platform::PointerEvent;
using survivor::Lookpad;

/// A look pad as the match scene makes it: tagged "TouchPad", with its relay and group.
struct PadWorld : locotest::WalkWorld {
    // Members initialise in the order declared, so object has to stay first: the three below it
    // add their components to it.
    platform::SceneObject& object = Object("TouchPad", {});
    platform::PointerArea& area = object.AddComponent<platform::PointerArea>();
    platform::CanvasGroup& group = object.AddComponent<platform::CanvasGroup>();
    Lookpad& pad = object.AddComponent<Lookpad>();

    PadWorld() { object.SetTag("TouchPad"); }
    // Events enter through the area, not through the pad's own methods, so the path from one to
    // the other is tested too.
    void Down(float x, float y) { area.PointerDown(PointerEvent{0, x, y}); }
    void Drag(float x, float y) { area.Drag(PointerEvent{0, x, y}); }
    void Up() { area.PointerUp(PointerEvent{}); }
};

// The kind decides which fields count: Down and Drag read a and b, Frame reads a and look, Look
// reads look alone, and Up reads none. Look rows still write two zeros to reach the third field.
struct Step {
    enum Kind { Down, Drag, Up, Frame, Look } kind;
    float a = 0, b = 0;  ///< a position, or a frame's seconds
    platform::ScreenDelta look{};  ///< LookInput() after a frame, or at once for Look
};

TEST(Lookpad, TurnsPointerMovesIntoTheMovementOfTheFrame) {
    constexpr float f = 1.0f / 60;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Expected movement is in pixels since the previous frame, not since the press: going from
    // 100,100 to 120,90 gives 20,-10, and on to 125,100 gives 5,10. It isn't scaled by the frame's
    // length.
    const std::vector<Case> cases = {
        {"30 px right within one frame, then still",
         {{Step::Down, 100, 100}, {Step::Drag, 130, 100}, {Step::Frame, f, 0, {30, 0}}, {Step::Frame, f, 0, {0, 0}}}},
        {"each frame its own part of a drag",
         {{Step::Down, 100, 100},
          {Step::Drag, 120, 90},
          {Step::Frame, f, 0, {20, -10}},
          {Step::Drag, 125, 100},
          {Step::Frame, f, 0, {5, 10}}}},
        {"a longer frame gives the same movement",
         {{Step::Down, 100, 100}, {Step::Drag, 110, 100}, {Step::Frame, 2 * f, 0, {10, 0}}}},
        {"zero after the drag ends",
         {{Step::Down, 100, 100},
          {Step::Drag, 140, 100},
          {Step::Frame, f, 0, {40, 0}},
          {Step::Up},
          {Step::Frame, f, 0, {0, 0}},
          {Step::Frame, f, 0, {0, 0}}}},
        {"zero at once when the finger lifts, before the pad's next frame",
         {{Step::Down, 100, 100}, {Step::Drag, 140, 100}, {Step::Frame, f, 0, {40, 0}}, {Step::Up}, {Step::Look, 0, 0, {0, 0}}}},
        {"a press alone moves nothing", {{Step::Down, 300, 200}, {Step::Frame, f, 0, {0, 0}}}},
        {"a frame of no duration keeps the movement for the next frame",
         {{Step::Down, 100, 100}, {Step::Drag, 130, 100}, {Step::Frame, 0, 0, {0, 0}}, {Step::Frame, f, 0, {30, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end with the finger still down, so each gets a fresh world.
        PadWorld world;
        world.Play(f);  // the pad starts
        int frame = 0;
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::Down: world.Down(s.a, s.b); break;
                case Step::Drag: world.Drag(s.a, s.b); break;
                case Step::Up: world.Up(); break;
                // Reads the pad without running a frame, as a caller would between the lift and
                // the next update.
                case Step::Look: {
                    const platform::ScreenDelta look = world.pad.LookInput();
                    EXPECT_NEAR(look.x, s.look.x, 1e-3f) << "between frames, after frame " << frame;
                    EXPECT_NEAR(look.y, s.look.y, 1e-3f) << "between frames, after frame " << frame;
                    break;
                }
                case Step::Frame: {
                    // Runs exactly one frame of the given length, which may be zero.
                    world.eng->Frame(s.a);
                    const platform::ScreenDelta look = world.pad.LookInput();
                    // Dividing by a zero frame time would give infinity or NaN here.
                    ASSERT_TRUE(std::isfinite(look.x) && std::isfinite(look.y)) << "frame " << frame;
                    EXPECT_NEAR(look.x, s.look.x, 1e-3f) << "frame " << frame;
                    EXPECT_NEAR(look.y, s.look.y, 1e-3f) << "frame " << frame;
                    ++frame;
                    break;
                }
            }
        }
        world.errors.Check();
    }
}

// No frame runs between an event and its check, so the pressed state has to change within the
// event itself.
TEST(Lookpad, IsInvisibleAndPressedFromTheTouchToTheLift) {
    PadWorld world;
    world.Play(1.0f / 60);
    EXPECT_EQ(world.group.Alpha(), 0.0f) << "invisible, yet taking touches";
    EXPECT_FALSE(world.pad.IsPressed());
    world.Down(10, 10);
    EXPECT_TRUE(world.pad.IsPressed());
    world.Drag(20, 10);
    EXPECT_TRUE(world.pad.IsPressed());
    world.Up();
    EXPECT_FALSE(world.pad.IsPressed());
    world.Down(10, 10);
    world.Up();
    EXPECT_FALSE(world.pad.IsPressed()) << "a press without a drag ends at the lift too";
}

TEST(Lookpad, TurnsTheCameraOfACharacterInTouchLook) {
    struct Case {
        bool touch;
        float yaw;  ///< degrees: a drag of 30 px in one frame of 1/60 s turns 30 × 1/60 × 8
    };
    for (const Case c : {Case{true, 4}, Case{false, 0}}) {
        SCOPED_TRACE(c.touch ? "touch look" : "look axes");
        PadWorld world;
        auto& camera = world.MainCamera();
        auto& walker = world.Character({0, 0, 0});
        walker.SetTouchLook(c.touch);
        world.Play(0.1f);
        // Taken after the scene has played a little, so only the drag's turn is measured.
        const float before = locotest::YawOf(camera.Forward());
        world.Down(100, 100);
        world.Drag(130, 100);
        // Runs well past the one frame that carries the drag: at 1/60 s a frame this is about 12
        // frames, and a movement that never cleared would turn the camera some 48 degrees instead
        // of 4.
        world.Play(0.2f);
        EXPECT_NEAR(locotest::YawOf(camera.Forward()) - before, c.yaw, 0.01f);
        world.errors.Check();
    }
}

TEST(Lookpad, TheMatchScenesPadIsTheOneTheCharactersLookWith) {
    matchtest::MatchWorld world;
    nettest::Peer& host = world.Host();
    world.Advance(0.1);
    const auto pads = host.engine->Scenes().FindWithTag("TouchPad");
    // A second object with this tag fails the test just as a missing one does.
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_TRUE(pads[0]->GetComponent<Lookpad>());
    EXPECT_TRUE(pads[0]->GetComponent<platform::PointerArea>());
    ASSERT_TRUE(pads[0]->GetComponent<platform::CanvasGroup>());
    EXPECT_EQ(pads[0]->GetComponent<platform::CanvasGroup>()->Alpha(), 0.0f);
}

}  // namespace
