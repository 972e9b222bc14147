/*
 * Checks that a built map can be used in two ways: through the handles in its map struct and
 * through scene lookups by tag, layer and parent, which must lead to the same objects. Most tests
 * read the world that the fixture hands out by reference, so a test that changes an object has to
 * put it back. The map data is loaded again from the default JSON to compare positions and order.
 * The last test uses an engine of its own to see a build fail.
 */
#include <gtest/gtest.h>

#include "content/MapData.h"
#include "tests/content/MapFixture.h"

namespace {

using contenttest::World;
using platform::BoxCollider;
using platform::Collider;
using platform::Handle;
using platform::SceneObject;
using platform::Vec3;

// Turns handles into plain pointers, so that comparing two lists checks identity and order and not
// merely equal contents.
std::vector<SceneObject*> Objects(const std::vector<Handle<SceneObject>>& handles) {
    std::vector<SceneObject*> out;
    for (const auto& h : handles) out.push_back(h.Get());
    return out;
}

// Goes from each collider to the object that owns it, since a tag lookup gives objects while the
// map keeps its volumes as colliders.
template <class T>
std::vector<SceneObject*> ObjectsOf(const std::vector<Handle<T>>& colliders) {
    std::vector<SceneObject*> out;
    for (const auto& c : colliders) out.push_back(&c->Object());
    return out;
}

// Climbs the parents starting with the object itself, so the root counts as under itself. The walk
// ends at an object without a parent.
bool Under(const SceneObject& object, const SceneObject& root) {
    for (const SceneObject* o = &object; o; o = o->Parent().Get())
        if (o == &root) return true;
    return false;
}

TEST(MapBuilder, GameplayFindsTheMapsObjectsByTag) {
    auto& w = World();
    auto& scenes = w.engine->Scenes();
    // The lists must agree in order as well as content, so a release area found by tag has the
    // same index as in the map.
    EXPECT_EQ(Objects(scenes.FindWithTag("Respawn")), ObjectsOf(w.map.releaseAreas));
    auto cage = scenes.FindWithTag("CageSpawn");
    ASSERT_EQ(cage.size(), 1u);
    EXPECT_EQ(cage.front()->GetComponent<BoxCollider>().Get(), w.map.cageArea.Get());
    EXPECT_EQ(Objects(scenes.FindWithTag("CageKey")), Objects({w.map.cageKey}));
    EXPECT_EQ(Objects(scenes.FindWithTag("ExitDoor")), Objects({w.map.exitDoor}));
    std::vector<Handle<SceneObject>> doors;
    for (const auto& d : w.map.doors) doors.push_back(d.object);
    EXPECT_EQ(Objects(scenes.FindWithTag("Door")), Objects(doors));
}

TEST(MapBuilder, EachPartHasItsLayerAndIsSolidOrATrigger) {
    auto& w = World();
    const int interactable = w.Physics().LayerIndex("Interactable");
    const int jail = w.Physics().LayerIndex("Jail");
    const int ignoreRaycast = w.Physics().LayerIndex("Ignore Raycast");
    // Names the object in each failure, because one helper serves every part and the line alone
    // would not tell which one is wrong.
    auto expect = [&](const Collider& c, int layer, bool trigger) {
        EXPECT_EQ(c.Object().Layer(), layer) << c.Object().Name();
        EXPECT_EQ(c.IsTrigger(), trigger) << c.Object().Name();
    };
    for (const auto& d : w.map.doors) expect(*d.object->GetComponent<Collider>(), interactable, false);
    expect(*w.map.exitDoor->GetComponent<Collider>(), interactable, false);
    expect(*w.map.cageKey->GetComponent<Collider>(), interactable, false);
    for (const auto& c : w.map.jailWalls) expect(*c, jail, false);
    for (const auto& c : w.map.walls) expect(*c, 0, false);
    expect(*w.map.floor, 0, false);
    expect(*w.map.cageArea, ignoreRaycast, true);
    expect(*w.map.lobbySpawn, ignoreRaycast, true);
    for (const auto* list : {&w.map.survivorSpawns, &w.map.enemySpawns, &w.map.releaseAreas})
        for (const auto& c : *list) expect(*c, ignoreRaycast, true);
}

TEST(MapBuilder, PointsKeepTheFilesOrderAndEverythingHangsUnderTheRoot) {
    auto& w = World();
    const content::MapData data = content::LoadMapData(content::DefaultMapJson());
    ASSERT_EQ(w.map.wayPoints.size(), data.wayPoints.size());
    // Positions are compared exactly, so the builder must place points without any rounding or
    // offset.
    for (std::size_t i = 0; i < data.wayPoints.size(); ++i)
        EXPECT_EQ(w.map.wayPoints[i]->Position(), data.wayPoints[i]) << i;
    for (int colour = 1; colour <= 3; ++colour) {
        ASSERT_EQ(w.map.ItemPlaces(colour).size(), data.ItemPlaces(colour).size());
        for (std::size_t i = 0; i < data.ItemPlaces(colour).size(); ++i)
            EXPECT_EQ(w.map.ItemPlaces(colour)[i]->Position(), data.ItemPlaces(colour)[i]) << colour << " " << i;
    }
    // One root, so the whole map goes with it.
    const auto roots = w.engine->Scenes().RootObjects();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots.front().Get(), w.map.root.Get());
    for (const auto& c : w.engine->Scenes().FindComponentsOfType<Collider>(true))
        EXPECT_TRUE(Under(c->Object(), *w.map.root)) << c->Object().Name();
}

TEST(MapBuilder, TurningADoorAboutItsUpAxisClearsTheDoorway) {
    auto& w = World();
    for (const auto& door : w.map.doors) {
        SceneObject& object = *door.object;
        const Collider& panel = *object.GetComponent<Collider>();
        const Vec3 doorway = panel.WorldBounds().Center();
        for (float turn : {90.0f, -90.0f}) {
            object.SetRotation(platform::Quat::AngleAxis(turn, Vec3::Up()));
            // The doorway is the panel's centre before turning, so this fails if the door pivots
            // about its own middle, where the distance would be 0. A panel 2.5 wide and 0.2 thick,
            // hinged at one end, clears it by 1.25 - 0.1 = 1.15.
            EXPECT_GE(Distance(panel.ClosestPoint(doorway), doorway), 1.0f) << "door " << door.colour << " turned " << turn;
        }
        object.SetRotation({});
        // A point inside a collider is its own closest point, so equality shows that the panel
        // fills the doorway again.
        EXPECT_EQ(panel.ClosestPoint(doorway), doorway) << "door " << door.colour << " back in place";
    }
}

TEST(MapBuilder, AnEngineWithoutTheGameLayersGetsNoHalfMap) {
    engine::Engine bare;
    const content::MapData data = content::LoadMapData(content::DefaultMapJson());
    try {
        content::BuildMap(bare, data);
        // FAIL leaves the test at once, so the check for an empty scene runs after a throw. That
        // check requires BuildMap to leave no root object behind when a layer is missing.
        FAIL() << "built without the layers";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"Interactable\""), std::string::npos) << e.what();
    }
    EXPECT_TRUE(bare.Scenes().RootObjects().empty());
}

}  // namespace
