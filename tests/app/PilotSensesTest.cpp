// The autopilot's senses take in what carries a tag and who is in sight once a frame: the next
// frame, and a tap on an on-screen button within one (its handlers run at once), find the scene
// as it is then.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/autopilot/PilotSenses.h"
#include "content/MatchScene.h"
#include "tests/survivor/SurvivorWorld.h"

namespace {

using platform::SceneObject;
using platform::Vec3;
using survivortest::SurvivorWorld;

bool Holds(const std::vector<SceneObject*>& seen, const SceneObject* object) {
    return std::find(seen.begin(), seen.end(), object) != seen.end();
}

// Peer 2 looks at peer 1's survivor across a few units of open floor.
struct Look : ::testing::Test {
    SurvivorWorld w{2};
    app::PilotSenses senses{*w.P(1).engine, content::DefaultMap()};
    SceneObject* other = nullptr;

    void SetUp() override {
        w.Put(1, {-14, 0, 24});
        w.Put(0, {-14, 0, 20});
        other = &w.Survivor(1, 0);
    }
    /// Switches the body of peer 2's copy of the other survivor off or on, as hiding does.
    void ShowOther(bool shown) {
        w.On(1, [&] { other->FindChild("Body")->SetActive(shown); });
    }
    void NextFrame() { w.Advance(1.0 / 60); }
    /// A bare object with `tag` laid down on peer 2 at `at`.
    SceneObject* LayDown(const std::string& name, const std::string& tag, Vec3 at) {
        SceneObject* object = nullptr;
        w.On(1, [&] {
            object = w.P(1).engine->Scenes().CreateObject(name).Get();
            object->SetTag(tag);
            object->SetPosition(at);
        });
        return object;
    }
};

TEST_F(Look, TheNextFrameSeesWhatChangedSinceTheLast) {
    ASSERT_TRUE(Holds(senses.CharactersInSight("Player"), other));
    ShowOther(false);
    NextFrame();
    EXPECT_FALSE(Holds(senses.CharactersInSight("Player"), other));
    ShowOther(true);
    NextFrame();
    EXPECT_TRUE(Holds(senses.CharactersInSight("Player"), other));

    // Objects by tag: one laid down, then taken away.
    EXPECT_EQ(senses.Tagged("Marker"), nullptr);
    SceneObject* marker = LayDown("marker", "Marker", {-14, 0, 22});
    NextFrame();
    EXPECT_EQ(senses.Tagged("Marker"), marker);
    EXPECT_TRUE(Holds(senses.ObjectsInSight("Marker"), marker));
    w.On(1, [&] { w.P(1).engine->Scenes().Destroy(*marker); });
    NextFrame();
    EXPECT_EQ(senses.Tagged("Marker"), nullptr);
    EXPECT_TRUE(senses.ObjectsInSight("Marker").empty());
}

// Between two frames too: the end of a frame removes what was destroyed in it.
TEST_F(Look, ObjectsRemovedSinceTheLookAreNotSeen) {
    SceneObject* stranger = LayDown("stranger", "Enemy", {-12, 0, 24});
    NextFrame();
    ASSERT_TRUE(Holds(senses.CharactersInSight("Enemy"), stranger));
    w.On(1, [&] {
        w.P(1).engine->Scenes().Destroy(*stranger);
        w.P(1).engine->Scenes().FlushDestroyed();
    });
    EXPECT_TRUE(senses.CharactersInSight("Enemy").empty());
}

TEST_F(Look, ATapMakesTheSensesLookAgainWithinTheFrame) {
    app::PilotControls controls(*w.P(1).engine, true, &senses);
    ASSERT_TRUE(Holds(senses.CharactersInSight("Player"), other));
    ShowOther(false);
    SceneObject* me = senses.Me();
    ASSERT_NE(me, nullptr);
    w.On(1, [&] { controls.Tap(*me, "ThrowButton"); });
    EXPECT_FALSE(Holds(senses.CharactersInSight("Player"), other));
}

}  // namespace
