#include "content/EnemyBotTemplate.h"

#include <memory>
#include <string>

#include "bots/AICharacterControl.h"
#include "bots/AiBatManager.h"
#include "bots/EnemyAIDamage.h"
#include "bots/ThirdPersonCharacter.h"
#include "content/TemplateParts.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/NavigationAgent.h"
#include "platform/NetworkView.h"
#include "platform/RigidBody.h"
#include "platform/TextLabel.h"
#include "platform/TransformSync.h"
#include "world/BillBoard.h"

namespace content {

namespace {
using platform::AnimationEvent;
using platform::Handle;
using platform::SceneObject;
using platform::Vec3;

// The stone-hit volume wraps the body this much wider, so a stone grazing the body counts.
constexpr float kStoneHitMargin = 0.2f;
// The bat's reach in the bot's frame: a box in front of the capsule, from just above the floor
// (the floor never takes a swing) to above a survivor's head. The bot swings from 1 unit away
// (centre to centre), so the box reaches well past that; its back face stays clear of the bot.
constexpr float kBatClearance = 0.05f;
constexpr Vec3 kBatSize{0.9f, 1.8f, 1.2f};
constexpr float kBatBottom = 0.05f;
// The agent halts this near its destination: below the half unit at which the bot counts a way
// point as reached, so a patrol always gets there.
constexpr float kStoppingDistance = 0.2f;
constexpr float kAcceleration = 12.0f;  ///< units per second squared
/// Units: the driver's ground ray, a little past the feet so that standing on the floor counts.
constexpr float kGroundCheckDistance = 0.3f;
constexpr Vec3 kLabelOffset{0, 2.4f, 0};
/// Seconds the first chase goes on once the bot may switch targets.
constexpr float kFirstChaseSeconds = 8.0f;


}  // namespace

void BuildEnemyBot(SceneObject& root) {
    auto& physics = platform::CurrentEngine().Physics();
    const int enemyLayer = physics.LayerIndex("Enemy");
    CharacterBody(root, "Enemy", "Enemy");
    root.AddComponent<platform::TransformSync>();

    // Switched on by the master client's copy alone.
    auto& agent = root.AddComponent<platform::NavigationAgent>();
    agent.stoppingDistance = kStoppingDistance;
    agent.acceleration = kAcceleration;
    agent.radius = kCharacterRadius;
    agent.SetEnabled(false);

    auto& animator = root.AddComponent<platform::Animator>();
    animator.AddClip({"Swing", kBotSwingLength, bots::AICharacterControl::AttackId,
                      {{kBotSwingStepAt, AnimationEvent::PlayFootStepAudio},
                       {kBotSwingArmsAt, AnimationEvent::EnableAttack},
                       {kBotSwingLength, AnimationEvent::AttackEvent}}});
    animator.AddClip({"Hurt", kBotHurtLength, bots::AICharacterControl::HurtId, {}});
    animator.SetLocomotion(BotGait(kBotWalkCycle, kBotWalkSpeed, kBotRunCycle, kBotRunSpeed));
    // After the Animator, which it finds at creation.
    root.AddComponent<bots::ThirdPersonCharacter>().m_GroundCheckDistance = kGroundCheckDistance;

    auto& swingSound = root.AddComponent<platform::AudioSource>();
    swingSound.SetClip(Clip("BatSwing", 0.5f));
    auto& steps = root.AddComponent<platform::AudioSource>();

    auto& bot = root.AddComponent<bots::AICharacterControl>();
    bot.WaitForDuration = kFirstChaseSeconds;
    bot.SwingAudioSrc = Handle<platform::AudioSource>(&swingSound);
    bot.FootAudioSrc = Handle<platform::AudioSource>(&steps);
    bot.m_FootstepSounds = {Clip("Step1", 0.3f), Clip("Step2", 0.3f), Clip("Step3", 0.3f), Clip("Step4", 0.3f)};
    const Handle<bots::AICharacterControl> control(&bot);

    Handle<SceneObject> bat = ChildOf(root, "Bat", {0, kBatBottom + kBatSize.y / 2, kCharacterRadius + kBatClearance + kBatSize.z / 2});
    // Out of every sight ray, the bot's own and the survivors'.
    bat->SetLayer(physics.LayerIndex("Ignore Raycast"));
    auto& reach = bat->AddComponent<platform::BoxCollider>();
    reach.SetTrigger(true);
    reach.SetSize(kBatSize);
    bat->AddComponent<platform::AudioSource>().SetClip(Clip("BatHit", 0.3f));
    bat->AddComponent<bots::AiBatManager>().aiCharacterControl = control;

    Handle<SceneObject> stoneHit = ChildOf(root, "StoneHitVolume");
    stoneHit->SetTag("Enemy");  // a stone flies on into it, as into the body
    stoneHit->SetLayer(enemyLayer);
    auto& shell = stoneHit->AddComponent<platform::CapsuleCollider>();
    shell.SetTrigger(true);
    shell.SetHeight(kCharacterHeight + 2 * kStoneHitMargin);
    shell.SetRadius(kCharacterRadius + kStoneHitMargin);
    shell.SetCenter({0, kCharacterHeight / 2, 0});
    stoneHit->AddComponent<bots::EnemyAIDamage>().ai = control;

    Handle<SceneObject> label = ChildOf(root, "NameLabel", kLabelOffset);
    label->AddComponent<platform::TextLabel>().SetText("Enemy");
    label->AddComponent<world::BillBoard>();
}

}  // namespace content
