// The autopilot's senses take in what carries a tag and who is in sight once a frame: the next
// frame, and a tap on an on-screen button within one (its handlers run at once), find the scene
// as it is then.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/autopilot/PilotSenses.h"
#include "content/MatchScene.h"
#include "platform/Collider.h"
#include "platform/Renderer.h"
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
    /// Switches a laid-down object's body off or on.
    void Show(SceneObject* object, bool shown) {
        w.On(1, [&] { object->GetComponent<platform::Renderer>()->SetEnabled(shown); });
    }
    /// A laid-down object with a body, as a character has.
    SceneObject* LayDownBody(const std::string& name, const std::string& tag, Vec3 at) {
        SceneObject* object = LayDown(name, tag, at);
        w.On(1, [&] { object->AddComponent<platform::Renderer>(); });
        return object;
    }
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

// All of the jail's inside counts as the jail, up to each of its walls: a prisoner standing by a
// wall is as much out of the game as one in the cage; a step outside any wall is not.
TEST_F(Look, TheJailIsAllOfItsInsideUpToItsWalls) {
    const content::MapData& map = *content::DefaultMap();
    float west = 1e9f, east = -1e9f, south = 1e9f, north = -1e9f;
    for (const content::MapBox& wall : map.jail.walls) {
        const platform::Bounds b = wall.Bounds();
        west = std::min(west, b.min.x), east = std::max(east, b.max.x);
        south = std::min(south, b.min.z), north = std::max(north, b.max.z);
    }
    const Vec3 middle = map.jail.cage.center;
    // Half a unit in from the outer faces is against the inside of a wall half a unit thick.
    for (const auto& [at, inside] :
         {std::pair{Vec3{west + 0.6f, 0, middle.z}, true}, std::pair{Vec3{east - 0.6f, 0, middle.z}, true},
          std::pair{Vec3{middle.x, 0, south + 0.6f}, true}, std::pair{Vec3{middle.x, 0, north - 0.6f}, true},
          std::pair{Vec3{west - 0.3f, 0, middle.z}, false}, std::pair{Vec3{east + 0.3f, 0, middle.z}, false},
          std::pair{Vec3{middle.x, 0, south - 0.3f}, false}, std::pair{Vec3{middle.x, 0, north + 0.3f}, false}})
        EXPECT_EQ(senses.InJail(at), inside) << at;
}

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

// The nearest wanted character in sight is the first wanted one of the whole list in sight,
// however many nearer ones are hidden or unwanted, and a hidden one is found again once shown.
TEST_F(Look, TheNearestWantedInSightIsTheFirstOfAllInSightThatIsWanted) {
    // Peer 2's survivor stands at (-14, 0, 24), the north wall's face runs along z = 30; laid
    // down furthest first.
    SceneObject* far = LayDownBody("far", "Stranger", {-14, 0, 29});
    SceneObject* nearB = LayDownBody("nearB", "Stranger", {-18, 0, 24});
    SceneObject* nearA = LayDownBody("nearA", "Stranger", {-11, 0, 24});
    SceneObject* hidden = LayDownBody("hidden", "Stranger", {-14, 0, 22});
    Show(hidden, false);
    NextFrame();
    const auto named = [](const char* name) { return [name](const SceneObject& o) { return o.Name() == name; }; };
    const auto notNamed = [](const char* name) { return [name](const SceneObject& o) { return o.Name() != name; }; };
    const auto all = [](const SceneObject&) { return true; };
    const auto none = [](const SceneObject&) { return false; };
    struct Case {
        const char* name;
        std::function<bool(const SceneObject&)> wanted;
        SceneObject* nearest;
    };
    const Case cases[] = {
        {"a hidden one is passed over", named("hidden"), nullptr},
        {"the far one past the nearer unwanted", named("far"), far},
        {"the second nearest", notNamed("nearA"), nearB},
        {"any", all, nearA},
        {"none", none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* firstWanted = nullptr;
        for (SceneObject* o : senses.CharactersInSight("Stranger"))
            if (c.wanted(*o)) {
                firstWanted = o;
                break;
            }
        EXPECT_EQ(firstWanted, c.nearest);
        EXPECT_EQ(senses.NearestInSight("Stranger", c.wanted), c.nearest);
        EXPECT_EQ(senses.AnyInSight("Stranger", c.wanted), c.nearest != nullptr);
    }

    // Each frame is judged afresh: the hidden one shows, the far one goes out of sight.
    Show(hidden, true);
    Show(far, false);
    NextFrame();
    EXPECT_EQ(senses.NearestInSight("Stranger", all), hidden);
    EXPECT_TRUE(senses.AnyInSight("Stranger", named("hidden")));
    EXPECT_EQ(senses.NearestInSight("Stranger", named("far")), nullptr);
    EXPECT_FALSE(senses.AnyInSight("Stranger", named("far")));
}

// Two at the very same distance (a character and a part of it that carries its tag): the
// nearest is the one the whole list puts first, whether both are in sight or one.
TEST_F(Look, OfTwoAtOneDistanceTheNearestIsTheOneTheWholeListPutsFirst) {
    SceneObject* body = LayDownBody("body", "Stranger", {-11, 0, 24});
    SceneObject* part = LayDownBody("part", "Stranger", {-11, 0, 24});
    SceneObject* beyond = LayDownBody("beyond", "Stranger", {-14, 0, 29});
    struct Case {
        const char* name;
        SceneObject* hidden;
        SceneObject* nearest;
    };
    const Case cases[] = {{"both in sight", nullptr, nullptr}, {"the body hidden", body, part}, {"the part hidden", part, body}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (SceneObject* o : {body, part}) Show(o, o != c.hidden);
        NextFrame();
        const auto seen = senses.CharactersInSight("Stranger");
        ASSERT_EQ(seen.size(), c.hidden ? 2u : 3u);
        if (c.nearest) {
            EXPECT_EQ(seen.front(), c.nearest);
        }
        EXPECT_EQ(senses.NearestInSight("Stranger", [](const SceneObject&) { return true; }), seen.front());
        EXPECT_EQ(senses.NearestInSight("Stranger", [&](const SceneObject& o) { return &o != seen.front(); }), seen[1]);
        EXPECT_EQ(seen.back(), beyond);
    }

    // Among many out of sight, furthest first: a sort of all of them no longer keeps the two in
    // the order it was given them, as the sort of the two in sight does.
    SceneObject* first = LayDownBody("first", "Crowd", {-11, 0, 20});
    SceneObject* second = LayDownBody("second", "Crowd", {-11, 0, 20});
    for (int d = 18; d > 3; --d) Show(LayDownBody("crowd", "Crowd", {-14.0f - float(d), 0, 24}), false);
    NextFrame();
    ASSERT_EQ(senses.CharactersInSight("Crowd"), (std::vector<SceneObject*>{first, second}));
    EXPECT_EQ(senses.NearestInSight("Crowd", [](const SceneObject&) { return true; }), first);
}

// A sight line is cast once a frame: a wall put up is in the way by the next frame, and one
// that moves into the line at once.
TEST_F(Look, ASightLineFindsTheWallsOfTheFrameItIsAskedIn) {
    const Vec3 from{-14, 1.7f, 24}, to{-14, 1.7f, 20};
    const Vec3 between{-14, 1.7f, 22}, aside{-4, 1.7f, 22};
    struct Case {
        const char* name;
        bool putUp;  ///< a new wall between, or an old one moved there
        bool blockedAtOnce;
    };
    const Case cases[] = {{"a wall put up", true, false}, {"a wall moved into the line", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* wall = nullptr;
        if (!c.putUp) wall = LayDown("wall", "Untagged", aside);
        w.On(1, [&] {
            if (wall) wall->AddComponent<platform::BoxCollider>().SetSize({2, 3, 0.5f});
        });
        NextFrame();
        ASSERT_TRUE(senses.ClearLine(from, to));
        w.On(1, [&] {
            if (wall) {
                wall->SetPosition(between);
            } else {
                wall = w.P(1).engine->Scenes().CreateObject("wall").Get();
                wall->SetPosition(between);
                wall->AddComponent<platform::BoxCollider>().SetSize({2, 3, 0.5f});
            }
        });
        EXPECT_EQ(senses.ClearLine(from, to), !c.blockedAtOnce);
        NextFrame();
        EXPECT_FALSE(senses.ClearLine(from, to));
        w.On(1, [&] { w.P(1).engine->Scenes().Destroy(*wall); });
        NextFrame();
        EXPECT_TRUE(senses.ClearLine(from, to));
    }
}

TEST_F(Look, ObjectsSkippedAreLeftOutAndTheRestSeen) {
    SceneObject* known = LayDown("known", "Marker", {-14, 0, 22});
    SceneObject* fresh = LayDown("fresh", "Marker", {-12, 0, 22});
    NextFrame();
    const auto seen = senses.ObjectsInSight("Marker", [&](const SceneObject& o) { return &o == known; });
    EXPECT_EQ(seen, std::vector<SceneObject*>{fresh});
    EXPECT_EQ(senses.ObjectsInSight("Marker").size(), 2u);
}

// The middle a survivor walks to is that of the collider a search of the object's tree finds
// first: its own, else depth first through its children, never on an inactive part.
TEST_F(Look, AnObjectsColliderIsTheOneASearchOfItsTreeFindsFirst) {
    SceneObject* root = LayDown("root", "Untagged", {-10, 0, 22});
    SceneObject *off = nullptr, *inner = nullptr, *deeper = nullptr;
    w.On(1, [&] {
        auto& scenes = w.P(1).engine->Scenes();
        const auto part = [&](const char* name, SceneObject* parent) {
            SceneObject* made = scenes.CreateObject(name).Get();
            made->SetParent(platform::Handle<SceneObject>(parent));
            return made;
        };
        off = part("off", root);
        inner = part("inner", root);
        deeper = part("deeper", inner);
        off->AddComponent<platform::BoxCollider>();
        deeper->AddComponent<platform::BoxCollider>();
        off->SetActive(false);
    });
    const auto found = [&]() -> const SceneObject* {
        const platform::Collider* collider = senses.ColliderOf(*root);
        EXPECT_EQ(collider, root->GetComponentInChildren<platform::Collider>().Get());
        return collider ? &collider->Object() : nullptr;
    };
    EXPECT_EQ(found(), deeper);
    w.On(1, [&] { off->SetActive(true); });
    EXPECT_EQ(found(), off);
    w.On(1, [&] { root->AddComponent<platform::BoxCollider>(); });
    EXPECT_EQ(found(), root);
    w.On(1, [&] { root->SetActive(false); });
    EXPECT_EQ(found(), nullptr);
}

// Parts by class: each class is told right the first time and again, however many classes have
// been met (more than the senses first make room for).
template <int N>
struct Part : platform::Component {};
template <int N>
struct Body : platform::Renderer {};
template <int N>
struct Limb : Body<N> {};  // a renderer's own subclass is a renderer too

TEST(ComponentKind, EveryClassIsToldRightFirstAndAgainHoweverManyThereAre) {
    std::vector<std::pair<std::shared_ptr<platform::Component>, bool>> parts;
    [&]<int... N>(std::integer_sequence<int, N...>) {
        ((parts.emplace_back(std::make_shared<Part<N>>(), false), parts.emplace_back(std::make_shared<Body<N>>(), true),
          parts.emplace_back(std::make_shared<Limb<N>>(), true)),
         ...);
    }(std::make_integer_sequence<int, 40>{});
    app::ComponentKind<platform::Renderer> kind;
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(kind.Is(*parts[i].first), parts[i].second) << "part " << i << ", round " << round;
}

}  // namespace
