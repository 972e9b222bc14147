// The default map's promises to the game, checked on the built scene with physics queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/content/MapFixture.h"

namespace {

using contenttest::World;
using contenttest::WalkGrid;
using platform::Bounds;
using platform::BoxCollider;
using platform::Collider;
using platform::Handle;
using platform::Vec3;

// Ignores height, so an object set above the floor is measured by how far away someone stands
// along the ground.
float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The comparisons are strict, so boxes that merely share a face do not overlap: x from 0 to 1
// against x from 1 to 2 fails on 1 < 1.
bool Overlap(const Bounds& a, const Bounds& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y &&
           a.min.z < b.max.z && b.min.z < a.max.z;
}

Bounds Grown(Bounds b, float by) { return {b.min - Vec3{by, by, by}, b.max + Vec3{by, by, by}}; }

// The box around all the jail walls, their thickness included, grown wall by wall from the first
// one. The list must not be empty, since front() is taken before the loop.
Bounds JailBounds() {
    const auto& walls = World().map.jailWalls;
    Bounds b = walls.front()->WorldBounds();
    for (const auto& w : walls) {
        b.min = platform::Min(b.min, w->WorldBounds().min);
        b.max = platform::Max(b.max, w->WorldBounds().max);
    }
    return b;
}

// Points of a volume's floor on a half-unit lattice, edges included: where random draws land.
std::vector<Vec3> FloorSamples(const Bounds& b) {
    std::vector<Vec3> out;
    // The small slack keeps the last step when repeated adding lands just past the edge, and
    // std::min then pulls that sample back onto it. A side from 0 to 6 gives 13 values, so a 6 by
    // 6 floor gives 169 points.
    for (float x = b.min.x; x <= b.max.x + 1e-3f; x += 0.5f)
        for (float z = b.min.z; z <= b.max.z + 1e-3f; z += 0.5f)
            out.push_back({std::min(x, b.max.x), b.min.y, std::min(z, b.max.z)});
    return out;
}

// The complement of two layers: the ray passes through players and the trigger volumes kept on
// Ignore Raycast, while walls and other solid parts still block the view.
platform::LayerMask LookMask() { return ~World().Physics().Mask({"Player", "Ignore Raycast"}); }

// A spot of the open map from which a survivor's look ray (length 1, from its feet along the
// floor) or a bot's (length 4, from 0.15 up, aimed at the object) hits `target` first.
bool HumanCanLookAt(const Collider& target) {
    auto& w = World();
    for (int cell = 0; cell < w.grid->CellCount(); ++cell) {
        if (!w.openMap[static_cast<std::size_t>(cell)]) continue;
        Vec3 feet = w.grid->CentreOf(cell);
        feet.y = 0.1f;
        // Aims at the nearest point of the target but flattens the direction, so the ray stays at
        // height 0.1 and a target must reach down that far to be hit. The length is checked after
        // flattening, so a difference in height does not count against the reach.
        Vec3 toward = target.ClosestPoint(feet) - feet;
        toward.y = 0;
        if (toward.Length() > 1.0f) continue;
        auto hit = w.Physics().Raycast(feet, toward, 1.0f, LookMask());
        if (hit && hit->collider.Get() == &target) return true;
    }
    return false;
}

bool BotCanLookAt(const Collider& target) {
    auto& w = World();
    const Vec3 aim = target.Object().Position();
    for (int cell = 0; cell < w.grid->CellCount(); ++cell) {
        if (!w.openMap[static_cast<std::size_t>(cell)]) continue;
        const Vec3 feet = w.grid->CentreOf(cell);
        if (Distance(feet, aim) > 2.0f) continue;
        // The start is raised but the direction is not adjusted for it, so the ray runs parallel
        // to the line from feet to aim and passes 0.15 above the aim point. The mask holds
        // Interactable alone: walls do not stop this ray, other interactable parts can.
        auto hit = w.Physics().Raycast(feet + Vec3{0, 0.15f, 0}, aim - feet, 4.0f,
                                       w.Physics().Mask({"Interactable"}));
        if (hit && hit->collider.Get() == &target) return true;
    }
    return false;
}

// Returns a reference to the collider in the scene, because the look checks compare its address
// with what the ray hit. The object must have a collider.
const Collider& ColliderOf(const Handle<platform::SceneObject>& object) { return *object->GetComponent<Collider>(); }

TEST(DefaultMap, WayPointsAreOnTheFloorOfTheOpenMap) {
    auto& w = World();
    ASSERT_GE(w.map.wayPoints.size(), 12u);
    for (std::size_t i = 0; i < w.map.wayPoints.size(); ++i) {
        const Vec3 p = w.map.wayPoints[i]->Position();
        // Starts 1 above the point and ends 1 below it, so a floor at the point's own height lies
        // well inside the ray. Triggers are ignored, or a spawn volume over the point could answer
        // instead of the floor.
        auto down = w.Physics().Raycast(p + Vec3{0, 1, 0}, {0, -1, 0}, 2.0f, platform::AllLayers,
                                        platform::TriggerQuery::Ignore);
        ASSERT_TRUE(down) << "way point " << i << " has no floor under it";
        EXPECT_EQ(down->collider.Get(), w.map.floor.Get()) << "way point " << i;
        EXPECT_NEAR(down->point.y, p.y, 0.01f) << "way point " << i;
        // The sphere spans heights 0.1 to 1.1 over the point, so the floor itself is not counted
        // and anything found is an obstacle.
        EXPECT_TRUE(w.Physics()
                        .OverlapSphere(p + Vec3{0, 0.6f, 0}, 0.5f, platform::AllLayers, platform::TriggerQuery::Ignore)
                        .empty())
            << "way point " << i << " is in a wall";
        EXPECT_TRUE(w.InOpenMap(p)) << "way point " << i << " cannot be walked to without a key";
    }
}

TEST(DefaultMap, WayPointsSpreadOverTheMap) {
    auto& w = World();
    // Every quarter of the map has some, so keys and patrols are not bunched up.
    int quarters[4] = {};
    // The index is built from signs: x > 0 adds 1 and z > 0 adds 2, so x 3, z -4 falls in quarter
    // 1 and x -3, z 4 in quarter 2. A coordinate of 0 counts with the negative side.
    for (const auto& p : w.map.wayPoints) ++quarters[(p->Position().x > 0 ? 1 : 0) + (p->Position().z > 0 ? 2 : 0)];
    for (int q = 0; q < 4; ++q) EXPECT_GE(quarters[q], 2) << "quarter " << q;
}

TEST(DefaultMap, OneDoorOfEachColour) {
    std::vector<int> colours;
    for (const auto& d : World().map.doors) colours.push_back(d.colour);
    std::sort(colours.begin(), colours.end());
    // Compared after sorting, so the doors may come in any order, but a second door of one colour
    // fails just as a missing one does.
    EXPECT_EQ(colours, (std::vector<int>{1, 2, 3}));
}

TEST(DefaultMap, EachItemPlaceIsBehindTheDoorOfItsColour) {
    auto& w = World();
    for (int colour = 1; colour <= 3; ++colour) {
        ASSERT_FALSE(w.map.ItemPlaces(colour).empty());
        for (const auto& place : w.map.ItemPlaces(colour))
            EXPECT_FALSE(w.InOpenMap(place->Position())) << "colour " << colour << " at " << place->Position();
    }
    // Opens one door at a time and floods the grid from the first survivor spawn. With door 2
    // open, the places of colour 2 must be reached and those of 1 and 3 must not, so one key never
    // gives the items of another colour.
    for (int open = 1; open <= 3; ++open) {
        const auto reach = w.grid->Reach(w.map.survivorSpawns.front()->WorldBounds().Center(), w.DoorColliders(open));
        for (int colour = 1; colour <= 3; ++colour)
            for (const auto& place : w.map.ItemPlaces(colour)) {
                const int cell = w.grid->CellAt(place->Position());
                // The cell becomes an index on the next line, so a negative one has to end the
                // test here.
                ASSERT_GE(cell, 0);
                EXPECT_EQ(reach[static_cast<std::size_t>(cell)], colour == open)
                    << "with door " << open << " open, item place of colour " << colour << " at " << place->Position();
            }
    }
}

TEST(DefaultMap, JailWallsCloseTheCageOnEverySide) {
    auto& w = World();
    const Vec3 centre = w.map.cageArea->WorldBounds().Center() + Vec3{0, 1, 0};
    for (Vec3 dir : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
        // Ignoring triggers keeps the cage volume, itself a trigger, from being what the ray finds
        // first.
        auto hit = w.Physics().Raycast(centre, dir, 15.0f, platform::AllLayers, platform::TriggerQuery::Ignore);
        ASSERT_TRUE(hit) << "nothing within 15 units along " << dir;
        EXPECT_EQ(hit->collider->Object().Layer(), w.Physics().LayerIndex("Jail")) << "along " << dir;
    }
    // Not even with every door open does a prisoner walk out, and every spot a prisoner can be
    // put on is floor to stand on.
    const auto fromCage = w.grid->Reach(centre, w.DoorColliders());
    for (const Vec3& p : FloorSamples(w.map.cageArea->WorldBounds())) {
        EXPECT_TRUE(w.grid->Standable(w.grid->CellAt(p))) << p;
        EXPECT_FALSE(w.InOpenMap(p)) << p;
    }
    for (int cell = 0; cell < w.grid->CellCount(); ++cell) {
        if (!fromCage[static_cast<std::size_t>(cell)]) continue;
        const Vec3 p = w.grid->CentreOf(cell);
        // The height is fixed at 1, so x and z decide whether the cell lies within the jail's
        // outline; the walls must span that height.
        ASSERT_TRUE(JailBounds().Contains({p.x, 1, p.z})) << "a prisoner gets out to " << p;
    }
}

TEST(DefaultMap, CageKeyStandsOutsideTheCageWithinASurvivorsReach) {
    auto& w = World();
    const Collider& key = ColliderOf(w.map.cageKey);
    EXPECT_FALSE(Overlap(key.WorldBounds(), JailBounds())) << "the key is part of the jail";
    const Bounds cage = w.map.cageArea->WorldBounds();
    bool standsNear = false;
    for (int cell = 0; cell < w.grid->CellCount() && !standsNear; ++cell)
        standsNear = w.openMap[static_cast<std::size_t>(cell)] &&
                     Horizontal(w.grid->CentreOf(cell), w.map.cageKey->Position()) <= 2.0f;
    EXPECT_TRUE(standsNear) << "no spot of the open map within 2 units of the cage key";
    EXPECT_TRUE(HumanCanLookAt(key));
    EXPECT_TRUE(BotCanLookAt(key));
    // Prisoners cannot free themselves: no spot in the cage is within a look ray of the key.
    const auto fromCage = w.grid->Reach(cage.Center() + Vec3{0, 1, 0});
    for (int cell = 0; cell < w.grid->CellCount(); ++cell) {
        if (!fromCage[static_cast<std::size_t>(cell)]) continue;
        const Vec3 feet = w.grid->CentreOf(cell);
        // The limit is the length of the look ray in HumanCanLookAt. A cell exactly 1 away already
        // fails.
        EXPECT_GT(Horizontal(key.ClosestPoint(feet), feet), 1.0f) << "a prisoner at " << feet << " reaches the key";
    }
}

TEST(DefaultMap, DoorsAndTheExitCanBeReachedAndLookedAt) {
    auto& w = World();
    for (const auto& door : w.map.doors) {
        EXPECT_TRUE(HumanCanLookAt(ColliderOf(door.object))) << "door " << door.colour;
        EXPECT_TRUE(BotCanLookAt(ColliderOf(door.object))) << "door " << door.colour;
    }
    EXPECT_TRUE(HumanCanLookAt(ColliderOf(w.map.exitDoor)));
    // The exit is in the outer wall: the floor ends right behind it.
    const Bounds exit = w.map.exitDoor->GetComponent<Collider>()->WorldBounds();
    const Bounds floor = w.map.floor->WorldBounds();
    // The smallest of the four gaps between the exit and the floor's edges, so the exit may be in
    // any outer wall. With the exit ending at x = 19.5 and the floor at x = 20, the gap is 0.5 and
    // passes.
    const float toEdge = std::min({exit.min.x - floor.min.x, floor.max.x - exit.max.x, exit.min.z - floor.min.z,
                                   floor.max.z - exit.max.z});
    EXPECT_LE(toEdge, 1.0f);
}

TEST(DefaultMap, SpawnVolumesAndReleaseAreasAreOpenFloor) {
    auto& w = World();
    // A copy of the handles, so the other volumes can be added without changing the map's own list
    // of survivor spawns.
    std::vector<Handle<BoxCollider>> volumes = w.map.survivorSpawns;
    volumes.insert(volumes.end(), w.map.enemySpawns.begin(), w.map.enemySpawns.end());
    volumes.insert(volumes.end(), w.map.releaseAreas.begin(), w.map.releaseAreas.end());
    volumes.push_back(w.map.lobbySpawn);
    for (const auto& v : volumes) {
        const Bounds b = v->WorldBounds();
        EXPECT_NEAR(b.min.y, 0.0f, 0.01f) << v->Object().Name() << " does not start at the floor";
        for (const Vec3& p : FloorSamples(b)) EXPECT_TRUE(w.InOpenMap(p)) << v->Object().Name() << " at " << p;
    }
}

// The jail box is grown by 5 on each side before the overlap check. If the jail ended at x = 3, an
// area starting at x = 8 would pass, since touching is not overlapping.
TEST(DefaultMap, ReleaseAreasAreAwayFromTheJail) {
    for (const auto& area : World().map.releaseAreas)
        EXPECT_FALSE(Overlap(area->WorldBounds(), Grown(JailBounds(), 5.0f))) << area->Object().Name();
}

TEST(DefaultMap, SidesStartFarApartAndTheSurvivorsFarFromTheJail) {
    auto& w = World();
    for (const auto& s : w.map.survivorSpawns) {
        // Measured between centres for each pair of spawns, so the edges of two volumes may be
        // nearer than 30.
        for (const auto& e : w.map.enemySpawns)
            EXPECT_GE(Distance(s->WorldBounds().Center(), e->WorldBounds().Center()), 30.0f);
        EXPECT_GE(Distance(s->WorldBounds().Center(), JailBounds().Center()), 15.0f);
    }
}

}  // namespace
