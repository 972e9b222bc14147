/*
 * Assembles the computer-driven survivor in one pass over a new object: the shared character body,
 * then navigation and animation, then the child objects, and last the behaviours. The children
 * come before the behaviours because AiManager and FriendlyAiControl are handed the label, launch
 * point and audio source made there. The gait and throw timings come from the header.
 */
#include "content/SurvivorBotTemplate.h"

#include <memory>
#include <string>

#include "bots/AiManager.h"
#include "bots/FriendlyAiControl.h"
#include "bots/ThirdPersonCharacter.h"
#include "content/StoneTemplate.h"
#include "content/TemplateParts.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/NavigationAgent.h"
#include "platform/NetworkView.h"
#include "platform/Renderer.h"
#include "platform/RigidBody.h"
#include "platform/SceneDirectory.h"
#include "platform/TextLabel.h"
#include "platform/TransformSync.h"
#include "survivor/PlayerHealth.h"
#include "world/BillBoard.h"

namespace content {

namespace {
using platform::Handle;
using platform::SceneObject;
using platform::Vec3;

constexpr float kLabelHeight = 2.4f;           ///< units above the feet
constexpr Vec3 kLaunchPoint{0.35f, 1.4f, 0.5f};  ///< right hand, facing +z
constexpr float kStoppingDistance = 0.2f;      ///< units
constexpr float kAgentAcceleration = 12.0f;    ///< units per second squared
/// Units: the driver's ground ray, a little past the feet so that standing on the floor counts.
constexpr float kGroundCheckDistance = 0.3f;
constexpr float kStepClipSeconds = 0.3f;
constexpr float kDeathClipSeconds = 1.0f;

}  // namespace

void BuildSurvivorBot(SceneObject& bot) {
    CharacterBody(bot, "Player", "Player");
    bot.AddComponent<platform::TransformSync>();

    auto& agent = bot.AddComponent<platform::NavigationAgent>();
    agent.stoppingDistance = kStoppingDistance;
    agent.acceleration = kAgentAcceleration;
    // The agent takes the capsule's radius, so navigation and collision agree on how wide the bot
    // is.
    agent.radius = kCharacterRadius;

    auto& animator = bot.AddComponent<platform::Animator>();
    using platform::AnimationEvent;
    // ThrowEvent sits 0.4 s into the 1 s clip; the release time must stay below the clip's length
    // to fall inside it.
    animator.AddClip({"Throw", kBotThrowClipSeconds, platform::Animator::StringToHash("Throw"),
                      {{kBotThrowReleaseSeconds, AnimationEvent::ThrowEvent}}});
    animator.AddClip({"Death", kDeathClipSeconds, platform::Animator::StringToHash("Death"), {}});
    animator.AddClip({"Timeout", kStepClipSeconds, platform::Animator::StringToHash("Timeout"), {}});
    // One stroll cycle covers 1.0 s * 1.4 = 1.4 units and one sprint cycle 0.7 s * 4.5 = 3.15
    // units, so changing a speed without its cycle changes the stride.
    animator.SetLocomotion(BotGait(kBotStrollCycle, kBotStrollSpeed, kBotSprintCycle, kBotSprintSpeed));
    auto& driver = bot.AddComponent<bots::ThirdPersonCharacter>();
    driver.m_GroundCheckDistance = kGroundCheckDistance;

    ChildOf(bot, "Body")->AddComponent<platform::Renderer>();
    auto label = ChildOf(bot, "NameLabel", {0, kLabelHeight, 0});
    auto& text = label->AddComponent<platform::TextLabel>();
    label->AddComponent<world::BillBoard>();
    auto launch = ChildOf(bot, "LaunchPoint", kLaunchPoint);
    auto& audio = ChildOf(bot, "BotAudio")->AddComponent<platform::AudioSource>();

    auto& identity = bot.AddComponent<bots::AiManager>();
    identity.text = Handle<platform::TextLabel>(&text);
    auto& control = bot.AddComponent<bots::FriendlyAiControl>();
    control._objTransform = launch;
    // Only the template's name is stored here; the catalog must hold a stone under it, which
    // RegisterTemplates sees to.
    control.stoneTemplate = templates::kStone;
    control.AudioSrc = Handle<platform::AudioSource>(&audio);
    control.ThrowSound = std::make_shared<platform::AudioClip>(platform::AudioClip{"throw", 0.5f});
    // Makes the clips footstep1 to footstep3.
    for (int i = 1; i <= 3; ++i)
        control.m_FootstepSounds.push_back(
            std::make_shared<platform::AudioClip>(platform::AudioClip{"footstep" + std::to_string(i), kStepClipSeconds}));
    auto& health = bot.AddComponent<survivor::PlayerHealth>();
    health.isAI = true;
}

}  // namespace content
