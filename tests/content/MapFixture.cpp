/*
 * Splits a floor into cells, records once which solid colliders touch each, and floods over the
 * free cells to find where a character can walk. Physics is queried only while the grid is
 * constructed; standing and reach then work from the stored lists, so one grid serves different
 * sets of passable colliders. Those sets are matched by address, so they must hold colliders of
 * the engine the grid was probed from. MapWorld makes the engine, the map, the grid and the
 * closed-door reach in that order, because each needs the one before.
 */
#include "tests/content/MapFixture.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "content/MapData.h"

namespace contenttest {

using platform::Collider;
using platform::Vec3;

// Rounding up keeps the far edge covered: a floor 10.2 wide gives ceil(20.4) = 21 cells. blockers_
// must stay declared after across_ and along_, since CellCount() reads both.
WalkGrid::WalkGrid(platform::PhysicsWorld& physics, const platform::Bounds& floor)
    : minX_(floor.min.x),
      minZ_(floor.min.z),
      across_(static_cast<int>(std::ceil((floor.max.x - floor.min.x) / Step))),
      along_(static_cast<int>(std::ceil((floor.max.z - floor.min.z) / Step))),
      blockers_(static_cast<std::size_t>(CellCount())) {
    for (int cell = 0; cell < CellCount(); ++cell) {
        const Vec3 c = CentreOf(cell);
        auto& out = blockers_[static_cast<std::size_t>(cell)];
        for (float height : {0.55f, 1.45f})
            for (const auto& h : physics.OverlapSphere({c.x, height, c.z}, 0.45f, platform::AllLayers,
                                                       platform::TriggerQuery::Ignore))
                if (const Collider* hit = h.Get(); std::find(out.begin(), out.end(), hit) == out.end())
                    out.push_back(hit);
    }
}

int WalkGrid::CellAt(Vec3 p) const {
    // floor rather than a bare cast: 0.2 outside the low edge gives floor(-0.4) = -1, where a cast
    // would give cell 0.
    const int i = static_cast<int>(std::floor((p.x - minX_) / Step));
    const int j = static_cast<int>(std::floor((p.z - minZ_) / Step));
    if (i < 0 || j < 0 || i >= across_ || j >= along_) return -1;
    return j * across_ + i;
}

Vec3 WalkGrid::CentreOf(int cell) const {
    return {minX_ + (static_cast<float>(cell % across_) + 0.5f) * Step, 0,
            minZ_ + (static_cast<float>(cell / across_) + 0.5f) * Step};
}

bool WalkGrid::Standable(int cell, const std::set<const Collider*>& passable) const {
    if (cell < 0) return false;
    for (const Collider* c : blockers_[static_cast<std::size_t>(cell)])
        if (!passable.count(c)) return false;
    return true;
}

std::vector<bool> WalkGrid::Reach(Vec3 from, const std::set<const Collider*>& passable) const {
    std::vector<bool> reached(static_cast<std::size_t>(CellCount()), false);
    const int start = CellAt(from);
    // Standable turns down -1 before start is used as an index. A blocked start reaches nothing,
    // not even itself.
    if (!Standable(start, passable)) return reached;
    std::deque<int> open{start};
    reached[static_cast<std::size_t>(start)] = true;
    while (!open.empty()) {
        const int cell = open.front();
        open.pop_front();
        const int i = cell % across_, j = cell / across_;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const int ni = i + di, nj = j + dj;
                if (ni < 0 || nj < 0 || ni >= across_ || nj >= along_) continue;
                const int next = nj * across_ + ni;
                // A diagonal step needs both side cells free, so no one slips through a corner.
                if (reached[static_cast<std::size_t>(next)] || !Standable(next, passable) ||
                    !Standable(j * across_ + ni, passable) || !Standable(nj * across_ + i, passable))
                    continue;
                // Marked on entering the queue, not on leaving it, so a cell is queued at most
                // once.
                reached[static_cast<std::size_t>(next)] = true;
                open.push_back(next);
            }
    }
    return reached;
}

MapWorld::MapWorld() {
    engine::EngineConfig config;
    config.layers = content::GameLayers();
    engine = std::make_unique<engine::Engine>(config);
    map = content::BuildMap(*engine, content::LoadMapData(content::DefaultMapJson()));
    grid = std::make_unique<WalkGrid>(engine->Physics(), map.floor->WorldBounds());
    openMap = grid->Reach(map.survivorSpawns.front()->WorldBounds().Center());
}

bool MapWorld::InOpenMap(Vec3 p) const {
    const int cell = grid->CellAt(p);
    return cell >= 0 && openMap[static_cast<std::size_t>(cell)];
}

std::set<const Collider*> MapWorld::DoorColliders(int colour) const {
    std::set<const Collider*> out;
    // Colour 0 takes in every door.
    for (const auto& door : map.doors)
        if (colour == 0 || door.colour == colour)
            for (const auto& c : door.object->GetComponents<Collider>()) out.insert(c.Get());
    return out;
}

MapWorld& World() {
    static MapWorld world;
    return world;
}

}  // namespace contenttest
