// The work recorder on a small world with every kind of work in it: a walking character (world
// steps, sweeps, overlap tests), a trigger it stands in (contact tests), a scene query, and a
// navigation agent crossing a floor split by a wall (path queries, corridor moves). What it notes
// must be what the engine did, with arguments Detour and a replay can use as they are.

#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "engine/replay/WorkRecorder.h"
#include "engine/physics/PhysicsSystem.h"
#include "tests/engine/locomotion/WalkScene.h"
#include "tests/engine/navigation/NavScene.h"

namespace navtest {
namespace {

namespace rp = engine::replay;

/// How many operations of each kind, by the index of the kind in the Operation variant.
std::map<std::size_t, int> Tally(const rp::Recording& recording) {
    std::map<std::size_t, int> counts;
    for (const auto& op : recording.operations) ++counts[op.index()];
    return counts;
}

template <class T>
constexpr std::size_t Kind() {
    return rp::Operation(T{}).index();
}

template <class T>
std::vector<T> All(const rp::Recording& recording) {
    std::vector<T> found;
    for (const auto& op : recording.operations)
        if (const T* t = std::get_if<T>(&op)) found.push_back(*t);
    return found;
}

class WorkRecorderTest : public NavScene {
protected:
    void Attach(engine::WorkRecorder* recorder) {
        eng->PhysicsImpl().SetRecorder(recorder);
        Nav().SetRecorder(recorder);
    }
    /// Frames of 1/60 s, each marked.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            recorder.MarkFrame();
            eng->Frame(1.0f / 60);
        }
    }
    engine::WorkRecorder recorder;
};

TEST_F(WorkRecorderTest, NotesEachCallOnBulletAndDetourWithItsArguments) {
    Attach(&recorder);
    ASSERT_TRUE(Build());
    platform::NavigationAgent& agent = Agent({-8, 0, -5});
    ASSERT_TRUE(agent.SetDestination({-8, 0, 5}));  // round the wall, through the gap
    locotest::AddCharacter(eng->Scenes(), {0, 0, -7});
    auto zone = eng->Scenes().CreateObject("Zone");
    zone->SetPosition({0, 1, -7});
    auto& trigger = zone->AddComponent<platform::BoxCollider>();
    trigger.SetSize({3, 3, 3});
    trigger.SetTrigger(true);
    eng->Input().SetAxis("Vertical", 1);

    Frames(60);
    ASSERT_TRUE(eng->Physics().Raycast({0, 5, 5}, {0, -2, 0}, 20).has_value());
    const rp::Recording& r = recorder.Result();
    auto counts = Tally(r);

    EXPECT_EQ(r.frames, 60);
    EXPECT_EQ(counts[Kind<rp::FrameMark>()], 60);
    EXPECT_EQ(counts[Kind<rp::WorldStep>()], 50);  // a second of 0.02-second steps
    // The character's body joins once and has its state set for every step.
    const auto added = All<rp::AddObject>(r);
    int bodies = 0;
    for (const auto& add : added) bodies += add.rigidBody;
    EXPECT_EQ(bodies, 1);
    EXPECT_GE(added.size(), 3u);  // the floor and the wall as obstacles too
    EXPECT_GE(counts[Kind<rp::ObjectState>()], 50);
    EXPECT_GT(counts[Kind<rp::CapsuleSweep>()], 0);
    EXPECT_GT(counts[Kind<rp::CapsuleOverlap>()], 0);
    for (const auto& sweep : All<rp::CapsuleSweep>(r)) {
        EXPECT_FLOAT_EQ(sweep.radius, locotest::kRadius);
        EXPECT_NE(sweep.self, 0u);  // the character's own body, named by its id
    }
    // Colliders: the floor, the wall, the capsule and the trigger are placed; the capsule in the
    // trigger is tested.
    EXPECT_GE(counts[Kind<rp::PlaceCollider>()], 4);
    EXPECT_GT(counts[Kind<rp::ContactTest>()], 0);
    const auto casts = All<rp::CastQuery>(r);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_TRUE(Near(casts[0].origin, {0, 5, 5}));
    EXPECT_TRUE(Near(casts[0].direction, {0, -1, 0}));
    EXPECT_FLOAT_EQ(casts[0].distance, 20);
    EXPECT_EQ(casts[0].mask, ~0u);
    EXPECT_TRUE(casts[0].triggers) << "a ray meets triggers unless told not to";
    // The placed shapes are the colliders' own: the capsule between its cap centres, the zone a trigger.
    std::optional<rp::PlaceCollider> capsule, zoneVolume;
    for (const auto& place : All<rp::PlaceCollider>(r)) {
        if (place.shape.kind == rp::ShapePart::Kind::Capsule) capsule = place;
        if (place.trigger) zoneVolume = place;
    }
    ASSERT_TRUE(capsule && zoneVolume);
    EXPECT_FLOAT_EQ(capsule->shape.radius, locotest::kRadius);
    EXPECT_FLOAT_EQ(capsule->shape.height, locotest::kHeight - 2 * locotest::kRadius);
    EXPECT_TRUE(Near(zoneVolume->shape.halfExtents, {1.5f, 1.5f, 1.5f}));

    // Navigation: one path planned, the corridor set to it and walked along.
    EXPECT_EQ(counts[Kind<rp::NavMeshBuilt>()], 1);
    ASSERT_EQ(counts[Kind<rp::NavFindPath>()], 1);
    EXPECT_EQ(counts[Kind<rp::CorridorSet>()], 1);
    EXPECT_GT(counts[Kind<rp::CorridorMove>()], 30);
    EXPECT_GT(counts[Kind<rp::CorridorCorners>()], 30);
    const auto move = All<rp::CorridorMove>(r).front();
    EXPECT_EQ(move.filter.exclude, Nav().PathFilter().getExcludeFlags());

    // The mesh copy is the engine's: Detour loads it with the same polygon references, and the
    // recorded path query finds on it the path the corridor was set to.
    ASSERT_EQ(r.meshes.size(), 1u);
    const rp::NavMeshCopy& copy = r.meshes[0];
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshParams params{};
    for (int i = 0; i < 3; ++i) params.orig[i] = copy.origin[i];
    params.tileWidth = copy.tileWidth;
    params.tileHeight = copy.tileHeight;
    params.maxTiles = copy.maxTiles;
    params.maxPolys = copy.maxPolys;
    ASSERT_TRUE(dtStatusSucceed(mesh->init(&params)));
    for (std::size_t i = 0; i < copy.tiles.size(); ++i) {
        auto* data = static_cast<unsigned char*>(dtAlloc(copy.tiles[i].size(), DT_ALLOC_PERM));
        std::copy(copy.tiles[i].begin(), copy.tiles[i].end(), data);
        ASSERT_TRUE(dtStatusSucceed(mesh->addTile(data, static_cast<int>(copy.tiles[i].size()), DT_TILE_FREE_DATA,
                                                  static_cast<dtTileRef>(copy.tileRefs[i]), nullptr)));
    }
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    ASSERT_TRUE(dtStatusSucceed(query->init(mesh, copy.queryNodes)));
    const auto find = All<rp::NavFindPath>(r).front();
    EXPECT_TRUE(Near(find.startPosition, {-8, 0, -5}));
    EXPECT_TRUE(Near(find.endPosition, {-8, 0, 5}));
    dtQueryFilter filter;
    filter.setIncludeFlags(find.filter.include);
    filter.setExcludeFlags(find.filter.exclude);
    const float start[3] = {find.startPosition.x, find.startPosition.y, find.startPosition.z};
    const float end[3] = {find.endPosition.x, find.endPosition.y, find.endPosition.z};
    std::vector<dtPolyRef> path(static_cast<std::size_t>(find.maxPath));
    int count = 0;
    EXPECT_TRUE(dtStatusSucceed(query->findPath(static_cast<dtPolyRef>(find.start), static_cast<dtPolyRef>(find.end),
                                                start, end, &filter, path.data(), &count, find.maxPath)));
    const auto set = All<rp::CorridorSet>(r).front();
    EXPECT_EQ(std::vector<std::uint64_t>(path.begin(), path.begin() + count), set.path);
    // Before it, the corridor was put where the agent stands, on the polygon the path starts on.
    const auto resets = All<rp::CorridorReset>(r);
    ASSERT_FALSE(resets.empty());
    EXPECT_EQ(resets.front().agent, set.agent);
    EXPECT_EQ(resets.front().polygon, find.start);
    EXPECT_TRUE(Near(resets.front().position, {-8, 0, -5}));
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);

    // A destination moved in place moves the corridor's end, which a replay must move too.
    EXPECT_TRUE(All<rp::CorridorMoveTarget>(r).empty());
    ASSERT_TRUE(agent.SetDestination({-7.5f, 0, 5}));
    const auto movedEnd = All<rp::CorridorMoveTarget>(r);
    ASSERT_EQ(movedEnd.size(), 1u);
    EXPECT_EQ(movedEnd[0].agent, set.agent);
    EXPECT_TRUE(Near(movedEnd[0].target, {-7.5f, 0, 5}));
    EXPECT_EQ(movedEnd[0].filter.exclude, Nav().PathFilter().getExcludeFlags());

    // A collider that goes leaves the replay's world too.
    eng->Scenes().Destroy(*zone);
    Frames(1);
    const auto removed = All<rp::RemoveCollider>(r);
    EXPECT_EQ(std::count_if(removed.begin(), removed.end(), [&](const auto& x) { return x.order == zoneVolume->order; }), 1);

    // Detached, the engine notes nothing more.
    Attach(nullptr);
    const std::size_t before = r.operations.size();
    eng->Physics().Raycast({0, 5, 5}, {0, -1, 0}, 20);
    eng->Frame(1.0f / 60);
    EXPECT_EQ(r.operations.size(), before);
}

}  // namespace
}  // namespace navtest
