#include "content/EnemyTemplate.h"

#include <memory>
#include <string>

#include "enemy/BatAttack.h"
#include "enemy/BatManager.h"
#include "enemy/EnemyHealth.h"
#include "enemy/EnemyManager.h"
#include "content/TemplateParts.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/LocomotionController.h"
#include "platform/NetworkView.h"
#include "platform/RigidBody.h"
#include "platform/TextLabel.h"
#include "platform/TransformSync.h"
#include "world/BillBoard.h"

namespace content {

namespace {
using platform::Handle;
using platform::SceneObject;
using platform::Vec3;

// The bat's reach, in the character's frame: a box in front of the capsule from just above the
// floor to above a survivor's head, so a swing reaches a survivor standing up to about 2 units
// ahead. Its back face stays this far in front of the capsule, so it never touches its own
// character.
constexpr float kBatClearance = 0.05f;
constexpr Vec3 kBatSize{0.9f, 1.8f, 1.0f};
constexpr float kBatBottom = 0.05f;  ///< above the floor, so the floor never takes a swing
// The name label floats above the head.
constexpr Vec3 kLabelOffset{0, 2.4f, 0};


}  // namespace

void BuildEnemyCharacter(SceneObject& root) {
    auto& physics = platform::CurrentEngine().Physics();
    // Solid, so that it stands in the world; a stone's trigger collider reports its contacts.
    CharacterBody(root, "Enemy", "Enemy");
    root.AddComponent<platform::TransformSync>();
    root.AddComponent<platform::LocomotionController>();

    auto& animator = root.AddComponent<platform::Animator>();
    animator.AddClip({"Swing", kSwingLength, enemy::BatAttack::Attack,
                      {{kSwingArmsAt, platform::AnimationEvent::EnableAttack},
                       {kSwingLength, platform::AnimationEvent::AttackEvent}}});
    // The first audio source is the swing's.
    root.AddComponent<platform::AudioSource>();

    Handle<SceneObject> controls = ChildOf(root, "AttackControls");
    auto& button = ChildOf(*controls, "AttackButton")->AddComponent<platform::Button>();
    Handle<SceneObject> barObject = ChildOf(*controls, "AttackBar");
    auto& bar = barObject->AddComponent<platform::Image>();
    barObject->SetActive(false);
    controls->SetActive(false);

    Handle<SceneObject> label = ChildOf(root, "NameLabel", kLabelOffset);
    auto& name = label->AddComponent<platform::TextLabel>();
    label->AddComponent<world::BillBoard>();

    auto& health = root.AddComponent<enemy::EnemyHealth>();
    auto& swing = root.AddComponent<enemy::BatAttack>();
    swing.controls = controls;
    swing.myHealth = Handle<enemy::EnemyHealth>(&health);
    swing._clip = Clip("BatSwing", 0.5f);
    swing.attackButton = Handle<platform::Button>(&button);
    swing.progressbar = Handle<platform::Image>(&bar);
    button.AddClickHandler([attack = Handle<enemy::BatAttack>(&swing)] {
        if (auto* a = attack.Get()) a->initAttack();
    });
    root.AddComponent<enemy::EnemyManager>().text = Handle<platform::TextLabel>(&name);

    Handle<SceneObject> bat =
        ChildOf(root, "Bat", {0, kBatBottom + kBatSize.y / 2, kCharacterRadius + kBatClearance + kBatSize.z / 2});
    // Out of the survivors' line-of-sight queries, which look for the character itself.
    bat->SetLayer(physics.LayerIndex("Ignore Raycast"));
    auto& volume = bat->AddComponent<platform::BoxCollider>();
    volume.SetTrigger(true);
    volume.SetSize(kBatSize);
    auto& hitSound = bat->AddComponent<platform::AudioSource>();
    hitSound.SetClip(Clip("BatHit", 0.3f));
    bat->AddComponent<enemy::BatManager>().BatAttack = Handle<enemy::BatAttack>(&swing);
}

}  // namespace content
