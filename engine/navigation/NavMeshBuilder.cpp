#include "engine/navigation/NavMeshBuilder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <utility>
#include <string>

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "platform/NavigationMesh.h"

namespace engine {

using platform::Vec3;

namespace {

/// Keeps Recast's last error message, so a failed step can say why.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) {}
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<std::size_t>(std::max(len, 0)));
    }
};

template <class T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

/// The largest grid side accepted, in cells: far more than any map needs, and small enough that a
/// map with a stray vertex far away fails at once instead of allocating gigabytes.
constexpr int kMaxGridSide = 4096;
/// Recast's area of the open floor; doors take 1 + their index.
constexpr unsigned char kFloorBuildArea = RC_WALKABLE_AREA;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Check(bool ok, const BuildContext& context, const char* step) {
    if (ok) return;
    std::string why = std::string(step) + " failed";
    if (!context.lastError.empty()) why += ": " + context.lastError;
    throw NavBuildError(why);
}

void CheckSettings(const NavMeshSettings& s) {
    auto positive = [](float v, const char* name) {
        if (!(std::isfinite(v) && v > 0)) throw NavBuildError(std::string(name) + " must be a positive number");
    };
    positive(s.cellSize, "cell size");
    positive(s.cellHeight, "cell height");
    positive(s.agentRadius, "agent radius");
    positive(s.agentHeight, "agent height");
    positive(s.maxEdgeLength, "edge length");
    if (!(std::isfinite(s.tileSize) && s.tileSize >= s.cellSize)) throw NavBuildError("tile size must be at least one cell");
    if (!(std::isfinite(s.agentClimb) && s.agentClimb >= 0)) throw NavBuildError("agent climb must not be negative");
    if (!(s.maxSlope > 0 && s.maxSlope < 90)) throw NavBuildError("maximum slope must lie between 0 and 90 degrees");
    if (!(std::isfinite(s.minIslandArea) && s.minIslandArea >= 0 && std::isfinite(s.mergeArea) && s.mergeArea >= 0))
        throw NavBuildError("region areas must not be negative");
    if (s.agentHeight / s.cellHeight < 3) throw NavBuildError("agent height must be at least three cell heights");
}

/// The convex hull of the outline's x and z, counter-clockwise, at height `y`.
std::vector<float> HullAt(std::vector<Vec3> points, float y) {
    std::sort(points.begin(), points.end(), [](Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    auto cross = [](Vec3 o, Vec3 a, Vec3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
    std::vector<Vec3> hull(points.size() * 2);
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
    std::vector<float> out;
    for (Vec3 p : hull) out.insert(out.end(), {p.x, y, p.z});
    return out;
}

/// A solid volume ready to fill into any tile: its hull (x and z) and the span of cells it fills.
struct SolidHull {
    std::vector<float> hull;  ///< counter-clockwise, three floats a point
    float lo[2], hi[2];       ///< its bounds in x and z
    int smin = 0, smax = 0;   ///< cell heights, from the grid's bottom
};

/// Fills the cells of `hf` whose centres lie inside the hull.
void Fill(rcContext& ctx, rcHeightfield& hf, const SolidHull& solid, int mergeThreshold) {
    const std::vector<float>& hull = solid.hull;
    const int n = static_cast<int>(hull.size() / 3);
    const float inv = 1.0f / hf.cs;
    const int x0 = std::max(0, static_cast<int>(std::floor((solid.lo[0] - hf.bmin[0]) * inv)));
    const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((solid.hi[0] - hf.bmin[0]) * inv)));
    const int z0 = std::max(0, static_cast<int>(std::floor((solid.lo[1] - hf.bmin[2]) * inv)));
    const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((solid.hi[1] - hf.bmin[2]) * inv)));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const float px = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs;
            const float pz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs;
            bool inside = true;  // left of every edge of the counter-clockwise hull
            for (int i = 0; i < n && inside; ++i) {
                const int j = (i + 1) % n;
                const float ex = hull[3 * j] - hull[3 * i], ez = hull[3 * j + 2] - hull[3 * i + 2];
                inside = ex * (pz - hull[3 * i + 2]) - ez * (px - hull[3 * i]) >= 0;
            }
            if (inside)
                rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(solid.smin), static_cast<unsigned short>(solid.smax),
                          RC_NULL_AREA, mergeThreshold);
        }
}

/// A door's footprint widened by the agent radius, between its heights.
struct DoorArea {
    std::vector<float> outline;  ///< three floats a point
    float bottom = 0, top = 0;
    unsigned char buildArea = 0;
};

/// What every tile is built from, prepared once.
struct Input {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<SolidHull> solids;
    std::vector<DoorArea> doors;
};

int BitsFor(unsigned int count) {
    int bits = 0;
    while ((1u << bits) < count) ++bits;
    return bits;
}

/// Builds the tile at (tx, tz) of the grid `cfg` describes (its bounds the tile's own, widened by
/// the border), and appends it to `out` unless it holds no polygon.
void BakeTile(BuildContext& ctx, const Input& in, const rcConfig& cfg, const NavMeshSettings& s, int tx, int tz,
              int maxPolysPerTile, NavMeshData& out) {
    Heightfield solid(rcAllocHeightfield());
    Check(solid && rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch), ctx,
          "making the height field");
    // Recast passes over triangles outside the tile's bounds at the cost of a box test.
    Check(rcRasterizeTriangles(&ctx, in.verts.data(), static_cast<int>(in.verts.size() / 3), in.tris.data(),
                               in.areas.data(), static_cast<int>(in.areas.size()), *solid, cfg.walkableClimb),
          ctx, "voxelising the geometry");
    for (const auto& volume : in.solids) Fill(ctx, *solid, volume, cfg.walkableClimb);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield open(rcAllocCompactHeightfield());
    Check(open && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *open), ctx,
          "compacting the height field");
    solid.reset();
    if (open->spanCount == 0) return;
    Check(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *open), ctx, "keeping clear of walls");
    // After the erosion, so a door's area covers only floor an agent can stand on, across the
    // whole doorway. It reaches an agent's radius beyond the panel: that far from a closed door
    // an agent would stand in its way, as it keeps that far from a wall.
    for (const DoorArea& door : in.doors)
        rcMarkConvexPolyArea(&ctx, door.outline.data(), static_cast<int>(door.outline.size() / 3), door.bottom, door.top,
                             door.buildArea, *open);
    Check(rcBuildDistanceField(&ctx, *open), ctx, "measuring distances to walls");
    Check(rcBuildRegions(&ctx, *open, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea), ctx, "finding regions");

    ContourSet contours(rcAllocContourSet());
    Check(contours && rcBuildContours(&ctx, *open, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours,
                                      RC_CONTOUR_TESS_WALL_EDGES),
          ctx, "tracing contours");
    if (contours->nconts == 0) return;
    PolyMesh polys(rcAllocPolyMesh());
    Check(polys && rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys), ctx, "making polygons");
    contours.reset();
    if (polys->npolys == 0) return;
    if (polys->npolys > maxPolysPerTile)
        throw NavBuildError("a tile holds " + std::to_string(polys->npolys) + " polygons, more than " +
                            std::to_string(maxPolysPerTile) + " (make the tiles smaller)");
    PolyMeshDetail detail(rcAllocPolyMeshDetail());
    Check(detail && rcBuildPolyMeshDetail(&ctx, *polys, *open, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail),
          ctx, "making the height detail");
    open.reset();

    const int tileIndex = static_cast<int>(out.tiles.size());
    for (int i = 0; i < polys->npolys; ++i) {
        const unsigned char buildArea = polys->areas[i];
        const bool door = buildArea >= 1 && buildArea <= out.doorPolygons.size();
        const int area = door ? platform::NavArea::Door : platform::NavArea::Walkable;
        polys->areas[i] = static_cast<unsigned char>(area);
        polys->flags[i] = static_cast<unsigned short>((1u << area) | (door ? kClosedDoorFlag : 0u));
        if (door) out.doorPolygons[buildArea - 1u].push_back({tileIndex, i});
    }

    // Recast stands a surface on the voxel above it (a face lying on a voxel boundary still fills
    // the voxel over it), so the mesh would float one cell height over the floor it was built
    // from. Lowered by that, a surface at a multiple of the cell height (the grid's origin is one)
    // keeps its exact height, and any other is no more than a cell height out.
    std::vector<float> detailVerts(detail->verts, detail->verts + 3 * detail->nverts);
    for (std::size_t i = 1; i < detailVerts.size(); i += 3) detailVerts[i] -= cfg.ch;

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detailVerts.data();
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    params.tileX = tx;
    params.tileY = tz;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.bmin[1] -= cfg.ch;
    params.bmax[1] -= cfg.ch;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) throw NavBuildError("packing the mesh failed (too many vertices?)");
    out.tiles.emplace_back(data, data + size);
    dtFree(data);
    out.polygonCount += polys->npolys;
}

/// The Recast build: geometry in, packed Detour tiles out.
std::atomic<std::uint64_t> recastBuilds{0};

std::shared_ptr<const NavMeshData> Bake(const NavGeometry& geometry, const NavMeshSettings& s) {
    ++recastBuilds;
    CheckSettings(s);
    if (geometry.doors.size() > static_cast<std::size_t>(kMaxNavDoors))
        throw NavBuildError("too many doors: " + std::to_string(geometry.doors.size()) + ", at most " +
                            std::to_string(kMaxNavDoors));

    // Triangles as Recast takes them, each walkable one tested against the slope.
    const float walkableNormalY = std::cos(s.maxSlope * 3.14159265358979f / 180.0f);
    Input in;
    bool anyWalkable = false;
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const auto& t : geometry.triangles) {
        if (!Finite(t.a) || !Finite(t.b) || !Finite(t.c)) throw NavBuildError("a triangle has a coordinate that is not a number");
        const Vec3 normal = platform::Cross(t.b - t.a, t.c - t.a).Normalized();
        const bool walkable = t.walkable && normal.y > walkableNormalY;
        anyWalkable = anyWalkable || walkable;
        for (Vec3 v : {t.a, t.b, t.c}) {
            in.tris.push_back(static_cast<int>(in.verts.size() / 3));
            in.verts.insert(in.verts.end(), {v.x, v.y, v.z});
            lo = platform::Min(lo, v);
            hi = platform::Max(hi, v);
        }
        in.areas.push_back(walkable ? kFloorBuildArea : RC_NULL_AREA);
    }
    if (!anyWalkable) throw NavBuildError("no walkable surface");

    // The grid starts on whole cells below the geometry, so surfaces at whole multiples of the
    // cell size (a floor at height 0) fall on cell boundaries and keep their exact height.
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    float origin[3], top[3];
    origin[0] = std::floor(lo.x / cfg.cs) * cfg.cs - cfg.cs;
    origin[1] = std::floor(lo.y / cfg.ch) * cfg.ch - cfg.ch;
    origin[2] = std::floor(lo.z / cfg.cs) * cfg.cs - cfg.cs;
    top[0] = hi.x + cfg.cs;
    top[1] = hi.y + s.agentHeight + cfg.ch;
    top[2] = hi.z + cfg.cs;
    int gridWidth = 0, gridHeight = 0;
    rcCalcGridSize(origin, top, cfg.cs, &gridWidth, &gridHeight);
    if (gridWidth > kMaxGridSide || gridHeight > kMaxGridSide)
        throw NavBuildError("the geometry spans " + std::to_string(gridWidth) + " x " + std::to_string(gridHeight) +
                            " cells, more than " + std::to_string(kMaxGridSide) + " a side");
    cfg.walkableSlopeAngle = s.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    // A contour strays at most this many cells (0.2 units) inside the eroded edge, so a path
    // round a corner keeps more than 0.3 units of the agent's clearance.
    cfg.maxSimplificationError = 0.8f;
    cfg.minRegionArea = static_cast<int>(s.minIslandArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(s.mergeArea / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    // A tile sees the geometry this far round it: enough for the erosion from walls beyond its
    // edge, and for regions and contours to meet their neighbours' along the edge.
    cfg.tileSize = std::clamp(static_cast<int>(s.tileSize / cfg.cs), 1, kMaxGridSide);
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.height = cfg.tileSize + 2 * cfg.borderSize;
    const int tilesX = (gridWidth + cfg.tileSize - 1) / cfg.tileSize;
    const int tilesZ = (gridHeight + cfg.tileSize - 1) / cfg.tileSize;
    // Detour's 32-bit polygon references share 22 bits between the tile and the polygon in it.
    const int tileBits = BitsFor(static_cast<unsigned int>(tilesX * tilesZ));
    if (tileBits > 14)
        throw NavBuildError("the geometry needs " + std::to_string(tilesX) + " x " + std::to_string(tilesZ) +
                            " tiles, more than one mesh holds (make the tiles larger)");
    const int maxPolysPerTile = 1 << (22 - tileBits);

    for (const auto& volume : geometry.solids) {
        if (!(std::isfinite(volume.bottom) && std::isfinite(volume.top)) ||
            std::any_of(volume.points.begin(), volume.points.end(), [](Vec3 p) { return !Finite(p); }))
            throw NavBuildError("a solid has a coordinate that is not a number");
        SolidHull solid;
        solid.hull = HullAt(volume.points, 0);
        if (solid.hull.size() < 9) continue;
        solid.lo[0] = solid.hi[0] = solid.hull[0];
        solid.lo[1] = solid.hi[1] = solid.hull[2];
        for (std::size_t i = 3; i < solid.hull.size(); i += 3) {
            solid.lo[0] = std::min(solid.lo[0], solid.hull[i]);
            solid.hi[0] = std::max(solid.hi[0], solid.hull[i]);
            solid.lo[1] = std::min(solid.lo[1], solid.hull[i + 2]);
            solid.hi[1] = std::max(solid.hi[1], solid.hull[i + 2]);
        }
        solid.smin = std::clamp(static_cast<int>(std::floor((volume.bottom - origin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT - 1);
        solid.smax =
            std::clamp(static_cast<int>(std::ceil((volume.top - origin[1]) / cfg.ch)), solid.smin + 1, RC_SPAN_MAX_HEIGHT);
        in.solids.push_back(std::move(solid));
    }
    for (std::size_t i = 0; i < geometry.doors.size(); ++i) {
        const auto& door = geometry.doors[i];
        if (door.outline.size() < 3) continue;
        const std::vector<float> hull = HullAt(door.outline, door.bottom);
        if (hull.size() < 9) continue;
        DoorArea area;
        area.outline.resize(hull.size() * 4);
        const int count = rcOffsetPoly(hull.data(), static_cast<int>(hull.size() / 3), s.agentRadius, area.outline.data(),
                                       static_cast<int>(area.outline.size() / 3));
        if (count < 3) continue;
        area.outline.resize(static_cast<std::size_t>(count) * 3);
        area.bottom = door.bottom;
        area.top = door.top;
        area.buildArea = static_cast<unsigned char>(1 + i);
        in.doors.push_back(std::move(area));
    }

    auto out = std::make_shared<NavMeshData>();
    out->doorPolygons.resize(geometry.doors.size());
    const float tileSide = static_cast<float>(cfg.tileSize) * cfg.cs;
    rcVcopy(out->grid.orig, origin);
    out->grid.tileWidth = tileSide;
    out->grid.tileHeight = tileSide;
    out->grid.maxTiles = tilesX * tilesZ;
    out->grid.maxPolys = maxPolysPerTile;
    BuildContext ctx;
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            rcConfig tile = cfg;
            const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
            tile.bmin[0] = origin[0] + static_cast<float>(tx) * tileSide - border;
            tile.bmin[1] = origin[1];
            tile.bmin[2] = origin[2] + static_cast<float>(tz) * tileSide - border;
            tile.bmax[0] = origin[0] + static_cast<float>(tx + 1) * tileSide + border;
            tile.bmax[1] = top[1];
            tile.bmax[2] = origin[2] + static_cast<float>(tz + 1) * tileSide + border;
            BakeTile(ctx, in, tile, s, tx, tz, maxPolysPerTile, *out);
        }
    if (out->tiles.empty()) throw NavBuildError("no walkable surface is large enough for an agent");
    return out;
}

/// The key of a build: every number that goes into it, with the counts that frame them.
std::vector<float> KeyOf(const NavGeometry& g, const NavMeshSettings& s) {
    std::vector<float> key{s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentClimb,
                           s.maxSlope,  s.maxEdgeLength, s.minIslandArea, s.mergeArea, s.tileSize};
    auto add = [&](Vec3 v) { key.insert(key.end(), {v.x, v.y, v.z}); };
    key.push_back(static_cast<float>(g.triangles.size()));
    for (const auto& t : g.triangles) {
        add(t.a), add(t.b), add(t.c);
        key.push_back(t.walkable ? 1.0f : 0.0f);
    }
    for (const auto* list : {&g.solids}) {
        key.push_back(static_cast<float>(list->size()));
        for (const auto& solid : *list) {
            key.insert(key.end(), {static_cast<float>(solid.points.size()), solid.bottom, solid.top});
            for (Vec3 p : solid.points) add(p);
        }
    }
    key.push_back(static_cast<float>(g.doors.size()));
    for (const auto& door : g.doors) {
        key.insert(key.end(), {static_cast<float>(door.outline.size()), door.bottom, door.top});
        for (Vec3 p : door.outline) add(p);
    }
    return key;
}

/// Builds made lately, newest first. Peers in one process build the same map from the same
/// colliders; the Recast build, by far the costly part, runs once for them all, and each loads
/// its own mesh from the packed tile, so door flags stay each peer's own. Nothing in here changes
/// once made, and keys are compared whole, so a cached mesh is exactly the one a build would make.
/// Matches played at once on several threads all start by asking for the same map: the first to
/// ask builds it and the others wait for that build instead of each running one of their own.
class BakeCache {
public:
    std::shared_ptr<const NavMeshData> Get(const NavGeometry& geometry, const NavMeshSettings& settings) {
        std::vector<float> key = KeyOf(geometry, settings);
        std::promise<std::shared_ptr<const NavMeshData>> made;
        std::shared_future<std::shared_ptr<const NavMeshData>> pending;
        bool mine = false;
        std::uint64_t build = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& entry : entries_)
                if (SameBits(entry.key, key)) {
                    pending = entry.data;
                    break;
                }
            if (!pending.valid()) {
                pending = made.get_future().share();
                mine = true;
                build = ++builds_;
                entries_.push_front({std::move(key), pending, build});
                if (entries_.size() > kKept) entries_.pop_back();
            }
        }
        // Another thread's build, made or under way: wait for it here, outside the lock (or
        // rethrow its error).
        if (!mine) return pending.get();
        try {
            made.set_value(Bake(geometry, settings));
        } catch (...) {
            // Those waiting get the same error; the next to ask builds again.
            made.set_exception(std::current_exception());
            std::lock_guard<std::mutex> lock(mutex_);
            std::erase_if(entries_, [&](const Entry& entry) { return entry.build == build; });
        }
        return pending.get();
    }

    /// The builds made and ready, newest first.
    std::vector<BakedNavMesh> Ready() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<BakedNavMesh> out;
        for (const auto& entry : entries_) {
            if (entry.data.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
            try {
                out.push_back({entry.key, entry.data.get()});
            } catch (const std::exception&) {
                // a failed build is on its way out
            }
        }
        return out;
    }

    /// Keeps a build made elsewhere as if it had been made here, unless one of the key is kept.
    void Add(std::vector<float> key, std::shared_ptr<const NavMeshData> data) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : entries_)
            if (SameBits(entry.key, key)) return;
        std::promise<std::shared_ptr<const NavMeshData>> made;
        made.set_value(std::move(data));
        entries_.push_front({std::move(key), made.get_future().share(), ++builds_});
        if (entries_.size() > kKept) entries_.pop_back();
    }

private:
    static constexpr std::size_t kKept = 4;
    struct Entry {
        std::vector<float> key;
        std::shared_future<std::shared_ptr<const NavMeshData>> data;
        std::uint64_t build;  // which build made it, so a failed one takes out only its own entry
    };
    static bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }
    std::mutex mutex_;
    std::deque<Entry> entries_;
    std::uint64_t builds_ = 0;
};

BakeCache& ProcessCache() {
    static BakeCache cache;
    return cache;
}

// A pack: its mark, then per build the key's floats, the grid, the tiles' bytes, the doors'
// polygons and the polygon count, every number in this machine's own layout (a pack is read
// back only by the program that made it).
constexpr char kPackMark[8] = {'c', 'h', 'n', 'a', 'v', 'p', 'k', '1'};

class PackWriter {
public:
    void Raw(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        out.insert(out.end(), bytes, bytes + size);
    }
    void Count(std::size_t n) {
        const std::uint64_t value = n;
        Raw(&value, sizeof value);
    }
    std::vector<unsigned char> out;
};

class PackReader {
public:
    PackReader(const unsigned char* bytes, std::size_t size) : at_(bytes), left_(size) {}
    void Raw(void* data, std::size_t size) {
        if (size > left_) throw NavBuildError("the packed navigation mesh is cut short");
        std::memcpy(data, at_, size);
        at_ += size;
        left_ -= size;
    }
    /// A count of items of `itemSize` bytes each, no more than the bytes left could hold.
    std::size_t Count(std::size_t itemSize) {
        std::uint64_t value = 0;
        Raw(&value, sizeof value);
        if (itemSize > 0 && value > left_ / itemSize) throw NavBuildError("the packed navigation mesh is cut short");
        return static_cast<std::size_t>(value);
    }
    bool Done() const { return left_ == 0; }

private:
    const unsigned char* at_;
    std::size_t left_;
};

}  // namespace

std::shared_ptr<const NavMeshData> BakeNavMesh(const NavGeometry& geometry, const NavMeshSettings& settings, bool reuse) {
    if (!reuse) return Bake(geometry, settings);
    return ProcessCache().Get(geometry, settings);
}

std::uint64_t NavMeshBuildsRun() { return recastBuilds.load(); }

std::vector<unsigned char> PackBakedNavMeshes() {
    PackWriter pack;
    pack.Raw(kPackMark, sizeof kPackMark);
    const auto builds = ProcessCache().Ready();
    pack.Count(builds.size());
    for (const auto& [key, data] : builds) {
        pack.Count(key.size());
        pack.Raw(key.data(), key.size() * sizeof(float));
        pack.Raw(&data->grid, sizeof data->grid);
        pack.Count(data->tiles.size());
        for (const auto& tile : data->tiles) {
            pack.Count(tile.size());
            pack.Raw(tile.data(), tile.size());
        }
        pack.Count(data->doorPolygons.size());
        for (const auto& door : data->doorPolygons) {
            pack.Count(door.size());
            for (const auto& polygon : door) pack.Raw(&polygon, sizeof polygon);
        }
        pack.Raw(&data->polygonCount, sizeof data->polygonCount);
    }
    return std::move(pack.out);
}

std::vector<BakedNavMesh> UnpackBakedNavMeshes(const unsigned char* bytes, std::size_t size) {
    PackReader pack(bytes, size);
    char mark[sizeof kPackMark] = {};
    pack.Raw(mark, sizeof mark);
    if (std::memcmp(mark, kPackMark, sizeof mark) != 0) throw NavBuildError("not a packed navigation mesh");
    std::vector<BakedNavMesh> builds(pack.Count(1));
    for (auto& build : builds) {
        build.key.resize(pack.Count(sizeof(float)));
        pack.Raw(build.key.data(), build.key.size() * sizeof(float));
        auto data = std::make_shared<NavMeshData>();
        build.data = data;
        pack.Raw(&data->grid, sizeof data->grid);
        data->tiles.resize(pack.Count(1));
        for (auto& tile : data->tiles) {
            tile.resize(pack.Count(1));
            pack.Raw(tile.data(), tile.size());
        }
        data->doorPolygons.resize(pack.Count(1));
        for (auto& door : data->doorPolygons) {
            door.resize(pack.Count(sizeof(NavMeshData::Polygon)));
            for (auto& polygon : door) pack.Raw(&polygon, sizeof polygon);
        }
        pack.Raw(&data->polygonCount, sizeof data->polygonCount);
        for (const auto& door : data->doorPolygons)
            for (const auto& polygon : door)
                if (polygon.tile < 0 || static_cast<std::size_t>(polygon.tile) >= data->tiles.size())
                    throw NavBuildError("the packed navigation mesh names a tile it does not hold");
    }
    if (!pack.Done()) throw NavBuildError("the packed navigation mesh has bytes past its end");
    return builds;
}

void OfferBakedNavMeshes(const unsigned char* bytes, std::size_t size) {
    for (auto& build : UnpackBakedNavMeshes(bytes, size)) ProcessCache().Add(std::move(build.key), std::move(build.data));
}

BuiltNavMesh LoadNavMesh(const NavMeshData& data) {
    BuiltNavMesh out;
    out.mesh.reset(dtAllocNavMesh());
    if (!out.mesh || dtStatusFailed(out.mesh->init(&data.grid))) throw NavBuildError("loading the mesh failed");
    std::vector<dtPolyRef> bases;
    for (const auto& tile : data.tiles) {
        auto* bytes = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
        if (!bytes) throw NavBuildError("out of memory for the mesh");
        std::memcpy(bytes, tile.data(), tile.size());
        dtTileRef ref = 0;
        if (dtStatusFailed(out.mesh->addTile(bytes, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, &ref))) {
            dtFree(bytes);
            throw NavBuildError("loading a tile of the mesh failed");
        }
        bases.push_back(out.mesh->getPolyRefBase(out.mesh->getTileByRef(ref)));
    }
    out.doorPolygons.resize(data.doorPolygons.size());
    for (std::size_t d = 0; d < data.doorPolygons.size(); ++d)
        for (const auto& p : data.doorPolygons[d])
            out.doorPolygons[d].push_back(bases[static_cast<std::size_t>(p.tile)] | static_cast<dtPolyRef>(p.index));
    out.polygonCount = data.polygonCount;
    return out;
}

BuiltNavMesh BuildNavMesh(const NavGeometry& geometry, const NavMeshSettings& settings) {
    return LoadNavMesh(*BakeNavMesh(geometry, settings));
}

}  // namespace engine
