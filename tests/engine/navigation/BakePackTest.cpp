// A process's navigation mesh builds, packed for a later run of the program and read back: the
// same builds come out, and bytes that are not such a pack are refused whole.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/navigation/NavMeshBuilder.h"

namespace {

using engine::NavGeometry;

// A square floor of a side no other test uses, so that its build is this test's own.
NavGeometry Floor(float side) {
    const float h = side / 2;
    NavGeometry g;
    g.triangles.push_back({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, true});
    g.triangles.push_back({{-h, 0, -h}, {h, 0, h}, {h, 0, -h}, true});
    return g;
}

bool SameData(const engine::NavMeshData& a, const engine::NavMeshData& b) {
    if (std::memcmp(&a.grid, &b.grid, sizeof a.grid) != 0 || a.tiles != b.tiles || a.polygonCount != b.polygonCount)
        return false;
    if (a.doorPolygons.size() != b.doorPolygons.size()) return false;
    for (std::size_t d = 0; d < a.doorPolygons.size(); ++d) {
        if (a.doorPolygons[d].size() != b.doorPolygons[d].size()) return false;
        for (std::size_t p = 0; p < a.doorPolygons[d].size(); ++p)
            if (a.doorPolygons[d][p].tile != b.doorPolygons[d][p].tile ||
                a.doorPolygons[d][p].index != b.doorPolygons[d][p].index)
                return false;
    }
    return true;
}

TEST(BakePack, TheProcesssBuildsComeBackAsTheyWereMade) {
    NavGeometry geometry = Floor(13.5f);
    // A door, so that its polygons travel too.
    geometry.doors.push_back({{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, 0, 2});
    engine::NavMeshSettings settings;
    settings.tileSize = 5;  // several tiles
    const auto made = engine::BakeNavMesh(geometry, settings);
    ASSERT_GT(made->tiles.size(), 1u);
    ASSERT_FALSE(made->doorPolygons.at(0).empty());

    const std::vector<unsigned char> pack = engine::PackBakedNavMeshes();
    const auto builds = engine::UnpackBakedNavMeshes(pack.data(), pack.size());
    bool found = false;
    for (const auto& build : builds) found = found || SameData(*build.data, *made);
    EXPECT_TRUE(found);

    // Offered back, the pack answers a build of the same geometry without running Recast.
    engine::OfferBakedNavMeshes(pack.data(), pack.size());
    const auto runs = engine::NavMeshBuildsRun();
    EXPECT_TRUE(SameData(*engine::BakeNavMesh(geometry, settings), *made));
    EXPECT_EQ(engine::NavMeshBuildsRun(), runs);
}

TEST(BakePack, BytesThatAreNotAPackAreRefusedWhole) {
    engine::BakeNavMesh(Floor(11.5f), engine::NavMeshSettings{});
    const std::vector<unsigned char> pack = engine::PackBakedNavMeshes();
    ASSERT_GT(pack.size(), 16u);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"another mark", pack});
    cases.back().bytes[0] ^= 0xff;
    cases.push_back({"cut short", std::vector<unsigned char>(pack.begin(), pack.end() - 1)});
    cases.push_back({"bytes past its end", pack});
    cases.back().bytes.push_back(0);
    cases.push_back({"a count past the bytes", pack});
    std::memset(cases.back().bytes.data() + 8, 0xff, 8);  // the number of builds
    for (const Case& c : cases)
        EXPECT_THROW(engine::UnpackBakedNavMeshes(c.bytes.data(), c.bytes.size()), engine::NavBuildError) << c.what;
}

}  // namespace
