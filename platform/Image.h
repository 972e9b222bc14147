#pragma once
// An image on screen: a colour (its alpha is the transparency) and a fill amount for bars.

#include "platform/Colour.h"
#include "platform/Component.h"

namespace platform {

class Image : public Component {
public:
    /// 0 (empty) to 1 (full); clamped.
    float FillAmount() const { return fill_; }
    void SetFillAmount(float fill) { fill_ = fill < 0 ? 0 : (fill > 1 ? 1 : fill); }
    Colour Tint() const { return tint_; }
    void SetTint(Colour tint) { tint_ = tint; }
    void SetAlpha(float alpha) { tint_.a = alpha; }

private:
    float fill_ = 1;
    Colour tint_;
};

}  // namespace platform
