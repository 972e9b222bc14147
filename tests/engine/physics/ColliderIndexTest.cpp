// The collider index against the plain answer (every entry tested): whatever was placed, moved,
// regrouped or removed, a query's answer holds every entry it must, each once, and nothing far
// from the question; Pairs holds every pair with a moving side whose bounds overlap or nearly
// touch, exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/ColliderIndex.h"

namespace {

using engine::ColliderIndex;
using platform::Bounds;
using platform::Vec3;

struct Thing {
    std::string name;
    ColliderIndex::Entry entry;
    bool present = false;
};

bool Overlap(const Bounds& a, const Bounds& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

Bounds Grown(const Bounds& b, float by) { return {b.min - Vec3{by, by, by}, b.max + Vec3{by, by, by}}; }

/// Whether the segment passes through `b` (clipping it axis by axis, in long double).
bool SegmentThrough(Vec3 origin, Vec3 direction, float length, const Bounds& b) {
    const long double o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const long double lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
    long double enter = 0, leave = length;
    for (int a = 0; a < 3; ++a) {
        if (lo[a] > hi[a]) return false;
        if (d[a] == 0) {
            if (o[a] < lo[a] || o[a] > hi[a]) return false;
            continue;
        }
        const long double t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
        enter = std::max(enter, std::min(t0, t1));
        leave = std::min(leave, std::max(t0, t1));
    }
    return enter <= leave;
}

struct IndexScene {
    ColliderIndex index;
    std::deque<Thing> things;

    Thing& Add(const std::string& name, Bounds bounds, bool moving) {
        Thing& t = things.emplace_back();
        t.name = name;
        Place(t, bounds, moving);
        return t;
    }
    void Place(Thing& t, Bounds bounds, bool moving) {
        index.Place(t.entry, bounds, moving, &t);
        t.present = true;
    }
    void Remove(Thing& t) {
        index.Remove(t.entry);
        t.present = false;
    }
    std::set<std::string> Names(const std::vector<void*>& found) const {
        std::set<std::string> out;
        for (void* user : found) out.insert(static_cast<Thing*>(user)->name);
        return out;
    }
    std::set<std::string> InBox(const Bounds& box) { return Names(index.InBox(box)); }
    std::set<std::string> AlongRay(Vec3 origin, Vec3 direction, float length, float inflate) {
        return Names(index.AlongRay(origin, direction, length, inflate));
    }
    std::set<std::pair<std::string, std::string>> Pairs() {
        std::set<std::pair<std::string, std::string>> out;
        for (auto [a, b] : index.Pairs()) {
            std::string x = static_cast<Thing*>(a)->name, y = static_cast<Thing*>(b)->name;
            out.insert(std::minmax(x, y));
        }
        return out;
    }
};

// Every question asked of a randomly kept world, checked against every entry. The world has the
// shapes a map has (a floor under all, long walls, small boxes, flat and point-like ones), some
// far outside the map, and moving things wandering in and out of it.
TEST(ColliderIndex, AnswersHoldEveryTrueEntryOnceWhateverWasPlacedMovedRegroupedOrRemoved) {
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto chance = [&](float p) { return uniform(0, 1) < p; };
    auto randomBox = [&](bool moving) -> Bounds {
        const float kind = uniform(0, 1);
        // Coordinates snapped to quarters now and then, so that faces meet and lie on cell borders.
        auto at = [&](float lo, float hi) {
            const float v = uniform(lo, hi);
            return chance(0.3f) ? std::round(v * 4) / 4 : v;
        };
        const Vec3 c{at(-20, 120), at(-2, 6), at(-20, 120)};
        Vec3 half{uniform(0.05f, 1.5f), uniform(0.05f, 1.5f), uniform(0.05f, 1.5f)};
        if (moving) return {c - half, c + half};
        if (kind < 0.15f) half.x = uniform(10, 70);            // a wall along x, many cells long
        else if (kind < 0.3f) half.z = uniform(10, 70);        // one along z
        else if (kind < 0.38f) half.y = 0;                     // flat
        else if (kind < 0.42f) half = {};                      // a point
        else if (kind < 0.46f) return {c + Vec3{2000, 0, -3000}, c + Vec3{2001, 1, -2999}};  // far away
        return {c - half, c + half};
    };

    IndexScene s;
    s.Add("floor", {{0, -1, 0}, {100, 0, 100}}, false);
    for (int i = 0; i < 60; ++i) s.Add("fixed" + std::to_string(i), randomBox(false), false);
    for (int i = 0; i < 25; ++i) s.Add("moving" + std::to_string(i), randomBox(true), true);

    for (int round = 0; round < 150; ++round) {
        // Some rounds only move things, and some only the moving ones: no join, leave or change
        // of the fixed map is there to set the index right anyway.
        const bool movesOnly = round % 3 != 0, fixedStill = round % 3 == 2;
        for (Thing& t : s.things) {
            if (t.name == "floor" || !chance(0.2f) || (fixedStill && !t.entry.moving)) continue;
            const float what = movesOnly ? 0.2f : uniform(0, 1);
            if (!t.present) {
                if (movesOnly) continue;
                s.Place(t, randomBox(t.entry.moving), t.entry.moving);
            } else if (what < 0.1f) {
                s.Remove(t);
            } else if (what < 0.15f) {
                s.Place(t, t.entry.bounds, !t.entry.moving);  // a body joined or left: regrouped
            } else if (t.entry.moving || what < 0.25f) {
                // Most moves are small (and within the moving margin); some are leaps.
                const float step = chance(0.8f) ? 0.1f : 30.0f;
                const Vec3 by{uniform(-step, step), uniform(-step / 10, step / 10), uniform(-step, step)};
                s.Place(t, {t.entry.bounds.min + by, t.entry.bounds.max + by}, t.entry.moving);
            }
        }

        for (int q = 0; q < 20; ++q) {
            SCOPED_TRACE("round " + std::to_string(round) + ", question " + std::to_string(q));
            // A box, from a ground-look's size to a room's.
            const Vec3 c{uniform(-30, 130), uniform(-2, 6), uniform(-30, 130)};
            const float h = chance(0.5f) ? uniform(0, 0.6f) : uniform(0, 12);
            const Bounds box{c - Vec3{h, h, h}, c + Vec3{h, h, h}};
            const std::vector<void*>& inBox = s.index.InBox(box);
            std::set<const Thing*> got;
            for (void* user : inBox) {
                const auto* t = static_cast<const Thing*>(user);
                ASSERT_TRUE(got.insert(t).second) << t->name << " offered twice";
                ASSERT_TRUE(t->present) << t->name << " was removed";
                EXPECT_TRUE(Overlap(Grown(t->entry.bounds, 2 * ColliderIndex::kMovingMargin), box))
                    << t->name << " is far from the box";
            }
            for (const Thing& t : s.things) {
                if (t.present && Overlap(t.entry.bounds, box)) {
                    EXPECT_TRUE(got.count(&t)) << t.name << " missing";
                }
            }

            // A ray: a short look down or a long line of sight, some from far outside the map.
            const Vec3 o = chance(0.2f) ? Vec3{uniform(-300, 400), uniform(-1, 5), uniform(-300, 400)} : c;
            Vec3 d{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            if (chance(0.2f)) d = {d.x, 0, 0};  // along an axis: a cell border's direction
            if (chance(0.2f)) d = {0, 0, d.z};
            if (d.Length() < 1e-3f) d = {0, -1, 0};
            d = d / d.Length();
            const float length = chance(0.4f) ? uniform(0, 3) : uniform(3, 500);
            const float inflate = chance(0.5f) ? 0 : uniform(0, 1);
            got.clear();
            for (void* user : s.index.AlongRay(o, d, length, inflate)) {
                const auto* t = static_cast<const Thing*>(user);
                ASSERT_TRUE(got.insert(t).second) << t->name << " offered twice";
                ASSERT_TRUE(t->present) << t->name << " was removed";
                const Vec3 end = o + d * length;
                const Bounds swept{Min(o, end), Max(o, end)};
                EXPECT_TRUE(Overlap(Grown(t->entry.bounds, inflate + 2 * ColliderIndex::kMovingMargin + 0.01f), swept))
                    << t->name << " is far from the ray";
            }
            for (const Thing& t : s.things) {
                // Grazing hits are left to the edge cases below: this one is met with room to spare.
                if (t.present && SegmentThrough(o, d, length, Grown(t.entry.bounds, inflate - 1e-3f))) {
                    EXPECT_TRUE(got.count(&t)) << t.name << " missing from the ray";
                }
            }
        }

        std::set<std::pair<const Thing*, const Thing*>> pairs;
        for (auto [a, b] : s.index.Pairs()) {
            const auto* x = static_cast<const Thing*>(a);
            const auto* y = static_cast<const Thing*>(b);
            ASSERT_TRUE(x->present && y->present) << x->name << " / " << y->name;
            ASSERT_TRUE(x->entry.moving || y->entry.moving) << x->name << " / " << y->name << ": neither moves";
            ASSERT_TRUE(pairs.insert(std::minmax(x, y)).second) << x->name << " / " << y->name << " twice";
            EXPECT_TRUE(Overlap(Grown(x->entry.bounds, 2 * ColliderIndex::kMovingMargin + ColliderIndex::kPairReach),
                                Grown(y->entry.bounds, 2 * ColliderIndex::kMovingMargin)))
                << x->name << " / " << y->name << " lie far apart";
        }
        for (std::size_t i = 0; i < s.things.size(); ++i) {
            for (std::size_t j = i + 1; j < s.things.size(); ++j) {
                const Thing &a = s.things[i], &b = s.things[j];
                if (a.present && b.present && (a.entry.moving || b.entry.moving) &&
                    Overlap(Grown(a.entry.bounds, ColliderIndex::kPairReach), b.entry.bounds)) {
                    EXPECT_TRUE(pairs.count(std::minmax(&a, &b))) << "round " << round << ": " << a.name << " / " << b.name;
                }
            }
        }
    }
}

// The places where a grid of cells goes wrong: entries across many cells, on cell borders,
// huge, flat or without finite bounds, and questions from outside the grid's area.
TEST(ColliderIndex, FindsEntriesAcrossBordersOutsideTheMapAndOfEveryShape) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float side = ColliderIndex::kCellSide;
    IndexScene s;
    s.Add("floor", {{0, 0, 0}, {150, 0, 150}}, false);                   // flat, over every cell
    s.Add("longWall", {{0, 0, 40}, {150, 3, 41}}, false);                // across a whole row of cells
    s.Add("westOfBorder", {{side, 0, 60}, {2 * side, 2, 62}}, false);    // its east face on a border
    s.Add("eastOfBorder", {{2 * side, 0, 70}, {3 * side, 2, 72}}, false);  // its west face on it
    s.Add("nearBorder", {{2 * side + 0.5f, 0, 80}, {2 * side + 1, 2, 81}}, false);
    s.Add("nearBorderWest", {{2 * side - 1, 0, 85}, {2 * side - 0.5f, 2, 86}}, false);
    s.Add("belowBorder", {{100, 0, 2 * side - 0.5f}, {101, 2, 2 * side - 0.2f}}, false);  // a row below it
    s.Add("post", {{100, 1, 100}, {100, 1, 100}}, false);                // a point
    s.Add("sky", {{-kInf, 500, -kInf}, {kInf, 501, kInf}}, false);       // bounds that are not finite
    s.Add("huge", {{-1e30f, -600, -1e30f}, {1e30f, -599, 1e30f}}, false);
    s.Add("stray", {{-400, 0, -400}, {-399, 2, -399}}, true);            // a moving one off the map
    s.Add("runner", {{99.5f, 0, 99.5f}, {100.5f, 1.5f, 100.5f}}, true);
    s.Add("balloon", {{10, 499, 10}, {11, 500, 11}}, true);

    struct Case {
        const char* what;
        std::set<std::string> (*ask)(IndexScene&);
        std::set<std::string> wanted;
    };
    const Case cases[] = {
        {"a box touching the flat floor from above", [](IndexScene& sc) { return sc.InBox({{30, 0, 30}, {31, 1, 31}}); },
         {"floor"}},
        {"a box at the far end of the long wall",
         [](IndexScene& sc) { return sc.InBox({{149, 1, 39}, {149.5f, 1, 40}}); }, {"longWall"}},
        {"a box on the point", [](IndexScene& sc) { return sc.InBox({{99, 0.9f, 99}, {101, 1.1f, 101}}); },
         {"post", "runner"}},
        {"a box far outside the map", [](IndexScene& sc) { return sc.InBox({{-401, 1, -401}, {-398, 1, -398}}); },
         {"stray"}},
        {"a box by the faraway one", [](IndexScene& sc) { return sc.InBox({{5000.5f, 0, -6999.5f}, {5002, 1, -6998}}); },
         {"faraway"}},
        {"a box up in the sky, off the map", [](IndexScene& sc) { return sc.InBox({{-900, 500, 900}, {-899, 501, 901}}); },
         {"sky"}},
        {"a box down at the huge one", [](IndexScene& sc) { return sc.InBox({{1e6f, -600, 3}, {1e6f, -600, 3}}); },
         {"huge"}},
        {"a ray down a cell border, between the faces on it",
         [](IndexScene& sc) { return sc.AlongRay({16, 1, 0}, {0, 0, 1}, 150, 0); },
         {"longWall", "westOfBorder", "eastOfBorder"}},
        {"a thick ray down a cell border", [](IndexScene& sc) { return sc.AlongRay({16, 1, 0}, {0, 0, 1}, 150, 0.6f); },
         {"longWall", "westOfBorder", "eastOfBorder", "nearBorder", "nearBorderWest"}},
        {"a thick ray slanting along a cell border, just past it",
         [](IndexScene& sc) { return sc.AlongRay({0, 1, 16.3f}, Vec3{1, 0, 0.001f} / Vec3{1, 0, 0.001f}.Length(), 150, 0.8f); },
         {"belowBorder"}},
        {"a ray along the top of the long wall",
         [](IndexScene& sc) { return sc.AlongRay({-10, 3, 41}, {1, 0, 0}, 200, 0); }, {"longWall"}},
        {"a ray from far outside the map, in across it",
         [](IndexScene& sc) { return sc.AlongRay({-1000, 1, 100}, {1, 0, 0}, 1e6f, 0); },
         {"post", "runner"}},
        {"a ray from outside, slanting down onto the floor",
         [](IndexScene& sc) { return sc.AlongRay({-50, 40, -50}, Vec3{1, -0.5f, 1} / 1.5f, 120, 0); },
         {"floor"}},
        {"a long ray up into the sky and beyond",
         [](IndexScene& sc) { return sc.AlongRay({70, 1, 70}, {0, 1, 0}, 1e6f, 0); }, {"sky"}},
        {"a ray down to the huge one from off the map",
         [](IndexScene& sc) { return sc.AlongRay({-3000, 10, -3000}, {0, -1, 0}, 1000, 0); }, {"huge"}},
        {"a ray out to the faraway one",
         [](IndexScene& sc) { return sc.AlongRay({5000.5f, 0.5f, 0}, {0, 0, -1}, 8000, 0); }, {"faraway"}},
    };
    // The same questions again once an entry far away has stretched the grid's area (and its cells).
    for (const bool stretched : {false, true}) {
        if (stretched) s.Add("faraway", {{5000, 0, -7000}, {5001, 1, -6999}}, false);
        for (const Case& c : cases) {
            const std::set<std::string> got = c.ask(s);
            for (const std::string& name : c.wanted) {
                if (name == "faraway" && !stretched) continue;
                EXPECT_TRUE(got.count(name)) << c.what << (stretched ? " (stretched)" : "") << ": " << name << " missing";
            }
        }
        const auto pairs = s.Pairs();
        for (const auto& pair : std::set<std::pair<std::string, std::string>>{
                 {"floor", "runner"}, {"post", "runner"}, {"balloon", "sky"}}) {
            EXPECT_TRUE(pairs.count(pair)) << pair.first << " / " << pair.second;
        }
        EXPECT_FALSE(pairs.count({"floor", "longWall"})) << "fixed entries never pair";
    }
}

// A fixed entry that moves (a door swinging open) is found where it went, not where it was;
// one that leaves is offered no more. The grid of the fixed entries must follow both.
TEST(ColliderIndex, AFixedEntryMovedOrRemovedIsSoughtWhereItNowIs) {
    IndexScene s;
    s.Add("floor", {{0, -1, 0}, {150, 0, 150}}, false);
    for (int i = 0; i < 10; ++i) s.Add("wall" + std::to_string(i), {{i * 15.0f, 0, 5}, {i * 15.0f + 1, 3, 6}}, false);
    Thing& door = s.Add("door", {{50, 0, 50}, {52, 3, 50.2f}}, false);
    Thing& runner = s.Add("runner", {{90, 0, 90}, {91, 2, 91}}, true);
    const Bounds atDoor{{50.5f, 1, 49}, {51, 1, 51}}, atOpen{{90, 0.5f, 89}, {90.2f, 1, 91}};
    ASSERT_TRUE(s.InBox(atDoor).count("door"));  // the grid is built

    s.Place(door, {{90, 0, 89}, {90.2f, 3, 91}}, false);
    EXPECT_TRUE(s.InBox(atOpen).count("door"));
    EXPECT_FALSE(s.InBox(atDoor).count("door"));
    EXPECT_TRUE(s.AlongRay({90.1f, 1, 0}, {0, 0, 1}, 140, 0).count("door"));
    EXPECT_TRUE(s.Pairs().count({"door", "runner"}));

    s.Remove(door);
    EXPECT_FALSE(s.InBox(atOpen).count("door"));
    EXPECT_FALSE(s.Pairs().count({"door", "runner"}));
    s.Remove(runner);
    EXPECT_TRUE(s.Pairs().empty());
}

// Moving entries slid to the edges of their margins, so that their indexed boxes end where their
// bounds do: what lies just beyond, within the pairs' reach, still pairs with them.
TEST(ColliderIndex, PairsReachPastMovingEntriesAtTheEdgesOfTheirMargins) {
    IndexScene s;
    const float m = ColliderIndex::kMovingMargin, gap = ColliderIndex::kPairReach * 0.8f;
    Thing& ball = s.Add("ball", {{0, 0, 0}, {1, 1, 1}}, true);
    s.Place(ball, {{m, 0, m}, {1 + m, 1, 1 + m}}, true);  // along x and z, to the margin's edge
    s.Add("wall", {{1 + m + gap, 0, 0}, {3, 1, 1}}, false);
    Thing& mate = s.Add("mate", {{0, 0, 1 + m + gap + m}, {1, 1, 2 + m + gap + m}}, true);
    s.Place(mate, {{0, 0, 1 + m + gap}, {1, 1, 2 + m + gap}}, true);  // back along z to its edge
    ASSERT_EQ(ball.entry.indexed.max.x, 1 + m);
    ASSERT_EQ(ball.entry.indexed.max.z, 1 + m);
    ASSERT_EQ(mate.entry.indexed.min.z, 1 + m + gap);
    const auto pairs = s.Pairs();
    EXPECT_TRUE(pairs.count({"ball", "wall"}));
    EXPECT_TRUE(pairs.count({"ball", "mate"}));
}

}  // namespace
