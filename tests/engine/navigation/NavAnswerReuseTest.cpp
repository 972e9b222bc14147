// Agents keep the answers that still hold: their last corners, the mesh point of a destination.
// Two identical worlds, one keeping them and one asking afresh every time, are put through the
// same walk and the same upsets (the end moved in place, a door shut and opened under the path, a
// warp, a push by something else, a new mesh, also under a destination asked for again and
// again); every frame their agents must answer and stand exactly alike.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/navigation/NavigationSystem.h"
#include "platform/Collider.h"
#include "platform/NavigationAgent.h"
#include "tests/engine/navigation/NavScene.h"
#include "tests/support/ErrorWatch.h"
#include "tests/support/SameBits.h"

namespace navtest {
namespace {

/// The floor of the other navigation tests: 20 x 20, split along z = 0 by a wall from x = -10 to
/// 6, with a door in the gap and two pillars on the south side, so paths across turn several
/// corners.
struct World {
    explicit World(bool reuse) : eng(std::make_unique<engine::Engine>()) {
        errors.Watch(eng->Log(), reuse ? "keeping" : "afresh");
        eng->NavigationImpl().SetAnswerReuse(reuse);
        root = eng->Scenes().CreateObject("Map");
        floor = Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        Box("Wall", {-2, 1.5f, 0}, {16, 3, 1});
        Box("Pillar", {-4, 1.5f, -4}, {1.5f, 3, 5});
        Box("Pillar", {1, 1.5f, -6}, {1.5f, 3, 6});
        door = Box("Door", {8, 1.5f, 0}, {4, 3, 0.4f})->ObjectHandle();
        EXPECT_TRUE(Build());
        EXPECT_TRUE(eng->NavigationImpl().SetDoorOpen(*door, true));
    }
    platform::Handle<platform::BoxCollider> Box(const std::string& name, Vec3 centre, Vec3 size) {
        return AddBox(*eng, root, name, centre, size);
    }
    bool Build() {
        engine::NavMeshSources sources;
        sources.root = root;
        sources.walkable = {floor};
        sources.doors = {door};
        engine::NavMeshSettings settings;
        settings.tileSize = 5;  // a crate changes only the tiles it stands on
        return eng->NavigationImpl().Build(sources, settings);
    }
    platform::NavigationAgent& Agent(Vec3 at) {
        auto object = eng->Scenes().CreateObject("Walker");
        object->SetPosition(at);
        auto& agent = object->AddComponent<platform::NavigationAgent>();
        agent.speed = 4;
        agents.push_back(&agent);
        return agent;
    }

    std::unique_ptr<engine::Engine> eng;
    testsupport::ErrorWatch errors;
    platform::Handle<platform::SceneObject> root;
    platform::Handle<platform::BoxCollider> floor;
    platform::Handle<platform::SceneObject> door;
    std::vector<platform::NavigationAgent*> agents;
};

using testsupport::SameBits;

/// What happens to a world at a frame.
struct Upset {
    int frame;
    const char* what;
    std::function<void(World&)> apply;
    int until = -1;  ///< again every frame up to this one
};

class NavAnswerReuseTest : public ::testing::Test {
protected:
    /// Runs both worlds frame by frame through `upsets` for `frames` frames, comparing every
    /// agent's answers before and after each frame; the first difference fails the test.
    void RunBoth(const std::vector<Upset>& upsets, int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            for (const Upset& upset : upsets)
                if (upset.frame == frame || (upset.frame < frame && frame <= upset.until)) {
                    upset.apply(keeping);
                    upset.apply(afresh);
                    Compare(frame, upset.what);
                }
            keeping.eng->Frame(1.0f / 60);
            afresh.eng->Frame(1.0f / 60);
            Compare(frame, "a frame");
            if (HasFailure()) return;
        }
        keeping.errors.Check();
        afresh.errors.Check();
    }
    void Compare(int frame, const char* after) {
        ASSERT_EQ(keeping.agents.size(), afresh.agents.size());
        for (std::size_t i = 0; i < keeping.agents.size(); ++i) {
            const platform::NavigationAgent& a = *keeping.agents[i];
            const platform::NavigationAgent& b = *afresh.agents[i];
            const auto where = ::testing::Message() << "agent " << i << ", frame " << frame << ", after " << after;
            ASSERT_TRUE(SameBits(a.RemainingDistance(), b.RemainingDistance()))
                << where << ": " << a.RemainingDistance() << " against " << b.RemainingDistance();
            ASSERT_TRUE(SameBits(a.DesiredVelocity(), b.DesiredVelocity()))
                << where << ": " << a.DesiredVelocity() << " against " << b.DesiredVelocity();
            ASSERT_TRUE(SameBits(a.Object().Position(), b.Object().Position()))
                << where << ": " << a.Object().Position() << " against " << b.Object().Position();
            ASSERT_TRUE(SameBits(a.Destination(), b.Destination()))
                << where << ": " << a.Destination() << " against " << b.Destination();
            ASSERT_EQ(a.PathStatus(), b.PathStatus()) << where;
        }
    }

    World keeping{true};
    World afresh{false};
};

TEST_F(NavAnswerReuseTest, KeptAnswersAreFreshOnesThroughEveryChangeOfPathPlaceOrMesh) {
    auto agent = [](World& w, int i) -> platform::NavigationAgent& { return *w.agents[static_cast<std::size_t>(i)]; };
    const std::vector<Upset> upsets{
        {0, "sending two agents round the pillars and through the door",
         [](World& w) {
             w.Agent({-8, 0, -8}).SetDestination({-8, 0, 8});
             w.Agent({9, 0, 8}).SetDestination({-6, 0, -9});
         }},
        {40, "moving the end in place", [&](World& w) { agent(w, 0).SetDestination({-7.5f, 0, 8.5f}); }},
        {70, "moving it again", [&](World& w) { agent(w, 0).SetDestination({-7.2f, 0, 8.2f}); }},
        {100, "shutting the door", [](World& w) { w.eng->NavigationImpl().SetDoorOpen(*w.door, false); }},
        {160, "opening it", [](World& w) { w.eng->NavigationImpl().SetDoorOpen(*w.door, true); }},
        {200, "a new destination", [&](World& w) { agent(w, 1).SetDestination({-8, 0, -2}); }},
        {240, "a push by something else", [&](World& w) { agent(w, 0).Object().SetPosition({3, 0, -9}); }},
        {280, "a warp", [&](World& w) {
             agent(w, 1).Warp({9, 0, 9});
             agent(w, 1).SetDestination({-9, 0, 5});
         }},
        {281, "asking for the same destination again", [&](World& w) { agent(w, 1).SetDestination({-9, 0, 5}); },
         600},
        {300, "a third agent to the far corner", [](World& w) { w.Agent({-9, 0, -9}).SetDestination({9, 0, 9}); }},
        {330, "a new mesh with a crate by the end of its way", [](World& w) {
             w.Box("Crate", {8, 1.5f, 6}, {3, 3, 1});
             w.Box("Crate", {-9, 1.5f, 5}, {1.5f, 3, 1.5f});  // on the second agent's destination
             EXPECT_TRUE(w.Build());
             w.eng->NavigationImpl().SetDoorOpen(*w.door, true);
         }},
    };
    RunBoth(upsets, 60 * 16);
    // Both walked all the way.
    for (World* w : {&keeping, &afresh}) {
        EXPECT_LT(w->agents[0]->RemainingDistance(), 1e-3f);
        EXPECT_LT(w->agents[1]->RemainingDistance(), 1e-3f);
        EXPECT_LT(w->agents[2]->RemainingDistance(), 1e-3f);
    }
}

}  // namespace
}  // namespace navtest
