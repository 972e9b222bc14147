#pragma once
// An engine with the default map built into it, and a walking grid over the map: which spots a
// character can stand on and which it can walk to. Built once per test program, since probing
// the grid takes thousands of physics queries.

#include <memory>
#include <set>
#include <vector>

#include "content/DefaultMap.h"
#include "content/Layers.h"
#include "content/MapBuilder.h"
#include "engine/Engine.h"

namespace contenttest {

/// Cells of half a unit over the map's floor. A cell is blocked by the solid colliders that two
/// spheres of radius 0.45 at knee and chest height touch there: a character is a capsule of
/// radius 0.5 standing on the floor.
class WalkGrid {
public:
    static constexpr float Step = 0.5f;

    /// Covers `floor` seen from above, its x and z extents.
    WalkGrid(platform::PhysicsWorld& physics, const platform::Bounds& floor);

    /// The cell holding `p` (x and z), or -1 off the grid.
    int CellAt(platform::Vec3 p) const;
    platform::Vec3 CentreOf(int cell) const;
    int CellCount() const { return across_ * along_; }
    /// Nothing but the colliders in `passable` is in the way there.
    bool Standable(int cell, const std::set<const platform::Collider*>& passable = {}) const;
    /// Cells reachable on foot from the cell of `from`, stepping to the 8 neighbours, with the
    /// colliders in `passable` (open doors) out of the way.
    std::vector<bool> Reach(platform::Vec3 from, const std::set<const platform::Collider*>& passable = {}) const;

private:
    float minX_ = 0, minZ_ = 0;
    int across_ = 0, along_ = 0;  ///< cells along x, along z
    std::vector<std::vector<const platform::Collider*>> blockers_;
};

struct MapWorld {
    MapWorld();
    std::unique_ptr<engine::Engine> engine;
    content::BuiltMap map;
    std::unique_ptr<WalkGrid> grid;
    /// Reach from the survivors' first spawn with every door shut.
    std::vector<bool> openMap;

    platform::PhysicsWorld& Physics() { return engine->Physics(); }
    bool InOpenMap(platform::Vec3 p) const;
    /// Every collider of the doors.
    std::set<const platform::Collider*> DoorColliders(int colour = 0) const;
};

/// The one map world of the test program.
MapWorld& World();

}  // namespace contenttest
