// Several threads asking at once for the mesh of the same geometry, as matches played in parallel
// do when they all start: one build serves them all, and a build that fails fails for each.

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/navigation/NavMeshBuilder.h"

namespace {

using engine::NavGeometry;

// A square floor of the given side, centred on the origin; sides differ between tests so that
// no test finds another's build in the process's cache.
NavGeometry Floor(float side, bool walkable) {
    const float h = side / 2;
    NavGeometry g;
    g.triangles.push_back({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, walkable});
    g.triangles.push_back({{-h, 0, -h}, {h, 0, h}, {h, 0, -h}, walkable});
    return g;
}

// What each of `threads` threads got from BakeNavMesh, all let go at the same moment: the data,
// or the error's message.
struct Asked {
    std::vector<std::shared_ptr<const engine::NavMeshData>> data;
    std::vector<std::string> errors;
};
Asked AskAtOnce(const NavGeometry& geometry, int threads) {
    Asked asked;
    asked.data.resize(static_cast<std::size_t>(threads));
    asked.errors.resize(static_cast<std::size_t>(threads));
    std::latch go(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            const auto i = static_cast<std::size_t>(t);
            go.arrive_and_wait();
            try {
                asked.data[i] = engine::BakeNavMesh(geometry, engine::NavMeshSettings{});
            } catch (const std::exception& e) {
                asked.errors[i] = e.what();
            }
        });
    for (auto& thread : running) thread.join();
    return asked;
}

TEST(BakeSharingTest, ThreadsAskingAtOnceShareOneBuild) {
    const NavGeometry floor = Floor(61.5f, true);
    const Asked asked = AskAtOnce(floor, 8);
    for (std::size_t i = 0; i < asked.data.size(); ++i) {
        EXPECT_EQ(asked.errors[i], "") << "thread " << i;
        ASSERT_NE(asked.data[i], nullptr) << "thread " << i;
        EXPECT_EQ(asked.data[i], asked.data.front()) << "thread " << i << " ran a build of its own";
    }
    EXPECT_GT(asked.data.front()->polygonCount, 0);
    // Asked again later, the same build still serves.
    EXPECT_EQ(engine::BakeNavMesh(floor, engine::NavMeshSettings{}), asked.data.front());
}

TEST(BakeSharingTest, ABuildThatFailsFailsForEveryThreadWaitingOnIt) {
    const NavGeometry solidOnly = Floor(47.25f, false);
    const Asked asked = AskAtOnce(solidOnly, 6);
    for (std::size_t i = 0; i < asked.data.size(); ++i) {
        EXPECT_EQ(asked.data[i], nullptr) << "thread " << i;
        EXPECT_NE(asked.errors[i].find("no walkable surface"), std::string::npos)
            << "thread " << i << ": " << asked.errors[i];
    }
    // The failure is not kept: the next ask builds, and fails, again.
    EXPECT_THROW(engine::BakeNavMesh(solidOnly, engine::NavMeshSettings{}), engine::NavBuildError);
}

}  // namespace
