// The scene keeps its objects listed by tag, so that a search by tag looks only at the objects
// with that tag. What the search returns must be what a look at every object would give: the
// live, active objects with the tag, in creation order, whatever happened to them before.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/BareEngine.h"

namespace {

using platform::Handle;
using platform::SceneObject;
using Names = std::vector<std::string>;

// Runs whatever the test hands it in its frame and destruction hooks.
class Hooks : public platform::Component {
public:
    std::function<void()> frame, destroy;

protected:
    void OnFrame() override {
        if (frame) frame();
    }
    void OnDestroy() override {
        if (destroy) destroy();
    }
};

struct TagIndex : ::testing::Test, testsupport::BareEngine {
    mutable std::vector<std::pair<std::string, engine::Scene::TagListing>> listings;
    Handle<SceneObject> Make(const std::string& name, const std::string& tag = "Untagged",
                             Handle<SceneObject> parent = {}) {
        auto object = eng->Scenes().CreateObject(name);
        object->SetTag(tag);
        if (parent) object->SetParent(parent);
        return object;
    }
    Names Tagged(std::string_view tag) const {
        Names out;
        std::vector<const SceneObject*> found;
        for (const auto& o : eng->Scenes().FindWithTag(tag)) {
            out.push_back(o ? o->Name() : "<absent>");
            found.push_back(o.Get());
        }
        // The form that fills a caller's list finds the very same objects, and only them; a
        // tag's listing, taken the first time the test asks for the tag, follows what happened since.
        std::vector<SceneObject*> filled(2, nullptr);
        eng->Scenes().FindWithTag(Listing(tag), filled);
        EXPECT_EQ(std::vector<const SceneObject*>(filled.begin(), filled.end()), found) << "tag " << tag;
        return out;
    }
    /// The scene's listing of `tag`, asked for once per tag and kept.
    engine::Scene::TagListing Listing(std::string_view tag) const {
        for (const auto& [name, listing] : listings)
            if (name == tag) return listing;
        listings.emplace_back(std::string(tag), eng->Scenes().ListingOf(tag));
        return listings.back().second;
    }
};

TEST_F(TagIndex, ReTaggingMovesAnObjectBetweenTagsAndKeepsCreationOrder) {
    Boot();
    auto a = Make("a"), b = Make("b"), c = Make("c");
    EXPECT_EQ(Tagged("Untagged"), (Names{"a", "b", "c"}));
    c->SetTag("Key");
    a->SetTag("Key");
    EXPECT_EQ(Tagged("Key"), (Names{"a", "c"}));
    EXPECT_EQ(Tagged("Untagged"), (Names{"b"}));
    a->SetTag("Door");
    b->SetTag("Key");
    c->SetTag("Key");
    EXPECT_EQ(Tagged("Key"), (Names{"b", "c"}));
    EXPECT_EQ(Tagged("Door"), (Names{"a"}));
    EXPECT_EQ(Tagged("Untagged"), Names{});
    a->SetTag("Untagged");
    EXPECT_EQ(Tagged("Untagged"), (Names{"a"}));
    EXPECT_EQ(Tagged("Door"), Names{});
    EXPECT_EQ(Tagged("Nothing has this"), Names{});
}

// Gone from the search the moment Destroy is called, wherever in the frame; and once removed, a
// listing of it must not outlive it (new objects take the memory it leaves).
TEST_F(TagIndex, DestroyedObjectsLeaveTheSearchAtOnceAndForGood) {
    Boot();
    auto a = Make("a", "Key"), b = Make("b", "Key"), c = Make("c", "Key");
    auto chained = Make("chained", "Key");
    eng->Scenes().Destroy(*b);
    EXPECT_EQ(Tagged("Key"), (Names{"a", "c", "chained"}));
    b->SetTag("Door");  // still there until the frame ends, but destroyed: never listed again
    EXPECT_EQ(Tagged("Door"), Names{});

    // Mid-frame, from a hook; and one more taken along by a destruction hook during the removal.
    auto& killer = a->AddComponent<Hooks>();
    Names seenInFrame;
    killer.frame = [&] {
        eng->Scenes().Destroy(*a);
        seenInFrame = Tagged("Key");
    };
    killer.destroy = [&] {
        chained->SetTag("Door");
        eng->Scenes().Destroy(*chained);
    };
    // Its own destruction hook still finds it: it is removed after its hooks, not before.
    bool chainedHeldInItsHook = false;
    chained->AddComponent<Hooks>().destroy = [&] { chainedHeldInItsHook = static_cast<bool>(chained); };
    eng->Frame();
    EXPECT_TRUE(chainedHeldInItsHook);
    EXPECT_EQ(seenInFrame, (Names{"c", "chained"}));
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(chained);
    EXPECT_EQ(Tagged("Key"), (Names{"c"}));
    EXPECT_EQ(Tagged("Door"), Names{});

    Names expected{"c"};
    for (int i = 0; i < 16; ++i) {
        const std::string name = "new " + std::to_string(i);
        Make(name, i % 2 ? "Key" : "Door");
        if (i % 2) expected.push_back(name);
    }
    EXPECT_EQ(Tagged("Key"), expected);
    EXPECT_EQ(Tagged("Door").size(), 8u);
}

TEST_F(TagIndex, AnInactiveAncestorHidesTaggedObjectsBelowIt) {
    Boot();
    auto root = Make("root");
    auto key = Make("key", "Key", root);
    auto below = Make("below", "Key", key);
    root->SetActive(false);
    EXPECT_EQ(Tagged("Key"), Names{});
    root->SetActive(true);
    key->SetActive(false);
    EXPECT_EQ(Tagged("Key"), Names{});
    below->SetParent(root);
    EXPECT_EQ(Tagged("Key"), (Names{"below"}));
    key->SetParent(below);
    key->SetActive(true);
    EXPECT_EQ(Tagged("Key"), (Names{"key", "below"}));
    below->SetActive(false);
    EXPECT_EQ(Tagged("Key"), Names{});
}

// A template's objects are tagged as they are built; a clone takes its original's present tag.
TEST_F(TagIndex, InstancesAndClonesAreListedUnderTheTagsTheyEndWith) {
    catalog->AddTemplate("Stone", [](SceneObject& root) {
        root.SetTag("Stone");
        auto shard = platform::CurrentEngine().Scenes().CreateObject("shard");
        shard->SetTag("Shard");
        shard->SetParent(Handle<SceneObject>(&root));
    });
    Boot();
    auto first = eng->Scenes().Instantiate("Stone", {}, {});
    auto second = eng->Scenes().Instantiate("Stone", {}, {});
    EXPECT_EQ(Tagged("Stone"), (Names{"Stone", "Stone"}));
    first->SetName("thrown");
    first->SetTag("Thrown");
    auto copy = eng->Scenes().Clone(*first, {});
    ASSERT_TRUE(copy);
    copy->SetName("copy");
    EXPECT_EQ(Tagged("Thrown"), (Names{"thrown", "copy"}));
    EXPECT_EQ(Tagged("Stone"), (Names{"Stone"}));
    EXPECT_EQ(Tagged("Shard").size(), 3u);
    eng->Scenes().Destroy(*second);
    EXPECT_EQ(Tagged("Shard").size(), 2u) << "a destroyed root takes its children out of the search";
}

TEST_F(TagIndex, ASceneLoadLeavesOnlyTheKeptObjectsAndTheNewScenesListed) {
    catalog->AddScene(0, "Start", [](platform::Engine& e) { e.Scenes().CreateObject("start key")->SetTag("Key"); });
    catalog->AddScene(1, "Match", [](platform::Engine& e) { e.Scenes().CreateObject("match key")->SetTag("Key"); });
    Boot();
    ASSERT_TRUE(eng->LoadSceneNow(0));
    auto kept = Make("kept key", "Key");
    Make("kept child", "Key", kept);
    eng->Scenes().DontDestroyOnLoad(*kept);
    Make("lost door", "Door");
    EXPECT_EQ(Tagged("Key"), (Names{"start key", "kept key", "kept child"}));
    eng->Scenes().LoadScene("Match");
    eng->Frame();
    EXPECT_EQ(Tagged("Key"), (Names{"kept key", "kept child", "match key"}));
    EXPECT_EQ(Tagged("Door"), Names{});
    for (int i = 0; i < 8; ++i) Make("door " + std::to_string(i), "Door");
    EXPECT_EQ(Tagged("Door").size(), 8u);
}

}  // namespace
