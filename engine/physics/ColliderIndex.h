#pragma once
// A spatial index of every enabled collider's world bounds: it narrows queries and contact checks
// down to the colliders worth testing exactly. It hands back the user pointers it was given, in
// no particular order and each once; callers sort. Only physics sources include this.
//
// A scene is mostly a fixed map (floor, walls, doors, triggers) and a few dozen things that move
// nearly every frame. The fixed entries sit in a coarse grid of cells over the ground plane (x
// and z), rebuilt whole when one of them changes, which is rare; the moving ones are so few that
// testing each of them is cheaper than keeping them in any structure.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace engine {

class ColliderIndex {
public:
    ColliderIndex();
    ~ColliderIndex();
    ColliderIndex(const ColliderIndex&) = delete;
    ColliderIndex& operator=(const ColliderIndex&) = delete;

    /// An entry of the index. `moving`: the collider has a rigid body; two entries that are not
    /// moving never form a pair. A moving entry is indexed with bounds grown by kMovingMargin,
    /// so that the small moves of most frames leave the index alone.
    struct Entry {
        std::int32_t slot = -1;  ///< the index's handle of the entry; -1 while not in it
        bool moving = false;
        platform::Bounds bounds;   ///< as last placed
        platform::Bounds indexed;  ///< what the index holds: `bounds`, grown when moving
    };
    static constexpr float kMovingMargin = 0.25f;  ///< units of length on every side
    /// The side of a grid cell, units of length. A world too wide for kMaxCells cells of this
    /// side gets cells of twice (four times, ...) the side; cell borders lie on multiples of it.
    static constexpr float kCellSide = 8.0f;  // a power of two
    static constexpr int kMaxCells = 4096;
    /// Adds, moves or regroups `entry` to match `bounds` and `moving`.
    void Place(Entry& entry, const platform::Bounds& bounds, bool moving, void* user);
    void Remove(Entry& entry);

    /// Entries whose bounds overlap the box, and perhaps a few moving ones near it. The list
    /// stays valid until the next query.
    const std::vector<void*>& InBox(const platform::Bounds& box);
    /// Entries whose bounds, grown by `inflate`, a ray from `origin` along the unit `direction`
    /// passes within `length`, and perhaps a few more that lie near it. The list stays valid
    /// until the next query.
    const std::vector<void*>& AlongRay(platform::Vec3 origin, platform::Vec3 direction, float length, float inflate);
    /// Pairs of bounds that overlap or lie within kPairReach of each other, where at least one
    /// entry is moving, and perhaps a few more that lie near each other. A caller that tests
    /// contact with a gap up to kPairReach finds every pair among them, wherever the moving
    /// entries lie within their margins. The list stays valid until the next call.
    const std::vector<std::pair<void*, void*>>& Pairs();
    static constexpr float kPairReach = 0.05f;  ///< units of length

private:
    struct Item {
        platform::Bounds box;  ///< the entry's `indexed`
        void* user = nullptr;
        std::int32_t slot = -1;
        /// Of a moving entry: the fixed entries its box overlaps, as of `box` and the grid.
        bool partnersKnown = false;
        std::vector<void*> partners;
    };
    /// A range of cells, both ends included; empty when `x0 > x1`.
    struct CellRange {
        int x0 = 1, x1 = 0, z0 = 1, z1 = 0;
    };

    std::vector<Item>& Group(bool moving) { return moving ? moving_ : fixed_; }
    /// Rebuilds the grid if a fixed entry joined, moved or left since it was built.
    void Refresh();
    CellRange CellsOf(const platform::Bounds& box) const;
    int CellX(double x) const;
    int CellZ(double z) const;
    /// Starts a query's round of marks: a fixed entry met in several cells is taken once.
    void NextMark();
    /// Calls `visit` with each fixed entry listed in `cells` not yet taken this round.
    template <class Visit>
    void VisitCells(const CellRange& cells, Visit visit);
    /// A new round: calls `visit` with each fixed entry in the cells of `box` and each wide one.
    template <class Visit>
    void VisitFixed(const platform::Bounds& box, Visit visit);
    /// The same for the cells of a box, found already.
    template <class Visit>
    void VisitFixedIn(const CellRange& cells, Visit visit);
    /// Entries whose indexed bounds overlap `box`, into found_.
    void CollectInBox(const platform::Bounds& box);

    std::vector<Item> moving_, fixed_;
    /// moving_[i].box, side by side: each query tests every moving entry, and their items would
    /// take a cache line each.
    std::vector<platform::Bounds> movingBoxes_;
    /// Slot → position in moving_ or fixed_ (the entry says which); free slots are listed.
    std::vector<std::int32_t> slotAt_;
    std::vector<std::int32_t> freeSlots_;

    // The grid of the fixed entries, as of the last Refresh. Cell (x, z) covers, in world
    // units, [(baseX + x) * side, (baseX + x + 1) * side] along x, and so on along z.
    bool gridStale_ = true;
    double side_ = kCellSide, perSide_ = 1 / kCellSide;
    double baseX_ = 0, baseZ_ = 0;
    double lastX_ = 0, lastZ_ = 0;  ///< base + cells - 1: where the last cell begins, in sides
    int cellsX_ = 0, cellsZ_ = 0;
    platform::Bounds area_;  ///< bounds of the entries in the grid
    /// Cell x + z * cellsX_ holds cellItems_[cellStart_[cell] .. cellStart_[cell + 1]).
    std::vector<std::uint32_t> cellStart_;
    std::vector<std::uint32_t> cellItems_;
    /// The box and user pointer of the entry cellItems_ names at the same place: a small query
    /// reads one cell's entries in a row instead of an item each.
    struct CellEntry {
        platform::Bounds box;
        void* user = nullptr;
    };
    std::vector<CellEntry> cellEntries_;
    /// Fixed entries covering too many cells to list in each (a floor), or too wide for the
    /// grid, or without finite bounds: every query tests them.
    std::vector<std::uint32_t> wide_;
    std::vector<std::uint32_t> marks_;  ///< per fixed entry, the round it was last taken in
    std::uint32_t round_ = 0;

    // Scratch of the queries, kept so that the many queries of a frame allocate nothing.
    std::vector<void*> found_;
    std::vector<std::pair<void*, void*>> pairs_;
};

}  // namespace engine
