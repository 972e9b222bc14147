#pragma once
// A transparency group over a part of the UI.

#include "platform/Component.h"

namespace platform {

class CanvasGroup : public Component {
public:
    /// 0 transparent to 1 opaque.
    float Alpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = alpha; }
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    bool BlocksPointer() const { return blocksPointer_; }
    void SetBlocksPointer(bool blocks) { blocksPointer_ = blocks; }

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksPointer_ = true;
};

}  // namespace platform
