#pragma once
// Builds a map into the loaded scene through platform calls, and hands back the objects and
// volumes the match scene wires into its components.
//
// What is built, everything under one root object "Map":
// - floor and walls: solid boxes on the default layer, untagged (keys come to rest on
//   untagged ground);
// - jail walls: solid boxes on "Jail", which sight lines pass;
// - doors "Door", the exit door "ExitDoor" and the cage key "CageKey": solid boxes on
//   "Interactable"; a door's object stands at its hinge (the floor-level end of the panel's
//   longer side), its box offset from there, so turning the object about its up axis swings the
//   panel open;
// - the cage area "CageSpawn", spawn volumes and release areas "Respawn": trigger boxes on
//   "Ignore Raycast", so look rays and sight lines never stop on them;
// - way points and item places: bare objects at their points.
// The engine must have the layers of GameLayers() (Layers.h).

#include <array>
#include <vector>

#include "content/MapData.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

namespace content {

struct BuiltDoor {
    platform::Handle<platform::SceneObject> object;
    int colour = 0;  ///< 1 Blue, 2 Red, 3 Green
};

struct BuiltMap {
    platform::Handle<platform::SceneObject> root;
    /// In file order.
    std::vector<platform::Handle<platform::SceneObject>> wayPoints;
    /// Indexed by colour - 1, each in file order.
    std::array<std::vector<platform::Handle<platform::SceneObject>>, ColourCount> itemPlaces;
    std::vector<platform::Handle<platform::BoxCollider>> survivorSpawns;
    std::vector<platform::Handle<platform::BoxCollider>> enemySpawns;
    platform::Handle<platform::BoxCollider> lobbySpawn;
    std::vector<platform::Handle<platform::BoxCollider>> releaseAreas;
    /// In file order.
    std::vector<BuiltDoor> doors;
    platform::Handle<platform::BoxCollider> cageArea;
    platform::Handle<platform::SceneObject> cageKey;
    platform::Handle<platform::SceneObject> exitDoor;
    // The static geometry, for whoever needs the solid shapes (the navigation mesh, tests).
    platform::Handle<platform::BoxCollider> floor;
    std::vector<platform::Handle<platform::BoxCollider>> walls;
    std::vector<platform::Handle<platform::BoxCollider>> jailWalls;

    /// The item places of colour 1, 2 or 3; throws std::out_of_range for another number.
    const std::vector<platform::Handle<platform::SceneObject>>& ItemPlaces(int colour) const;
};

/// Builds `map` into `engine`'s loaded scene. Throws std::runtime_error, before creating
/// anything, when the engine lacks one of the game's layers; should a later step fail, what
/// was built is destroyed and the error passed on.
BuiltMap BuildMap(platform::Engine& engine, const MapData& map);

/// Builds the navigation mesh of a built map into `engine`'s navigation world: the floor is
/// walked on, walls, jail walls, the exit door and the cage key are obstacles, and each door is
/// its own closed polygons. The mesh goes with the map's root. False, with an error line in the
/// log, when it cannot be built.
bool BuildNavigationMesh(platform::Engine& engine, const BuiltMap& map);

}  // namespace content
