#pragma once
// Builds a tiled Detour navigation mesh with Recast from triangles: voxelise the solid geometry,
// keep the walkable surfaces with headroom and clearance for one agent size, give each door's
// footprint its own area, then partition into regions, trace contours and make polygons with a
// height detail mesh. The map is built one square tile at a time, each from a height field of
// that tile and a border round it, so a build's memory is one tile's however large the map.
//
// Polygon flags carry the area as bit (1 << area), so a query filter can select areas by flags
// (Detour's default filter has no area mask), and bit 15 marks a closed door.

#include <memory>
#include <stdexcept>
#include <cstdint>
#include <vector>

#include <DetourNavMesh.h>

#include "platform/Math.h"

namespace engine {

/// The shape of the mesh: one agent size for every agent.
struct NavMeshSettings {
    float cellSize = 0.25f;       ///< horizontal voxel size, units
    float cellHeight = 0.125f;    ///< vertical voxel size, units
    float agentRadius = 0.5f;     ///< clearance kept from walls, units
    float agentHeight = 2.0f;     ///< headroom needed, units
    float agentClimb = 0.3f;      ///< highest ledge stepped up or down, units
    float maxSlope = 45.0f;       ///< steepest walkable surface, degrees
    float maxEdgeLength = 12.0f;  ///< longest polygon edge along a wall, units
    float minIslandArea = 4.0f;   ///< walkable islands smaller than this are dropped, square units
    float mergeArea = 20.0f;      ///< regions smaller than this join a neighbour of their area, square units
    float tileSize = 88.0f;       ///< side of one tile, built on its own, units (whole cells); sets the build's peak memory
};

/// Triangles in world space, each either walkable (when not steeper than the maximum slope) or
/// only solid; the solid volumes they enclose; and the footprints of the doors.
struct NavGeometry {
    struct Triangle {
        platform::Vec3 a, b, c;  ///< wound so that (b - a) x (c - a) points out of the face
        bool walkable = false;
    };
    /// A volume that is solid throughout: the convex outline of `points` (x and z) between two
    /// heights. Voxelising triangles gives only the surface, and a hollow box with room inside
    /// would leave floor in there; its solid fills the inside.
    struct Solid {
        std::vector<platform::Vec3> points;
        float bottom = 0, top = 0;
    };
    /// The floor within a convex outline (x and z of `outline`, in any order), widened by the
    /// agent radius, between two heights becomes the door's own polygons; the door's panel
    /// itself is not in `triangles`.
    struct Door {
        std::vector<platform::Vec3> outline;
        float bottom = 0, top = 0;
    };
    std::vector<Triangle> triangles;
    std::vector<Solid> solids;
    std::vector<Door> doors;
};

/// Polygon flag bits.
constexpr unsigned short kClosedDoorFlag = 0x8000;
constexpr unsigned short kAreaFlags = 0x7fff;

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

struct BuiltNavMesh {
    NavMeshPtr mesh;
    /// Per door of the geometry, in its order: its polygons (closed), possibly none.
    std::vector<std::vector<dtPolyRef>> doorPolygons;
    int polygonCount = 0;
};

/// Why a mesh could not be built, e.g. "no walkable surface".
class NavBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The most doors one mesh holds: each has its own build area.
constexpr int kMaxNavDoors = 62;

/// A built mesh, packed: what every mesh loaded from it starts as. Never changed once made.
struct NavMeshData {
    dtNavMeshParams grid{};  ///< where the tiles lie, and how many there may be
    /// Detour's data of each tile holding polygons; a tile with none is left out.
    std::vector<std::vector<unsigned char>> tiles;
    struct Polygon {
        int tile = 0;   ///< index in `tiles`
        int index = 0;  ///< in that tile
    };
    /// Per door of the geometry: its polygons, in every tile it reaches.
    std::vector<std::vector<Polygon>> doorPolygons;
    int polygonCount = 0;  ///< over all tiles
};

/// Builds with Recast, or, with `reuse`, hands back the same data when this geometry and these
/// settings were built lately in this process (peers of one process build the same map). Throws
/// NavBuildError when they give no mesh.
std::shared_ptr<const NavMeshData> BakeNavMesh(const NavGeometry& geometry, const NavMeshSettings& settings,
                                               bool reuse = true);
/// How many Recast builds this process has run (BakeNavMesh answered from no kept build).
std::uint64_t NavMeshBuildsRun();
/// The builds this process keeps for reuse (BakeNavMesh), each with the geometry and settings it
/// was made from, packed, so that a later run of the same program can be handed them
/// (OfferBakedNavMeshes) instead of building them again.
std::vector<unsigned char> PackBakedNavMeshes();
/// One build of a pack: what it was made from (every number of the geometry and the settings)
/// and what it made.
struct BakedNavMesh {
    std::vector<float> key;
    std::shared_ptr<const NavMeshData> data;
};
/// The builds of a pack made by PackBakedNavMeshes; throws NavBuildError on bytes that are not one.
std::vector<BakedNavMesh> UnpackBakedNavMeshes(const unsigned char* bytes, std::size_t size);
/// Hands this process the builds of a pack: a BakeNavMesh asking for reuse with the same geometry
/// and settings (compared whole) is then answered from them. Throws NavBuildError on bytes that
/// are not a pack, and keeps none of them.
void OfferBakedNavMeshes(const unsigned char* bytes, std::size_t size);
/// A mesh of its own, loaded from packed data; throws NavBuildError when it cannot be.
BuiltNavMesh LoadNavMesh(const NavMeshData& data);
/// BakeNavMesh, then LoadNavMesh.
BuiltNavMesh BuildNavMesh(const NavGeometry& geometry, const NavMeshSettings& settings);

}  // namespace engine
