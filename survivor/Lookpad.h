#pragma once
// The touch look pad: an invisible area of the screen whose finger drags turn the camera. It
// sits on the match scene's object tagged "TouchPad", beside that object's pointer relay and
// transparency group; the locomotion controller reads it in touch look mode.
//
// Which copies act: not networked; the one pad of the local player's screen. All values are in
// screen pixels.

#include "platform/CanvasGroup.h"
#include "platform/LookInputSource.h"
#include "platform/PointerArea.h"

namespace survivor {

class Lookpad : public platform::LookInputSource {
public:
    platform::ScreenDelta touchInput;  ///< drag velocity as of the last frame, pixels per second
    platform::ScreenDelta prevDelta;   ///< pointer position seen by the previous frame
    platform::ScreenDelta dragInput;   ///< latest pointer position of a press or a drag
    bool isPressed = false;            ///< a finger is on the pad

    /// The drag velocity times this frame's duration: about the pointer's movement over the
    /// last frame; zero while the pad is not dragged.
    platform::ScreenDelta LookInput() const override;
    bool IsPressed() const { return isPressed; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void PointerDown(const platform::PointerEvent& e);
    void Drag(const platform::PointerEvent& e);
    void EndDrag();

    platform::Handle<platform::PointerArea> relay_;
    platform::Handle<platform::CanvasGroup> group_;
};

}  // namespace survivor
