/*
 * Turns map data into scene objects under one "Map" root and then, as a separate step, builds a
 * navigation mesh from them. BuildMap resolves the layers, creates the root and lets Build walk
 * the data in a fixed order, recording a handle for each piece in the BuiltMap.
 * BuildNavigationMesh needs that result, since it takes the root, floor and doors from it.
 * Creation order matters beyond tidiness: the doors' network view numbers depend on it.
 */
#include "content/MapBuilder.h"

#include <stdexcept>
#include <string>

#include "engine/Engine.h"
#include "content/TemplateParts.h"
#include "engine/navigation/NavigationSystem.h"
#include "platform/AudioSource.h"
#include "platform/NetworkView.h"
#include "platform/OutlineMarker.h"
#include "platform/PhysicsWorld.h"
#include "platform/SceneDirectory.h"
#include "platform/Tween.h"
#include "world/DoorManager.h"
#include "world/ExitDoorManager.h"

namespace content {

// Colours count from 1 and the array from 0, so colour 1 reads element 0. Both 0 and ColourCount +
// 1 throw instead of indexing outside the array.
const std::vector<platform::Handle<platform::SceneObject>>& BuiltMap::ItemPlaces(int colour) const {
    if (colour < 1 || colour > ColourCount) throw std::out_of_range("no colour " + std::to_string(colour));
    return itemPlaces[static_cast<std::size_t>(colour - 1)];
}

namespace {

using platform::BoxCollider;
using platform::Handle;
using platform::SceneObject;
using platform::Vec3;

struct LayerSet {
    int interactable, jail, ignoreRaycast;
};

// Throws on the first name the engine does not know, which LayerIndex reports as a negative index.
// "Ignore Raycast" is not in GameLayers, so the engine has to supply that one itself.
LayerSet ResolveLayers(const platform::PhysicsWorld& physics) {
    auto need = [&](const char* name) {
        int index = physics.LayerIndex(name);
        if (index < 0)
            throw std::runtime_error(std::string("cannot build the map: the engine has no layer \"") + name +
                                     "\" (give it content::GameLayers())");
        return index;
    };
    return {need("Interactable"), need("Jail"), need("Ignore Raycast")};
}

// Names count from 1: stem "Wall" with index 0 gives "Wall 1".
std::string Numbered(std::string_view stem, std::size_t index) { return std::string(stem) + " " + std::to_string(index + 1); }

// Places objects below the map root, either directly or through a group, which is what lets
// BuildMap undo a failed build by destroying a single object. It holds a reference to the engine's
// scene directory, so it must not outlive the engine.
class Builder {
public:
    Builder(platform::Engine& engine, Handle<SceneObject> root) : scenes_(engine.Scenes()), root_(std::move(root)) {}

    Handle<SceneObject> Object(std::string name, const Handle<SceneObject>& parent, Vec3 position,
                               std::string tag = "Untagged", int layer = 0) {
        Handle<SceneObject> object = scenes_.CreateObject(std::move(name));
        object->SetParent(parent, true);
        // Set after parenting, so the final position does not depend on what SetParent did to it.
        object->SetPosition(position);
        object->SetTag(std::move(tag));
        object->SetLayer(layer);
        return object;
    }
    Handle<SceneObject> Group(std::string name) { return Object(std::move(name), root_, Vec3{}); }

    /// A box collider on `object`, whose shape is `box` in world space.
    static Handle<BoxCollider> AddBox(SceneObject& object, const MapBox& box, bool trigger) {
        auto& collider = object.AddComponent<BoxCollider>();
        collider.SetSize(box.size);
        // The collider's centre is relative to its object, so the object must already be in place.
        // The subtraction ignores rotation and scale and is right only for an object that has
        // neither. A door at (3, 0, 0) with a box centred at (4, 1.5, 0) gets the centre (1, 1.5,
        // 0).
        collider.SetCenter(box.center - object.Position());
        collider.SetTrigger(trigger);
        return Handle<BoxCollider>(&collider);
    }
    /// An object at the box's centre carrying the box.
    Handle<BoxCollider> Box(std::string name, const Handle<SceneObject>& parent, const MapBox& box, bool trigger,
                            std::string tag = "Untagged", int layer = 0) {
        Handle<SceneObject> object = Object(std::move(name), parent, box.center, std::move(tag), layer);
        return AddBox(*object, box, trigger);
    }

private:
    platform::SceneDirectory& scenes_;
    Handle<SceneObject> root_;
};

/// Where a door turns: the floor-level end of the panel's longer horizontal side.
Vec3 Hinge(const MapBox& panel) {
    // Picks the end with the lower coordinate, and x wins when both sides are equal. A panel
    // centred at (4, 1.5, 0) with size (2, 3, 0.2) turns at (3, 0, 0); with size (0.2, 3, 2) it
    // turns at (4, 0, -1).
    Vec3 hinge = panel.center;
    hinge.y -= panel.size.y * 0.5f;
    if (panel.size.x >= panel.size.z)
        hinge.x -= panel.size.x * 0.5f;
    else
        hinge.z -= panel.size.z * 0.5f;
    return hinge;
}

/// A door's behaviour: a scene view (every peer builds the doors in the same order, so their
/// view numbers agree), the turn, the sound and the door's colour.
void MakeDoor(SceneObject& door, int colour) {
    door.AddComponent<platform::NetworkView>();
    door.AddComponent<platform::Tween>();
    door.AddComponent<platform::AudioSource>();
    // Added after the view, tween and audio source, so they are already on the door when the
    // manager is created.
    auto& manager = door.AddComponent<world::DoorManager>();
    manager.doorType = colour;
    manager.doorOpen = std::make_shared<platform::AudioClip>(platform::AudioClip{"door open", 1.0f});
}

// Expects `out.root` to be set. `out` is filled as the build goes, so after an exception it holds
// only part of the map.
void Build(Builder& b, const MapData& map, const LayerSet& layers, BuiltMap& out) {
    out.floor = b.Box("Floor", out.root, map.floor, false);

    auto walls = b.Group("Walls");
    for (std::size_t i = 0; i < map.walls.size(); ++i) {
        const MapWall& w = map.walls[i];
        // The number is the wall's place in the whole list, named walls included: an unnamed third
        // wall is "Wall 3" even if the first two have names.
        out.walls.push_back(b.Box(w.name.empty() ? Numbered("Wall", i) : w.name, walls, w.box, false));
    }

    auto jail = b.Group("Jail");
    for (std::size_t i = 0; i < map.jail.walls.size(); ++i)
        out.jailWalls.push_back(b.Box(Numbered("JailWall", i), jail, map.jail.walls[i], false, "Untagged", layers.jail));
    // A trigger on the layer that rays skip, so it marks a region without blocking movement or
    // sight. The spawn and release areas below are made the same way.
    out.cageArea = b.Box("CageArea", jail, map.jail.cage, true, "CageSpawn", layers.ignoreRaycast);
    out.cageKey = b.Box("CageKey", jail, map.jail.cageKey, false, "CageKey", layers.interactable)->ObjectHandle();

    auto doors = b.Group("Doors");
    for (const MapDoor& d : map.doors) {
        // Made with Object and AddBox instead of Box, because Box would put the object at the
        // panel's centre and the door has to turn about its hinge.
        auto door = b.Object(std::string(match::ColourWord(d.colour)) + "Door", doors, Hinge(d.box), "Door", layers.interactable);
        Builder::AddBox(*door, d.box, false);
        MakeDoor(*door, d.colour);
        out.doors.push_back({door, d.colour});
    }
    out.exitDoor = b.Box("ExitDoor", out.root, map.exitDoor, false, "ExitDoor", layers.interactable)->ObjectHandle();
    out.exitDoor->AddComponent<platform::OutlineMarker>().SetEnabled(false);
    out.exitDoor->AddComponent<world::ExitDoorManager>();

    auto wayPoints = b.Group("WayPoints");
    // List order is kept, so entry i of the result stands for entry i of the map data.
    for (std::size_t i = 0; i < map.wayPoints.size(); ++i)
        out.wayPoints.push_back(b.Object(Numbered("WayPoint", i), wayPoints, map.wayPoints[i]));

    auto places = b.Group("ItemPlaces");
    for (int colour = 1; colour <= ColourCount; ++colour) {
        const auto& points = map.ItemPlaces(colour);
        auto& built = out.itemPlaces[static_cast<std::size_t>(colour - 1)];
        // Numbering restarts with each colour; the colour word in front keeps the names distinct.
        for (std::size_t i = 0; i < points.size(); ++i)
            built.push_back(b.Object(Numbered(std::string(match::ColourWord(colour)) + "ItemPlace", i), places, points[i]));
    }

    auto spawns = b.Group("Spawns");
    for (std::size_t i = 0; i < map.survivorSpawns.size(); ++i)
        out.survivorSpawns.push_back(
            b.Box(Numbered("SurvivorSpawn", i), spawns, map.survivorSpawns[i], true, "Untagged", layers.ignoreRaycast));
    for (std::size_t i = 0; i < map.enemySpawns.size(); ++i)
        out.enemySpawns.push_back(
            b.Box(Numbered("EnemySpawn", i), spawns, map.enemySpawns[i], true, "Untagged", layers.ignoreRaycast));
    out.lobbySpawn = b.Box("LobbySpawn", spawns, map.lobbySpawn, true, "Untagged", layers.ignoreRaycast);

    auto release = b.Group("ReleaseAreas");
    for (std::size_t i = 0; i < map.releaseAreas.size(); ++i)
        out.releaseAreas.push_back(
            b.Box(Numbered("ReleaseArea", i), release, map.releaseAreas[i], true, "Respawn", layers.ignoreRaycast));
}

}  // namespace

BuiltMap BuildMap(platform::Engine& engine, const MapData& map) {
    // Done before the root is created, so a missing layer throws with nothing added to the scene.
    const LayerSet layers = ResolveLayers(engine.Physics());
    BuiltMap out;
    out.root = engine.Scenes().CreateObject("Map");
    try {
        Builder builder(engine, out.root);
        Build(builder, map, layers, out);
    } catch (...) {
        // Removes the half-built map together with its root, then passes the original exception
        // on, so the caller gets either a complete map or none.
        if (auto* root = out.root.Get()) engine.Scenes().Destroy(*root);
        throw;
    }
    return out;
}

bool BuildNavigationMesh(platform::Engine& engine, const BuiltMap& map) {
    engine::NavMeshSources sources;
    sources.root = map.root;
    sources.walkable = {map.floor};
    // Doors are listed apart from the walkable floor, so the mesh builder can tell them from the
    // rest of what lies under the root.
    for (const BuiltDoor& door : map.doors) sources.doors.push_back(door.object);
    // Every character is as wide as the bots that walk the mesh.
    engine::NavMeshSettings settings;
    settings.agentRadius = kCharacterRadius;
    // The cast is to a reference, so a platform engine of another concrete type throws
    // std::bad_cast here; `false` comes only from the mesh build itself.
    return dynamic_cast<engine::Engine&>(engine).NavigationImpl().Build(sources, settings);
}

}  // namespace content
