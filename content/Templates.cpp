/*
 * Pairs each template name with the function that builds it and hands the pairs to the catalog.
 * Characters and the stone have builders of their own, the keys and items share PickUp and differ
 * in name, tag and colour, and the feed line is a bare text label.
 */
#include "content/Templates.h"

#include <string>

#include "content/EnemyBotTemplate.h"
#include "content/EnemyTemplate.h"
#include "content/StoneTemplate.h"
#include "content/SurvivorBotTemplate.h"
#include "content/SurvivorTemplate.h"
#include "content/TemplateNames.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/NetworkView.h"
#include "platform/TextLabel.h"
#include "platform/TransformSync.h"
#include "world/KeyType.h"

namespace content {

namespace {
using platform::SceneObject;

// Keys and items are small trigger volumes lying on the floor.
constexpr float kPickUpSize = 0.6f;

// Templates are built with their engine current.
int LayerOf(const char* name) { return platform::CurrentEngine().Physics().LayerIndex(name); }

void Networked(SceneObject& object) {
    object.AddComponent<platform::NetworkView>();
    object.AddComponent<platform::TransformSync>();
}

void PickUp(SceneObject& object, const char* tag, int colour) {
    object.SetTag(tag);
    object.SetLayer(LayerOf("Interactable"));
    Networked(object);
    auto& box = object.AddComponent<platform::BoxCollider>();
    box.SetTrigger(true);
    box.SetSize({kPickUpSize, kPickUpSize, kPickUpSize});
    // Raised by half its size, 0.3, so that the 0.6 cube rests on the floor instead of sinking
    // halfway into it.
    box.SetCenter({0, kPickUpSize / 2, 0});
    object.AddComponent<world::KeyType>()._type = colour;
}
}  // namespace

void RegisterTemplates(engine::Catalog& catalog) {
    catalog.AddTemplate(templates::kSurvivor, [](SceneObject& o) { BuildSurvivor(o); });
    catalog.AddTemplate(templates::kSurvivorBot, BuildSurvivorBot);
    catalog.AddTemplate(templates::kEnemy, BuildEnemyCharacter);
    catalog.AddTemplate(templates::kEnemyBot, BuildEnemyBot);
    const char* keys[] = {templates::kBlueKey, templates::kRedKey, templates::kGreenKey};
    const char* items[] = {templates::kBlueItem, templates::kRedItem, templates::kGreenItem};
    // Colours count from 1 and the arrays from 0, hence the minus one: 1 is blue, 2 red, 3 green.
    // Both arrays must keep the same order, or a key and an item of one colour would carry
    // different _type values.
    for (int colour = 1; colour <= 3; ++colour) {
        // The colour is captured by value, since the function may run after the loop variable is
        // gone.
        catalog.AddTemplate(keys[colour - 1], [colour](SceneObject& o) { PickUp(o, "Key", colour); });
        catalog.AddTemplate(items[colour - 1], [colour](SceneObject& o) { PickUp(o, "Item", colour); });
    }
    catalog.AddTemplate(templates::kStone, BuildStone);
    catalog.AddTemplate(templates::kFeedLine, [](SceneObject& o) { o.AddComponent<platform::TextLabel>(); });
}

}  // namespace content
