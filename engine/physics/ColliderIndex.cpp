#include "engine/physics/ColliderIndex.h"

#include <algorithm>
#include <cmath>

namespace engine {

using platform::Bounds;
using platform::Vec3;

namespace {

/// Rays are tested against bounds grown by this much more (units of length), so that rounding
/// in the exact tests downstream never finds a hit the index did not offer.
constexpr double kRayPad = 1e-3;

bool SameBounds(const Bounds& a, const Bounds& b) { return a.min == b.min && a.max == b.max; }

bool Contains(const Bounds& outer, const Bounds& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

bool Overlap(const Bounds& a, const Bounds& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

/// Whether a fixed entry may be listed in the grid's cells. One wider than the widest grid of
/// kCellSide cells, or without finite bounds, would stretch the grid's area and so its cells.
bool Griddable(const Bounds& b) {
    constexpr float kWidest = 64 * ColliderIndex::kCellSide;
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z) && b.max.x - b.min.x <= kWidest &&
           b.max.z - b.min.z <= kWidest;
}

Bounds Grown(const Bounds& b, float margin) {
    const Vec3 m{margin, margin, margin};
    return {b.min - m, b.max + m};
}

Bounds Union(const Bounds& a, const Bounds& b) { return {Min(a.min, b.min), Max(a.max, b.max)}; }

/// A ray, in double precision so that a long one loses nothing to rounding far from its start.
struct Ray {
    Ray(Vec3 origin, Vec3 direction, double length_, double grow_)
        : o{origin.x, origin.y, origin.z}, d{direction.x, direction.y, direction.z}, length(length_), grow(grow_) {
        for (int a = 0; a < 3; ++a) inverse[a] = d[a] == 0 ? 0 : 1 / d[a];
    }
    double o[3], d[3];
    double length;
    double grow;  ///< how far from the ray an entry's bounds may pass and still be met
    double inverse[3];  ///< of `d`, where not 0

    /// Whether the ray meets `b` grown by `grow` within its length (the slab test).
    bool Meets(const Bounds& b) const {
        const double lo[3] = {b.min.x, b.min.y, b.min.z};
        const double hi[3] = {b.max.x, b.max.y, b.max.z};
        double t0 = 0, t1 = length;
        for (int a = 0; a < 3; ++a) {
            const double l = lo[a] - grow, h = hi[a] + grow;
            if (d[a] == 0) {
                if (o[a] < l || o[a] > h) return false;
                continue;
            }
            // Multiplying rounds unlike dividing, by far less than `grow` holds in reserve.
            double ta = (l - o[a]) * inverse[a], tb = (h - o[a]) * inverse[a];
            if (ta > tb) std::swap(ta, tb);
            if (ta > t0) t0 = ta;
            if (tb < t1) t1 = tb;
            if (t0 > t1) return false;
        }
        return true;
    }
    double At(int axis, double t) const { return d[axis] == 0 ? o[axis] : o[axis] + d[axis] * t; }
};

}  // namespace

ColliderIndex::ColliderIndex() = default;
ColliderIndex::~ColliderIndex() = default;

void ColliderIndex::Place(Entry& entry, const Bounds& bounds, bool moving, void* user) {
    if (entry.slot >= 0 && entry.moving != moving) Remove(entry);
    const Bounds indexed = moving ? Grown(bounds, kMovingMargin) : bounds;
    if (entry.slot < 0) {
        std::int32_t slot;
        if (!freeSlots_.empty()) {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            slot = static_cast<std::int32_t>(slotAt_.size());
            slotAt_.push_back(0);
        }
        std::vector<Item>& group = Group(moving);
        slotAt_[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(group.size());
        group.push_back({indexed, user, slot});
        if (moving) movingBoxes_.push_back(indexed);
        else gridStale_ = true;
        entry.slot = slot;
        entry.moving = moving;
        entry.bounds = bounds;
        entry.indexed = indexed;
        return;
    }
    entry.bounds = bounds;
    const auto at = static_cast<std::size_t>(slotAt_[static_cast<std::size_t>(entry.slot)]);
    Item& item = Group(moving)[at];
    if (item.user != user) {
        item.user = user;
        item.partnersKnown = false;
        if (!moving) gridStale_ = true;
    }
    if (moving ? Contains(entry.indexed, bounds) : SameBounds(entry.indexed, bounds)) return;
    item.box = indexed;
    item.partnersKnown = false;
    entry.indexed = indexed;
    if (moving) movingBoxes_[at] = indexed;
    else gridStale_ = true;
}

void ColliderIndex::Remove(Entry& entry) {
    if (entry.slot < 0) return;
    std::vector<Item>& group = Group(entry.moving);
    const auto slot = static_cast<std::size_t>(entry.slot);
    const auto at = static_cast<std::size_t>(slotAt_[slot]);
    if (at + 1 != group.size()) {
        group[at] = std::move(group.back());
        slotAt_[static_cast<std::size_t>(group[at].slot)] = static_cast<std::int32_t>(at);
        if (entry.moving) movingBoxes_[at] = movingBoxes_.back();
    }
    group.pop_back();
    if (entry.moving) movingBoxes_.pop_back();
    freeSlots_.push_back(entry.slot);
    entry.slot = -1;
    if (!entry.moving) gridStale_ = true;
}

void ColliderIndex::Refresh() {
    if (!gridStale_) return;
    gridStale_ = false;
    for (Item& item : moving_) item.partnersKnown = false;
    wide_.clear();
    cellStart_.clear();
    cellItems_.clear();
    cellEntries_.clear();
    marks_.assign(fixed_.size(), 0);
    round_ = 0;
    cellsX_ = cellsZ_ = 0;

    bool any = false;
    for (const Item& item : fixed_) {
        if (!Griddable(item.box)) continue;
        area_ = any ? Union(area_, item.box) : item.box;
        any = true;
    }
    if (any) {
        // Cells of a side that is a power of two (times kCellSide) put their borders exactly where
        // the division by the side (a multiplication in CellX and CellZ) says they are.
        side_ = kCellSide;
        for (;;) {
            baseX_ = std::floor(area_.min.x / side_);
            baseZ_ = std::floor(area_.min.z / side_);
            const double countX = std::floor(area_.max.x / side_) - baseX_ + 1;
            const double countZ = std::floor(area_.max.z / side_) - baseZ_ + 1;
            if (countX * countZ <= kMaxCells) {
                cellsX_ = static_cast<int>(countX);
                cellsZ_ = static_cast<int>(countZ);
                break;
            }
            side_ *= 2;
        }
        perSide_ = 1 / side_;  // exact: the side is a power of two
        lastX_ = baseX_ + cellsX_ - 1;
        lastZ_ = baseZ_ + cellsZ_ - 1;
    }
    const std::size_t cells = static_cast<std::size_t>(cellsX_) * static_cast<std::size_t>(cellsZ_);
    // Count each cell's entries at cellStart_[cell], sum them up into the ends of the cells'
    // ranges, then fill each range from its end down: it ends where the next one starts.
    cellStart_.assign(cells + 1, 0);
    auto forCells = [&](const CellRange& r, auto f) {
        for (int z = r.z0; z <= r.z1; ++z)
            for (int x = r.x0; x <= r.x1; ++x) f(static_cast<std::size_t>(x + z * cellsX_));
    };
    std::vector<CellRange> ranges(fixed_.size());
    for (std::size_t i = 0; i < fixed_.size(); ++i) {
        const Bounds& box = fixed_[i].box;
        CellRange& r = ranges[i];
        if (Griddable(box)) {
            r = {CellX(box.min.x), CellX(box.max.x), CellZ(box.min.z), CellZ(box.max.z)};
            const std::size_t cover = static_cast<std::size_t>(r.x1 - r.x0 + 1) * static_cast<std::size_t>(r.z1 - r.z0 + 1);
            if (cover <= 4 || cover * 4 <= cells) {
                forCells(r, [&](std::size_t c) { ++cellStart_[c]; });
                continue;
            }
        }
        r = {};
        wide_.push_back(static_cast<std::uint32_t>(i));
    }
    std::uint32_t total = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        total += cellStart_[c];
        cellStart_[c] = total;
    }
    cellStart_[cells] = total;
    cellItems_.resize(total);
    cellEntries_.resize(total);
    for (std::size_t i = 0; i < fixed_.size(); ++i)
        forCells(ranges[i], [&](std::size_t c) {
            const std::uint32_t k = --cellStart_[c];
            cellItems_[k] = static_cast<std::uint32_t>(i);
            cellEntries_[k] = {fixed_[i].box, fixed_[i].user};
        });
}

// floor(x / side) - base, clamped to the grid, without a call to floor: past the tests, the
// difference is at least 1 and below the cell count, so truncating it floors it. It is exact for
// a float's coordinate (a box's); a ray's, in double, may land a cell off only within rounding of
// a border, far inside the pad its cells are found with.
inline int ColliderIndex::CellX(double x) const {
    const double v = x * perSide_;
    if (!(v >= baseX_ + 1)) return 0;  // NaN too
    return v >= lastX_ ? cellsX_ - 1 : static_cast<int>(v - baseX_);
}

inline int ColliderIndex::CellZ(double z) const {
    const double v = z * perSide_;
    if (!(v >= baseZ_ + 1)) return 0;
    return v >= lastZ_ ? cellsZ_ - 1 : static_cast<int>(v - baseZ_);
}

inline ColliderIndex::CellRange ColliderIndex::CellsOf(const Bounds& box) const {
    // Every entry in the grid lies within area_, so a box reaching past it needs only the cells
    // at the grid's edge.
    if (cellsX_ == 0 || !Overlap(box, area_)) return {};
    return {CellX(box.min.x), CellX(box.max.x), CellZ(box.min.z), CellZ(box.max.z)};
}

void ColliderIndex::NextMark() {
    if (++round_ == 0) {
        std::fill(marks_.begin(), marks_.end(), 0);
        round_ = 1;
    }
}

template <class Visit>
void ColliderIndex::VisitCells(const CellRange& cells, Visit visit) {
    for (int z = cells.z0; z <= cells.z1; ++z) {
        const std::size_t row = static_cast<std::size_t>(z) * static_cast<std::size_t>(cellsX_);
        for (std::size_t c = row + static_cast<std::size_t>(cells.x0); c <= row + static_cast<std::size_t>(cells.x1);
             ++c) {
            for (std::uint32_t k = cellStart_[c], end = cellStart_[c + 1]; k < end; ++k) {
                const std::uint32_t i = cellItems_[k];
                if (marks_[i] == round_) continue;
                marks_[i] = round_;
                visit(fixed_[i]);
            }
        }
    }
}

template <class Visit>
void ColliderIndex::VisitFixed(const Bounds& box, Visit visit) {
    VisitFixedIn(CellsOf(box), visit);
}

template <class Visit>
void ColliderIndex::VisitFixedIn(const CellRange& cells, Visit visit) {
    if (cells.x0 == cells.x1 && cells.z0 == cells.z1) {
        // A cell lists an entry once, so a box within one cell (most of the small ones) needs no
        // round of marks, whose reads and writes are spread over every fixed entry's mark.
        const std::size_t c = static_cast<std::size_t>(cells.x0) +
                              static_cast<std::size_t>(cells.z0) * static_cast<std::size_t>(cellsX_);
        for (std::uint32_t k = cellStart_[c], end = cellStart_[c + 1]; k < end; ++k) visit(fixed_[cellItems_[k]]);
    } else if (cells.x0 <= cells.x1 && cells.z0 <= cells.z1) {
        NextMark();
        VisitCells(cells, visit);
    }
    for (std::uint32_t i : wide_) visit(fixed_[i]);
}

void ColliderIndex::CollectInBox(const Bounds& box) {
    found_.clear();
    Refresh();
    for (std::size_t i = 0; i < movingBoxes_.size(); ++i)
        if (Overlap(movingBoxes_[i], box)) found_.push_back(moving_[i].user);
    const CellRange cells = CellsOf(box);
    if (cells.x0 == cells.x1 && cells.z0 == cells.z1) {
        // What VisitFixed would visit, in its order, from the cell's own copies.
        const std::size_t c = static_cast<std::size_t>(cells.x0) +
                              static_cast<std::size_t>(cells.z0) * static_cast<std::size_t>(cellsX_);
        for (std::uint32_t k = cellStart_[c], end = cellStart_[c + 1]; k < end; ++k)
            if (Overlap(cellEntries_[k].box, box)) found_.push_back(cellEntries_[k].user);
        for (std::uint32_t i : wide_)
            if (Overlap(fixed_[i].box, box)) found_.push_back(fixed_[i].user);
        return;
    }
    VisitFixedIn(cells, [&](const Item& item) {
        if (Overlap(item.box, box)) found_.push_back(item.user);
    });
}

const std::vector<void*>& ColliderIndex::InBox(const Bounds& box) {
    CollectInBox(box);
    return found_;
}

const std::vector<void*>& ColliderIndex::AlongRay(Vec3 origin, Vec3 direction, float length, float inflate) {
    const Vec3 to = origin + direction * length;
    // A short cast (a look at the ground underfoot, most of them) is served as well by the box
    // around it, whose test is cheaper than the ray's; a long one would take in too much.
    constexpr float kShortCast = 4.0f;  // units of length plus radius
    if (length + inflate <= kShortCast) {
        const Vec3 grow{inflate, inflate, inflate};
        CollectInBox({Min(origin, to) - grow, Max(origin, to) + grow});
        return found_;
    }
    found_.clear();
    Refresh();
    const Ray ray(origin, direction, length, inflate + kRayPad);
    for (std::size_t i = 0; i < movingBoxes_.size(); ++i)
        if (ray.Meets(movingBoxes_[i])) found_.push_back(moving_[i].user);
    auto take = [&](const Item& item) {
        if (ray.Meets(item.box)) found_.push_back(item.user);
    };
    NextMark();
    for (std::uint32_t i : wide_) take(fixed_[i]);
    if (cellsX_ == 0) return found_;
    // Row by row of cells along z, the cells the grown ray crosses in that row along x.
    const double g = ray.grow;
    const double x0 = std::min(ray.o[0], ray.At(0, length)) - g, x1 = std::max(ray.o[0], ray.At(0, length)) + g;
    const double z0 = std::min(ray.o[2], ray.At(2, length)) - g, z1 = std::max(ray.o[2], ray.At(2, length)) + g;
    if (!(x1 >= area_.min.x && x0 <= area_.max.x && z1 >= area_.min.z && z0 <= area_.max.z)) return found_;
    for (int row = CellZ(z0), last = CellZ(z1); row <= last; ++row) {
        const double lo = (baseZ_ + row) * side_ - g, hi = (baseZ_ + row + 1) * side_ + g;
        double t0 = 0, t1 = length;
        if (ray.d[2] != 0) {
            double ta = (lo - ray.o[2]) / ray.d[2], tb = (hi - ray.o[2]) / ray.d[2];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) continue;
        }
        const double xa = std::min(ray.At(0, t0), ray.At(0, t1)) - g, xb = std::max(ray.At(0, t0), ray.At(0, t1)) + g;
        if (xb < area_.min.x || xa > area_.max.x) continue;
        VisitCells({CellX(xa), CellX(xb), row, row}, take);
    }
    return found_;
}

const std::vector<std::pair<void*, void*>>& ColliderIndex::Pairs() {
    Refresh();
    pairs_.clear();
    for (std::size_t i = 0; i < moving_.size(); ++i) {
        Item& a = moving_[i];
        const Bounds reach = Grown(a.box, kPairReach);
        for (std::size_t j = i + 1; j < moving_.size(); ++j)
            if (Overlap(reach, moving_[j].box)) pairs_.emplace_back(a.user, moving_[j].user);
        if (!a.partnersKnown) {
            a.partners.clear();
            VisitFixed(reach, [&](const Item& b) {
                if (Overlap(reach, b.box)) a.partners.push_back(b.user);
            });
            a.partnersKnown = true;
        }
        for (void* b : a.partners) pairs_.emplace_back(a.user, b);
    }
    return pairs_;
}

}  // namespace engine
