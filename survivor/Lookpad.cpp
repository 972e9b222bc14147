#include "survivor/Lookpad.h"

#include "platform/GameClock.h"
#include "platform/SceneObject.h"

namespace survivor {

using platform::Handle;
using platform::PointerEvent;

platform::ScreenDelta Lookpad::LookInput() const {
    const float seconds = Clock().DeltaTime();
    return {touchInput.x * seconds, touchInput.y * seconds};
}

void Lookpad::OnStart() {
    relay_ = Object().GetComponent<platform::PointerArea>();
    group_ = Object().GetComponent<platform::CanvasGroup>();
    Handle<Lookpad> self(this);
    relay_->OnPointerDown([self](const PointerEvent& e) {
        if (Lookpad* pad = self.Get()) pad->PointerDown(e);
    });
    relay_->OnDrag([self](const PointerEvent& e) {
        if (Lookpad* pad = self.Get()) pad->Drag(e);
    });
    // The relay tells of a lifted finger, with or without a drag before it; either way the
    // finger is off the pad, so the press ends there.
    relay_->OnPointerUp([self](const PointerEvent&) {
        if (Lookpad* pad = self.Get()) pad->EndDrag();
    });
    // Invisible, yet still taking touches.
    group_->SetAlpha(0);
}

void Lookpad::PointerDown(const PointerEvent& e) {
    isPressed = true;
    prevDelta = dragInput = {e.x, e.y};
}

void Lookpad::Drag(const PointerEvent& e) { dragInput = {e.x, e.y}; }

void Lookpad::EndDrag() {
    touchInput = {};
    isPressed = false;
}

void Lookpad::OnFrame() {
    const float seconds = Clock().DeltaTime();
    // A frame without duration has no velocity; its movement is kept for the next frame.
    if (!(seconds > 0)) return;
    touchInput = {(dragInput.x - prevDelta.x) / seconds, (dragInput.y - prevDelta.y) / seconds};
    prevDelta = dragInput;
}

}  // namespace survivor
