// The default map's navigation mesh that the build made and the programs link in: it is the
// mesh the match scene builds when it loads, and a process handed it builds none.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "content/MatchScene.h"
#include "content/bake/BakedNavMesh.h"
#include "engine/Engine.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "tests/support/TempDir.h"

namespace {

// Loads the match scene on the default map, as the build's own program does.
void LoadMatchScene(const std::filesystem::path& profiles) {
    engine::EngineConfig config = content::GameEngineConfig(content::MakeGameCatalog(content::DefaultMap()), 1);
    config.profileFolder = profiles;
    engine::Engine engine(config);
    platform::CurrentEngineScope current(engine);
    engine.LoadSceneNow(content::kMatchScene);
}

TEST(BakedNavMesh, IsTheMeshTheMatchSceneBuilds) {
    testsupport::TempDir dir;
    const auto linked = content::BuiltDefaultNavMeshPack();
    const auto baked = engine::UnpackBakedNavMeshes(linked.data(), linked.size());
    ASSERT_EQ(baked.size(), 1u);

    const auto runs = engine::NavMeshBuildsRun();
    LoadMatchScene(dir.Path());
    ASSERT_EQ(engine::NavMeshBuildsRun(), runs + 1) << "this process had built the map before";
    const auto pack = engine::PackBakedNavMeshes();
    bool found = false;
    for (const auto& build : engine::UnpackBakedNavMeshes(pack.data(), pack.size())) {
        if (build.key != baked[0].key) continue;
        found = true;
        const auto& a = *build.data;
        const auto& b = *baked[0].data;
        EXPECT_EQ(std::memcmp(&a.grid, &b.grid, sizeof a.grid), 0);
        EXPECT_EQ(a.tiles, b.tiles);
        EXPECT_EQ(a.polygonCount, b.polygonCount);
        ASSERT_EQ(a.doorPolygons.size(), b.doorPolygons.size());
        for (std::size_t d = 0; d < a.doorPolygons.size(); ++d) {
            ASSERT_EQ(a.doorPolygons[d].size(), b.doorPolygons[d].size());
            for (std::size_t p = 0; p < a.doorPolygons[d].size(); ++p) {
                EXPECT_EQ(a.doorPolygons[d][p].tile, b.doorPolygons[d][p].tile);
                EXPECT_EQ(a.doorPolygons[d][p].index, b.doorPolygons[d][p].index);
            }
        }
    }
    EXPECT_TRUE(found) << "the match scene builds its mesh from other geometry or settings than the linked one";
}

TEST(BakedNavMesh, AProcessHandedItBuildsNoneForTheMatchScene) {
    testsupport::TempDir dir;
    content::OfferBuiltDefaultNavMesh();
    const auto runs = engine::NavMeshBuildsRun();
    LoadMatchScene(dir.Path());
    EXPECT_EQ(engine::NavMeshBuildsRun(), runs);
}

}  // namespace
