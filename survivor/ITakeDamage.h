#pragma once
// What a bat's hit volume calls on the character it touches. A survivor takes a hit as a capture;
// the bat volumes find this interface on the touched object and call it on whichever peer saw the
// contact.

namespace survivor {

class ITakeDamage {
public:
    virtual ~ITakeDamage() = default;
    /// A bat hit this copy of the character.
    virtual void TakeDamage() = 0;
};

}  // namespace survivor
