#pragma once
// The navigation mesh of one peer: the loaded map's walkable floor as polygons, which navigation
// agents (NavigationAgent.h) walk on. The game's content builds it when a map loads, the same way
// on every peer; until then there is none, and it goes with the map.
//
// Polygons belong to areas; an area mask has bit (1 << area) set for each area it includes. The
// floor under each door panel is a door's own polygons, in the area Door: a closed door's
// polygons are left out of every path, an open door's are walked like floor.

#include <cstdint>
#include <optional>

#include "platform/Math.h"

namespace platform {

class SceneObject;

using NavAreaMask = std::int32_t;
constexpr NavAreaMask AllNavAreas = ~0;

/// The areas of the mesh.
struct NavArea {
    static constexpr int Walkable = 0;  ///< open floor; mask 1
    static constexpr int Door = 1;      ///< the floor under a door panel; mask 2
};
constexpr NavAreaMask NavAreaBit(int area) { return NavAreaMask(std::uint32_t(1) << area); }

struct NavMeshHit {
    Vec3 position;      ///< on the mesh
    float distance = 0; ///< from the point asked about, units
    int area = NavArea::Walkable;
};

class NavigationMesh {
public:
    virtual ~NavigationMesh() = default;

    /// A map's mesh is in place.
    virtual bool HasMesh() const = 0;
    /// Units the mesh keeps clear of walls: the widest agent it was built for; 0 without a mesh.
    virtual float AgentRadius() const = 0;
    /// The point of the mesh nearest to `point` (straight-line distance) and no further than
    /// `maxDistance` units, on a polygon whose area is in `areaMask`; nothing when there is none
    /// or no mesh. Doors count whether open or closed. A point or distance that is not a number
    /// (or a negative distance) writes one error line and gives nothing.
    virtual std::optional<NavMeshHit> NearestPoint(Vec3 point, float maxDistance, NavAreaMask areaMask = AllNavAreas) = 0;
    /// Opens or closes the door built from `door` (the door's object, as the map gave it): paths
    /// pass an open door and not a closed one. Doors start closed; no rebuild is needed. False,
    /// with one error line, when the mesh holds no polygons for that object.
    virtual bool SetDoorOpen(const SceneObject& door, bool open) = 0;
    /// False for a door the mesh does not hold.
    virtual bool IsDoorOpen(const SceneObject& door) const = 0;
};

}  // namespace platform
