#pragma once
// The third-person locomotion controller of a character its player moves, with its input.
// Which copies act: only the copy that drives the character (its network view IsMine; without a
// networking service every object is this peer's own, as is an object without a view). Every
// other copy stands where the transform synchroniser puts it.
//
// On the driving copy, every physics step:
// - the move axes "Horizontal" and "Vertical" give the direction, relative to the main camera
//   seen from above (without a main camera, relative to the character); the character walks,
//   or runs while the run key (KeyCode::LeftShift) is held;
// - its capsule (the CapsuleCollider on its object) is moved by collide-and-slide against the
//   solid, immovable world: walls and closed doors stop it, it slides along them, steps up
//   small ledges, keeps to the floor going down, and falls under gravity off the ground;
// and every frame, the look input turns the view: the look axes "Mouse X" and "Mouse Y", or,
// with touch look on, the LookInputSource on the first object tagged "TouchPad" (its
// LookInput() × the frame time × 8, in degrees). With a main camera, the camera orbits the
// character and the character turns to where it walks; without one, the character turns.
//
// The controller makes its object's RigidBody kinematic, and adds one when there is none, so
// that trigger volumes see the character as they see any moving body. Implemented by the
// engine: AddComponent<LocomotionController>().

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class LocomotionController : public Component {
public:
    /// Walk and run speeds in world units per second; 0 stops the character. A speed that is
    /// negative or not finite is refused with an error line, and both speeds stay.
    virtual void SetSpeed(float walk, float run) = 0;
    virtual float WalkSpeed() const = 0;
    virtual float RunSpeed() const = 0;

    /// World units per second. On the driving copy, the motion of the last physics step (a
    /// teleport by gameplay is not motion); on the other copies, how the object moved over the
    /// last frame, as the transform synchroniser moves it.
    virtual Vec3 Velocity() const = 0;
    /// Standing on walkable ground after the last physics step (driving copy).
    virtual bool IsGrounded() const = 0;

    /// Touch look: the look pad turns the view instead of the look axes. Off unless set.
    virtual bool TouchLook() const = 0;
    virtual void SetTouchLook(bool on) = 0;
};

}  // namespace platform
