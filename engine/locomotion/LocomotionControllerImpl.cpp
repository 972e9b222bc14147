#include "engine/locomotion/LocomotionControllerImpl.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "engine/Engine.h"
#include "engine/locomotion/CapsuleMover.h"
#include "engine/physics/ColliderImpl.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBodyImpl.h"
#include "engine/physics/SimBody.h"
#include "platform/Camera.h"

namespace engine {

using platform::Quat;
using platform::Vec3;

namespace {

/// The look pad's turn, in degrees, per pixel of its LookInput() and second of frame time.
constexpr float kTouchLookFactor = 8;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

Vec3 Horizontal(Vec3 v) { return {v.x, 0, v.z}; }

/// Heading of a direction seen from above, degrees clockwise from +z.
float Yaw(Vec3 direction) { return std::atan2(direction.x, direction.z) * kRadToDeg; }

/// An angle in (-180, 180].
float Wrapped(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees <= -180) degrees += 360;
    return degrees;
}

}  // namespace

LocomotionControllerImpl::LocomotionControllerImpl() : mover_(std::make_unique<CapsuleMover>()) {}

LocomotionControllerImpl::~LocomotionControllerImpl() = default;

void LocomotionControllerImpl::SetSpeed(float walk, float run) {
    if (!std::isfinite(walk) || !std::isfinite(run) || walk < 0 || run < 0) {
        Log().Error("locomotion speeds on " + Object().Name() + " must be finite and at least 0, not " +
                    std::to_string(walk) + " and " + std::to_string(run) + "; kept " + std::to_string(walk_) +
                    " and " + std::to_string(run_));
        return;
    }
    walk_ = walk;
    run_ = run;
}

Vec3 LocomotionControllerImpl::Velocity() const { return Drives() ? velocity_ : seenVelocity_; }

void LocomotionControllerImpl::SetTouchLook(bool on) {
    touchLook_ = on;
    if (on && started_) FindLookPad();
}

bool LocomotionControllerImpl::Drives() const {
    const platform::NetworkView* view = view_.Get();
    return !view || view->IsMine();
}

void LocomotionControllerImpl::MakeBodyKinematic() {
    if (platform::RigidBody* body = body_.Get()) body->SetKinematic(true);
}

void LocomotionControllerImpl::OnCreate() {
    // A template's body is made kinematic before any step can let it fall.
    body_ = Object().GetComponent<platform::RigidBody>();
    MakeBodyKinematic();
}

void LocomotionControllerImpl::OnStart() {
    capsule_ = Object().GetComponent<platform::CapsuleCollider>();
    capsuleLink_ = capsule_ ? &dynamic_cast<const ColliderLink&>(*capsule_.Get()) : nullptr;
    if (!capsule_)
        Log().Error(Object().Name() + " has a locomotion controller but no capsule collider; it will not move");
    body_ = Object().GetComponent<platform::RigidBody>();
    // Trigger volumes report only pairs where something has a body.
    if (!body_) body_ = platform::Handle<platform::RigidBody>(&Object().AddComponent<platform::RigidBody>());
    MakeBodyKinematic();
    view_ = Object().GetComponent<platform::NetworkView>();
    viewYaw_ = Yaw(Object().Forward());
    viewPitch_ = settings.startPitch;
    started_ = true;
    FindLookPad();
}

void LocomotionControllerImpl::FindLookPad() {
    lookPad_.Reset();
    const auto pads = Scenes().FindWithTag("TouchPad");
    if (!pads.empty()) lookPad_ = pads.front()->GetComponent<platform::LookInputSource>();
    if (touchLook_ && !lookPad_)
        Log().Error(Object().Name() + " looks by touch, but the first object tagged TouchPad has no look input");
}

platform::Camera* LocomotionControllerImpl::MainCamera() const {
    // Looked up once a frame: finding it walks the scene's objects.
    if (cameraFrame_ != Clock().FrameCount()) {
        cameraFrame_ = Clock().FrameCount();
        camera_ = Scenes().MainCamera();
    }
    return camera_.Get();
}

Vec3 LocomotionControllerImpl::WalkDirection() const {
    const float h = Input().GetAxis("Horizontal");
    const float v = Input().GetAxis("Vertical");
    if (h == 0 && v == 0) return {};
    Vec3 forward;
    if (const platform::Camera* camera = MainCamera()) {
        forward = Horizontal(camera->Object().Forward());
        // Looking straight down, the camera's up shows where ahead is.
        if (forward.SquaredLength() < 1e-6f) forward = Horizontal(camera->Object().Up());
    } else {
        forward = Horizontal(Object().Forward());
    }
    forward = forward.Normalized();
    const Vec3 right = Cross(Vec3::Up(), forward);
    Vec3 wish = forward * v + right * h;
    if (wish.SquaredLength() > 1) wish = wish.Normalized();
    return wish;
}

void LocomotionControllerImpl::TurnTowards(Vec3 direction, float degrees) {
    const float current = Yaw(Object().Forward());
    const float turn = std::clamp(Wrapped(Yaw(direction) - current), -degrees, degrees);
    Object().SetRotation(Quat::AngleAxis(current + turn, Vec3::Up()));
}

void LocomotionControllerImpl::OnFrame() {
    if (!Drives()) return;
    const float seconds = Clock().DeltaTime();
    float yaw = 0, pitch = 0;  // degrees this frame; pitch positive looks up
    if (touchLook_) {
        if (const platform::LookInputSource* pad = lookPad_.Get()) {
            const platform::ScreenDelta look = pad->LookInput();
            yaw = look.x * seconds * kTouchLookFactor;
            pitch = look.y * seconds * kTouchLookFactor;
        }
    } else {
        yaw = Input().GetAxis("Mouse X") * settings.lookSpeed * seconds;
        pitch = Input().GetAxis("Mouse Y") * settings.lookSpeed * seconds;
    }
    if (MainCamera()) {
        viewYaw_ = Wrapped(viewYaw_ + yaw);
        viewPitch_ = std::clamp(viewPitch_ - pitch, settings.minPitch, settings.maxPitch);
    } else {
        if (yaw != 0) Object().SetRotation(Quat::AngleAxis(yaw, Vec3::Up()) * Object().Rotation());
        viewYaw_ = Yaw(Object().Forward());
    }
}

void LocomotionControllerImpl::OnPhysicsStep() {
    if (capsule_.IsAbsent() || !Drives()) return;
    const float seconds = Clock().DeltaTime();
    auto& physics = static_cast<Engine&>(GetEngine()).PhysicsImpl();
    Simulation& sim = physics.SyncedSimulation();
    const btCollisionObject* self = nullptr;
    if (RigidBodyImpl* body = physics.BodyMoving(Object()); body && body->Sim()) self = &body->Sim()->Body();

    const geometry::Shape shape = capsuleLink_->LocalShape();
    mover_->Settings() = settings.mover;
    mover_->SetShape(shape.radius, shape.halfSegment);

    const Vec3 wish = WalkDirection();
    const float speed = Input().GetKey(platform::KeyCode::LeftShift) ? run_ : walk_;
    // With a camera the character faces where it walks; without one it walks where it faces.
    if (speed > 0 && wish.SquaredLength() > 0 && MainCamera()) TurnTowards(wish, settings.turnSpeed * seconds);

    const Vec3 position = Object().Position();
    const Vec3 centre = position + Object().Rotation() * shape.centre;
    const ObstacleFinder nearby = [&physics](const platform::Bounds& box, std::vector<const btCollisionObject*>& found) {
        physics.ObstaclesNear(box, found);
    };
    const Vec3 moved =
        mover_->Step(sim, nearby, self, centre, wish * (speed * seconds), physics.Gravity().y, seconds, state_);
    Object().SetPosition(position + (moved - centre));
    velocity_ = (moved - centre) / seconds;
}

void LocomotionControllerImpl::OnLateFrame() {
    const Vec3 position = Object().Position();
    if (!Drives()) {
        // Measured over the frame, after the synchroniser's glide: physics steps sample a motion
        // made frame by frame unevenly.
        const float seconds = Clock().DeltaTime();
        seenVelocity_ = seenOnce_ && seconds > 0 ? (position - seenPosition_) / seconds : Vec3{};
        seenPosition_ = position;
        seenOnce_ = true;
        return;
    }
    seenOnce_ = false;
    platform::Camera* camera = MainCamera();
    if (!camera) return;
    // The view turns only on look input, which a bot or an autopilot never gives: the turn is
    // worked out again only for a view that differs in its bits (so -0 and 0 are two views).
    if (!look_.known || std::bit_cast<std::uint32_t>(look_.pitch) != std::bit_cast<std::uint32_t>(viewPitch_) ||
        std::bit_cast<std::uint32_t>(look_.yaw) != std::bit_cast<std::uint32_t>(viewYaw_))
        look_ = {true, viewPitch_, viewYaw_, Quat::Euler(viewPitch_, viewYaw_, 0)};
    const Quat& look = look_.turn;
    const Vec3 target = position + Vec3::Up() * settings.cameraHeight;
    camera->Object().SetRotation(look);
    camera->Object().SetPosition(target - look * Vec3::Forward() * settings.cameraDistance);
}

}  // namespace engine
