/*
 * Turns the static colliders under a map's root into box geometry, has it built into a Detour
 * mesh, and answers nearest-point and path queries on that mesh. Build fills the shared state
 * (mesh, door list, owner, result buffer) and binds the query object to the new mesh, so it has to
 * succeed before a query finds anything. Queries first snap a point to a polygon through Locate,
 * then read the polygon or search from it. Doors are part of the mesh as polygons of their own,
 * and opening or closing one rewrites their flags without a rebuild. The mesh counts only while
 * the root object it was built from lives.
 */
#include "engine/navigation/NavigationSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <sstream>

#include <DetourCommon.h>

#include "engine/Engine.h"
#include "engine/navigation/NavAgentImpl.h"
#include "engine/navigation/NavMath.h"
#include "engine/physics/ColliderImpl.h"
#include "engine/replay/WorkRecorder.h"
#include "platform/RigidBody.h"

namespace engine {

using platform::Collider;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;

namespace {

/// Search nodes of one path query: several times the polygons of any map we build.
constexpr int kQueryNodes = 2048;
// Sizes both the polygon corridor and the corner list in FindPath. A route through more polygons
// is cut off at this many, so its last polygon is not the goal's and it is reported as Partial.
constexpr int kMaxPathPolygons = 256;
/// Queries reach no further than this, so an "endless" radius stays a number Detour can use.
constexpr float kFarthestReach = 1e5f;

// Detour allocates the query with its own allocator, so the owning pointer needs FreeQuery as its
// deleter instead of plain delete.
dtNavMeshQuery* MakeQuery() { return dtAllocNavMeshQuery(); }
void FreeQuery(dtNavMeshQuery* query) { dtFreeNavMeshQuery(query); }

/// The collider's shape where it stands, as a box (spheres and capsules by their bounds).
geometry::Shape WorldBox(const Collider& collider) {
    // A collider that is not a ColliderLink offers no shape here, only world bounds, so its box is
    // axis-aligned even when the object is turned.
    const auto* link = dynamic_cast<const ColliderLink*>(&collider);
    if (!link) {
        const platform::Bounds b = collider.WorldBounds();
        return geometry::Shape::Box(b.Center(), b.Size() * 0.5f);
    }
    const geometry::Shape placed =
        geometry::Placed(link->LocalShape(), collider.Object().Position(), collider.Object().Rotation());
    // A box keeps its rotation, so a tilted one stays a slope. Other shapes lose theirs: a sphere
    // of radius 1 becomes an axis-aligned box with half extents of 1.
    if (placed.kind == geometry::ShapeKind::Box) return placed;
    const platform::Bounds b = geometry::BoundsOf(placed);
    return geometry::Shape::Box(b.Center(), b.Size() * 0.5f);
}

// Corner order is a contract with the face table in AddBox: the bits of the index pick the signs,
// so corner 5 (binary 101) is +x, -y, +z before rotation.
std::vector<Vec3> Corners(const geometry::Shape& box) {
    std::vector<Vec3> out;
    for (int i = 0; i < 8; ++i) {
        const Vec3 local{(i & 1) ? box.halfExtents.x : -box.halfExtents.x, (i & 2) ? box.halfExtents.y : -box.halfExtents.y,
                         (i & 4) ? box.halfExtents.z : -box.halfExtents.z};
        out.push_back(box.centre + box.rotation * local);
    }
    return out;
}

/// The twelve triangles of a box, each wound to face outwards, and the solid inside them.
void AddBox(NavGeometry& geometry, const geometry::Shape& box, bool walkable) {
    const std::vector<Vec3> c = Corners(box);
    // The outline is a copy of the corners, so they can still be read after the solid is moved
    // away. Both heights start at a real corner, and the loop widens them to the lowest and
    // highest of the eight.
    NavGeometry::Solid solid{c, c[0].y, c[0].y};
    for (Vec3 p : c) {
        solid.bottom = std::min(solid.bottom, p.y);
        solid.top = std::max(solid.top, p.y);
    }
    geometry.solids.push_back(std::move(solid));
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; each face lists its four corners
    // in order round it.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : kFaces) {
        const Vec3 faceCentre = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) * 0.25f;
        const Vec3 outwards = faceCentre - box.centre;
        // Splits the quad along the diagonal from its first to its third corner.
        for (const auto& [i, j, k] : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            NavGeometry::Triangle t{c[i], c[j], c[k], walkable};
            // The table does not guarantee the winding, so each triangle is tested against the
            // direction from the box centre to the face. For half extents of 1, corners 1, 5, 7 of
            // the +x face give the normal (-4, 0, 0), whose dot product with (1, 0, 0) is -4, so b
            // and c are swapped.
            if (platform::Dot(platform::Cross(t.b - t.a, t.c - t.a), outwards) < 0) std::swap(t.b, t.c);
            geometry.triangles.push_back(t);
        }
    }
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// The colliders that shape the mesh: enabled, solid, and not moved by a rigid body.
bool IsStaticSolid(const Collider& c) {
    return c.IsActiveAndEnabled() && !c.IsTrigger() && !c.AttachedRigidBody();
}

}  // namespace

// Starts at the second point, so an empty path or a single point has length 0.
float NavPath::Length() const {
    float length = 0;
    for (std::size_t i = 1; i < points.size(); ++i) length += platform::Distance(points[i - 1], points[i]);
    return length;
}

NavigationSystem::NavigationSystem(Engine& engine) : engine_(engine), query_(MakeQuery(), FreeQuery) {
    engine.RegisterComponentType(std::type_index(typeid(platform::NavigationAgent)),
                                 [] { return std::make_shared<NavAgentImpl>(); });
    // A polygon passes when it shares a bit with the include flags and none with the exclude
    // flags. A closed door still carries its area bit, so only the exclude flag keeps paths out of
    // it.
    pathFilter_.setIncludeFlags(kAreaFlags);
    pathFilter_.setExcludeFlags(kClosedDoorFlag);
    // Accepts closed doors too, so a path's end standing in a closed doorway can still be located.
    anyPolygon_.setIncludeFlags(kAreaFlags);
    anyPolygon_.setExcludeFlags(0);
}

NavigationSystem::~NavigationSystem() = default;

platform::Logger& NavigationSystem::Log() { return engine_.Log(); }

// Both owner tests are needed: an object can be marked destroyed while something still holds a
// reference to it.
bool NavigationSystem::HasMesh() const {
    if (!mesh_) return false;
    const auto owner = owner_.lock();
    return owner && !owner->IsDestroyed();
}

void NavigationSystem::ForgetStaleMesh() {
    if (mesh_ && !HasMesh()) Clear();
}

// The query object is not reset and still refers to the freed mesh, so nothing may use it until
// HasMesh is true again.
void NavigationSystem::Clear() {
    mesh_.reset();
    doors_.clear();
    owner_.reset();
    polygonCount_ = 0;
    ++generation_;
}

NavGeometry GatherNavGeometry(const NavMeshSources& sources, const NavMeshSettings& settings) {
    NavGeometry geometry;
    const SceneObject* root = sources.root.Get();
    if (!root) return geometry;
    std::set<const Collider*> walkable;
    for (const auto& c : sources.walkable)
        if (const Collider* p = c.Get()) walkable.insert(p);
    std::set<const SceneObject*> doorObjects;
    for (const auto& d : sources.doors)
        if (const SceneObject* p = d.Get()) doorObjects.insert(p);
    // Climbs the parents, so a collider anywhere beneath a door object counts as that door's.
    // Treated as solid it would block the doorway for good, whatever the door's flags say.
    auto inDoor = [&](const SceneObject& object) {
        for (const SceneObject* o = &object; o; o = o->Parent().Get())
            if (doorObjects.count(o)) return true;
        return false;
    };
    for (const auto& handle : root->GetComponentsInChildren<Collider>()) {
        const Collider* c = handle.Get();
        if (!c || !IsStaticSolid(*c) || inDoor(c->Object())) continue;
        AddBox(geometry, WorldBox(*c), walkable.count(c) > 0);
    }
    for (const auto& handle : sources.doors) {
        const SceneObject* object = handle.Get();
        if (!object) continue;
        NavGeometry::Door footprint;
        // A door without static colliders keeps these inverted heights and an empty outline.
        float bottom = 1e30f, top = -1e30f;
        for (const auto& ch : object->GetComponentsInChildren<Collider>()) {
            const Collider* c = ch.Get();
            if (!c || !IsStaticSolid(*c)) continue;
            for (Vec3 p : Corners(WorldBox(*c))) {
                footprint.outline.push_back(p);
                bottom = std::min(bottom, p.y);
                top = std::max(top, p.y);
            }
        }
        // The floor a panel stands on lies at its bottom; reach a step below it.
        footprint.bottom = bottom - settings.agentClimb - settings.cellHeight;
        footprint.top = top;
        // Added even when the outline is empty, because Build matches doors to their polygons by
        // index.
        geometry.doors.push_back(std::move(footprint));
    }
    return geometry;
}

// Every failure leaves the system without a mesh: the previous one is dropped, not kept as a
// fallback.
bool NavigationSystem::Build(const NavMeshSources& sources, const NavMeshSettings& settings) {
    SceneObject* root = sources.root.Get();
    if (!root) {
        Clear();
        Log().Error("navigation mesh not built: the map's root object is missing");
        return false;
    }
    const NavGeometry geometry = GatherNavGeometry(sources, settings);
    std::vector<Door> doors;  // as GatherNavGeometry lists them
    // Must skip the same missing handles as GatherNavGeometry does, or each later door would
    // receive its neighbour's polygons.
    for (const auto& handle : sources.doors)
        if (SceneObject* object = handle.Get()) doors.push_back({object->weak_from_this(), object, object->Name(), {}, false});

    BuiltNavMesh built;
    try {
        built = BuildNavMesh(geometry, settings);
    } catch (const NavBuildError& e) {
        Clear();
        Log().Error("navigation mesh not built from " + root->Name() + ": " + e.what());
        return false;
    }
    Clear();
    // The query is bound to the raw mesh pointer, which stays valid when ownership moves to mesh_
    // below.
    if (dtStatusFailed(query_->init(built.mesh.get(), kQueryNodes))) {
        Log().Error("navigation mesh not built from " + root->Name() + ": its query could not be made");
        return false;
    }
    mesh_ = std::move(built.mesh);
    if (recorder_) recorder_->NavMeshBuilt(*mesh_, kQueryNodes);
    polygonCount_ = built.polygonCount;
    // One slot per polygon, so Locate can receive every polygon of the mesh without the result
    // being cut short.
    found_.assign(static_cast<std::size_t>(polygonCount_), 0);
    for (std::size_t i = 0; i < doors.size(); ++i) doors[i].polygons = std::move(built.doorPolygons[i]);
    doors_ = std::move(doors);
    owner_ = root->weak_from_this();
    settings_ = settings;
    ++generation_;
    ++doorVersion_;
    Log().Info("navigation mesh built from " + root->Name() + ": " + std::to_string(polygonCount_) + " polygons, " +
               std::to_string(doors_.size()) + " doors");
    return true;
}

// Gathers the polygons around a cube of half-size reach, then measures the true distance to each.
// With a reach of 1, a point 0.9 away in both x and z lies in the cube but is about 1.27 off, so
// it is refused. On a tie the first one found stays.
std::optional<NavigationSystem::Located> NavigationSystem::Locate(Vec3 point, float reach, const dtQueryFilter& filter) {
    // Written as a negated comparison so that a NaN reach is refused along with negative ones.
    if (!HasMesh() || !Finite(point) || !(reach >= 0)) return std::nullopt;
    reach = std::min(reach, kFarthestReach);
    float centre[3], extents[3] = {reach, reach, reach};
    nav::Store(point, centre);
    int count = 0;
    // The recorder is optional and receives the inputs before the query runs.
    if (recorder_) recorder_->NavLocate(point, reach, filter);
    query_->queryPolygons(centre, extents, &filter, found_.data(), &count, polygonCount_);
    std::optional<Located> best;
    for (int i = 0; i < count; ++i) {
        float closest[3];
        if (dtStatusFailed(query_->closestPointOnPoly(found_[static_cast<std::size_t>(i)], centre, closest, nullptr)))
            continue;
        const Vec3 p = nav::Load(closest);
        const float d = platform::Distance(p, point);
        if (d <= reach && (!best || d < best->distance)) best = Located{found_[static_cast<std::size_t>(i)], p, d};
    }
    return best;
}

std::optional<platform::NavMeshHit> NavigationSystem::NearestPoint(Vec3 point, float maxDistance,
                                                                   platform::NavAreaMask areaMask) {
    // An infinite distance is allowed, since Locate caps it; only NaN and negative values are
    // errors.
    if (!Finite(point) || std::isnan(maxDistance) || maxDistance < 0) {
        std::ostringstream why;
        why << "nearest navigation mesh point: point " << point << " and distance " << maxDistance
            << " must be numbers, the distance not negative";
        Log().Error(why.str());
        return std::nullopt;
    }
    ForgetStaleMesh();
    dtQueryFilter filter;
    // Masking drops the closed-door bit from the caller's areas. With nothing excluded below, the
    // floor under a closed door can still be returned when its area is asked for.
    filter.setIncludeFlags(static_cast<unsigned short>(static_cast<std::uint32_t>(areaMask) & kAreaFlags));
    filter.setExcludeFlags(0);
    if (filter.getIncludeFlags() == 0) return std::nullopt;
    const auto found = Locate(point, maxDistance, filter);
    if (!found) return std::nullopt;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // The lookup that skips validation suffices because the reference has just come from this same
    // mesh.
    mesh_->getTileAndPolyByRefUnsafe(found->polygon, &tile, &poly);
    return platform::NavMeshHit{found->point, found->distance, poly->getArea()};
}

// The address alone is not proof: once a door object is freed, a new object may take its address,
// so the weak reference must still be alive.
NavigationSystem::Door* NavigationSystem::FindDoor(const SceneObject& door) {
    for (Door& d : doors_)
        if (d.raw == &door && !d.object.expired()) return &d;
    return nullptr;
}

bool NavigationSystem::SetDoorOpen(const SceneObject& door, bool open) {
    ForgetStaleMesh();
    const char* verb = open ? "open" : "close";
    if (!mesh_) {
        Log().Error(std::string("cannot ") + verb + " door " + door.Name() + " for paths: there is no navigation mesh");
        return false;
    }
    Door* d = FindDoor(door);
    if (!d) {
        Log().Error(std::string("cannot ") + verb + " door " + door.Name() +
                    " for paths: the navigation mesh was not built with it as a door");
        return false;
    }
    if (d->polygons.empty()) {
        Log().Error(std::string("cannot ") + verb + " door " + door.Name() +
                    " for paths: the navigation mesh has no polygons under it (no floor beneath its panel?)");
        return false;
    }
    // Asking for the current state succeeds without touching the mesh or raising the door version.
    if (d->open == open) return true;
    // Setting flags replaces them whole, so the door's area bit is written again each time;
    // without it the include flags would reject an open door.
    const auto flags = static_cast<unsigned short>(platform::NavAreaBit(platform::NavArea::Door) | (open ? 0 : kClosedDoorFlag));
    for (dtPolyRef ref : d->polygons) {
        if (recorder_) recorder_->NavPolyFlags(ref, flags);
        mesh_->setPolyFlags(ref, flags);
    }
    d->open = open;
    ++doorVersion_;
    return true;
}

bool NavigationSystem::IsDoorOpen(const SceneObject& door) const {
    if (!HasMesh()) return false;
    for (const Door& d : doors_)
        if (d.raw == &door && !d.object.expired()) return d.open;
    return false;
}

// Adding an agent twice keeps one entry, so it is stepped once per step. The list holds bare
// pointers, so an agent must be removed before it is destroyed.
void NavigationSystem::AddAgent(NavAgentImpl& agent) {
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
}

void NavigationSystem::RemoveAgent(NavAgentImpl& agent) {
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
}

void NavigationSystem::Step(float seconds) {
    ForgetStaleMesh();
    // An agent's step calls no hook, so the list stays as it is while it runs.
    for (NavAgentImpl* agent : agents_) agent->Step(seconds);
}

NavPath NavigationSystem::FindPath(Vec3 from, Vec3 to, float reach) {
    NavPath out;
    ForgetStaleMesh();
    const auto start = Locate(from, reach, anyPolygon_);
    const auto end = Locate(to, reach, anyPolygon_);
    // Without a polygon within reach of both ends, the result has no points and keeps its initial
    // status.
    if (!start || !end) return out;
    float startPos[3], endPos[3];
    nav::Store(start->point, startPos);
    nav::Store(end->point, endPos);
    dtPolyRef path[kMaxPathPolygons];
    int count = 0;
    if (recorder_) recorder_->NavFindPath(start->polygon, end->polygon, startPos, endPos, pathFilter_, kMaxPathPolygons);
    const dtStatus status =
        query_->findPath(start->polygon, end->polygon, startPos, endPos, &pathFilter_, path, &count, kMaxPathPolygons);
    if (dtStatusFailed(status) || count == 0) {
        out.status = platform::NavPathStatus::Invalid;
        return out;
    }
    out.status = platform::NavPathStatus::Complete;
    // When the goal cannot be reached, Detour returns the corridor to the polygon it found nearest
    // to it. The end is then moved to that polygon's closest point to the goal, so the corners
    // stay within the corridor.
    if (path[count - 1] != end->polygon) {
        float reachable[3];
        if (recorder_) recorder_->NavClosestPoint(path[count - 1], endPos);
        query_->closestPointOnPoly(path[count - 1], endPos, reachable, nullptr);
        dtVcopy(endPos, reachable);
        out.status = platform::NavPathStatus::Partial;
    }
    float straight[kMaxPathPolygons * 3];
    int corners = 0;
    if (recorder_) recorder_->NavStraightPath(startPos, endPos, path, count);
    // Pulls the corridor tight into the corner points where the route turns, with its start and
    // end included; each takes three floats in the buffer.
    query_->findStraightPath(startPos, endPos, path, count, straight, nullptr, nullptr, &corners, kMaxPathPolygons);
    for (int i = 0; i < corners; ++i) out.points.push_back(nav::Load(straight + 3 * i));
    return out;
}

}  // namespace engine
