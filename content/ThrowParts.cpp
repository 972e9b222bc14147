/*
 * Adds what a character needs to throw stones and be heard walking: child objects for the
 * controls, launch point, aim point and sounds, two throw clips, and the Throw and FootSteps
 * components. The parts are made first because Throw is then handed handles to them.
 */
#include "content/ThrowParts.h"

#include <memory>
#include <string>

#include "content/StoneTemplate.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "survivor/FootSteps.h"
#include "survivor/Throw.h"

namespace content {

namespace {
using platform::Handle;
using platform::SceneObject;
using platform::Vec3;

// Placed on a character 2 units tall standing at its position, facing +z.
constexpr Vec3 kLaunchPoint{0.35f, 1.4f, 0.5f};
constexpr Vec3 kAimPoint{0, 1.4f, 12};
constexpr float kStepClipSeconds = 0.3f;

Handle<SceneObject> Part(const Handle<SceneObject>& parent, std::string name, Vec3 localPosition = {},
                         bool active = true) {
    // Templates are built with their engine current.
    auto part = platform::CurrentEngine().Scenes().CreateObject(std::move(name));
    part->SetParent(parent, false);
    part->SetLocalPosition(localPosition);
    part->SetActive(active);
    return part;
}

// Both throw clips share one length and release moment, so the stone leaves the hand at the same
// time whichever trigger starts the throw.
platform::AnimationClip ThrowClip(const char* name, int trigger) {
    return {name, kThrowClipSeconds, trigger, {{kThrowReleaseSeconds, platform::AnimationEvent::ThrowEvent}}};
}
}  // namespace

void AddThrowParts(SceneObject& character) {
    const Handle<SceneObject> self(&character);

    auto controls = Part(self, "ThrowControls", {}, false);
    auto& button = Part(controls, "ThrowButton")->AddComponent<platform::Button>();
    // Inactive in its own right, not just through its parent, so showing the controls does not
    // show the bar with them.
    auto& bar = Part(controls, "ThrowProgress", {}, false)->AddComponent<platform::Image>();
    bar.SetFillAmount(0);
    auto launch = Part(self, "LaunchPoint", kLaunchPoint);
    auto aim = Part(self, "Crosshair", kAimPoint);
    auto crossImage = Part(self, "CrossImage", {}, false);
    crossImage->AddComponent<platform::Image>();

    // An empty handle means that the template added no Animator. Adding one without looking would
    // give BuildSurvivor's character a second.
    Handle<platform::Animator> animator = character.GetComponent<platform::Animator>();
    if (!animator) animator = Handle<platform::Animator>(&character.AddComponent<platform::Animator>());
    animator->AddClip(ThrowClip("Throw", survivor::Throw::ThrowId));
    animator->AddClip(ThrowClip("StandingThrow", survivor::Throw::StandingThrowId));

    auto& throwSound = Part(self, "ThrowAudio")->AddComponent<platform::AudioSource>();
    throwSound.SetClip(std::make_shared<platform::AudioClip>(platform::AudioClip{"throw", 0.5f}));

    auto& thrower = character.AddComponent<survivor::Throw>();
    thrower.controlsCanvas = controls;
    thrower._objTransform = launch;
    thrower.stoneTemplate = templates::kStone;
    thrower.throwButton = Handle<platform::Button>(&button);
    thrower.progressbar = Handle<platform::Image>(&bar);
    thrower.Source = Handle<platform::AudioSource>(&throwSound);
    thrower.crosshair = aim;
    thrower.crossImage = crossImage;

    auto& stepSound = Part(self, "FootStepAudio")->AddComponent<platform::AudioSource>();
    auto& steps = character.AddComponent<survivor::FootSteps>();
    steps.FootAudioSrc = Handle<platform::AudioSource>(&stepSound);
    // These are the same clip names and length as in BuildSurvivorBot. Each file has its own
    // constant, so a change to the step sounds has to be made in both.
    for (int i = 1; i <= 3; ++i)
        steps.m_FootstepSounds.push_back(
            std::make_shared<platform::AudioClip>(platform::AudioClip{"footstep" + std::to_string(i), kStepClipSeconds}));
}

}  // namespace content
