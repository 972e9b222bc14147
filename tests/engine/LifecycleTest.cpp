/*
 * Checks what the engine promises about the life of components and objects: when hooks run, when
 * starting and destruction take effect, and what lookups, cloning, parenting and scene loads
 * return meanwhile. Most tests attach components that write their hooks to one shared recorder,
 * run frames by hand and compare the entries with an expected order. Templates and scenes go into
 * the catalog before Boot, objects are made after it. Since destruction and requested scene loads
 * wait for the end of a frame, several tests look at the same handle or list both before and after
 * Frame.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/Camera.h"
#include "platform/DataAsset.h"
#include "tests/support/BareEngine.h"
#include "tests/support/Recorder.h"

namespace {

using platform::Component;
using platform::Handle;
using platform::SceneObject;
using testsupport::Recorder;

// Records every hook it gets under its label.
class Probe : public Component {
public:
    // Creation hooks run inside AddComponent, so the recorder and label are taken from here.
    static inline Recorder* nextLog = nullptr;
    static inline std::string nextLabel = "probe";
    // Taken while the component is being constructed, before OnCreate can write its first entry. A
    // null recorder makes the probe silent.
    Recorder* log = nextLog;
    std::string label = nextLabel;
    // These callbacks may be left empty. Each runs after its hook has been noted, so whatever it
    // causes is recorded behind the hook: an onStart that enables another probe gives "S:start",
    // then "E:enable".
    std::function<void(Probe&)> onStart;
    std::function<void(Probe&)> onFrame;
    std::function<void(Probe&)> onDestroy;

protected:
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override {
        Note("start");
        if (onStart) onStart(*this);
    }
    void OnFrame() override {
        Note("frame");
        if (onFrame) onFrame(*this);
    }
    void OnLateFrame() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override {
        Note("destroy");
        if (onDestroy) onDestroy(*this);
    }

private:
    void Note(const std::string& hook) {
        if (log) log->Add(label + ":" + hook);
    }
};

// A component whose creation hook reads a field its template sets.
class ConfiguredAtBuild : public Component {
public:
    int configured = 0;
    // No test configures -1, so this value means that the creation hook has not run yet.
    int seenAtCreate = -1;

protected:
    void OnCreate() override { seenAtCreate = configured; }
};

// Notes what it hears of the app's pause and focus.
class AppWatcher : public Component {
public:
    // Each watcher keeps its own list, so a switched-off one can be checked apart from a running
    // one.
    std::vector<std::string> heard;

protected:
    void OnApplicationPause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
    void OnApplicationFocus(bool focused) override { heard.push_back(focused ? "focus" : "blur"); }
};

// Adds nothing to its base: the asset test needs just a type of its own to search for.
class Asset : public platform::DataAsset {};

// Fails in each frame hook it gets, so a test can see what one component's exception does to its
// neighbours and to its own later frames.
class Thrower : public Component {
protected:
    void OnFrame() override { throw std::runtime_error("broken frame hook"); }
};

// Components for lookups by type: a class with a subclass, and final classes, one of them with
// another base before its component base (its component part does not start at its address).
class Shape : public Component {};
class Ball : public Shape {};
class Marker final : public Component {
public:
    int mark = 0;
};
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 0;
};
// Tagged comes first and has data and a virtual destructor, so the component part lies further in.
// Going from a Component pointer to this class has to shift the address; taking the pointer as it
// is would read `mark` and `tag` from the wrong place.
class TaggedMarker final : public Tagged, public Component {
public:
    int mark = 0;
};

struct Fixture : ::testing::Test, testsupport::BareEngine {
    // Members are destroyed before base classes, so without the explicit reset in the destructor
    // this recorder would be gone while the engine in the base still reported to it.
    Recorder rec;
    // The engine goes before `rec`: its shutdown still reports OnDestroy there.
    ~Fixture() override { eng.reset(); }

    // Both statics stay set afterwards. A probe attached later without this helper therefore
    // reports to the same recorder, under the last label unless it is changed first.
    Probe& AddProbe(SceneObject& o, std::string label) {
        Probe::nextLog = &rec;
        Probe::nextLabel = std::move(label);
        return o.AddComponent<Probe>();
    }
};

TEST_F(Fixture, HooksRunInFrameOrder) {
    Boot();
    auto obj = eng->Scenes().CreateObject("a");
    AddProbe(*obj, "a");
    // Creation and enabling were noted at attachment. Two frames then add one start, in the first,
    // and two pairs of frame and late.
    eng->Frame();
    eng->Frame();
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:frame", "a:late",
                                                      "a:frame", "a:late"}));
    rec.Clear();
    // The call comes between frames, so the wait lasts through the whole next one. A probe still
    // running would add "a:frame" and "a:late" there. A single destroyed component is treated
    // differently: it still gets the hooks of that last frame.
    eng->Scenes().Destroy(*obj);
    EXPECT_TRUE(obj) << "destruction waits for the end of the frame";
    eng->Frame();
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"a:disable", "a:destroy"})) << "inert from the call on";
    EXPECT_FALSE(obj);
}

// Every-frame passes look only at components whose class (or a base of it) has the hook.
TEST_F(Fixture, FramePassesVisitOnlyComponentsWhoseClassHasTheHook) {
    // Overrides nothing itself, so it belongs in the frame passes purely through the hooks of its
    // base.
    struct Inherits : Probe {};
    struct NoHooks : Component {};
    struct PhysicsOnly : Component {
    protected:
        void OnPhysicsStep() override {}
    };
    Boot();
    auto obj = eng->Scenes().CreateObject("a");
    AddProbe(*obj, "probe");
    obj->AddComponent<NoHooks>();
    // The helper attaches plain Probes, so the subclass is attached directly. Its recorder is the
    // one left by the AddProbe above; the label alone has to change.
    Probe::nextLabel = "inherits";
    obj->AddComponent<Inherits>();
    obj->AddComponent<PhysicsOnly>();
    eng->Frame();
    using Hook = engine::ComponentLifecycle::FrameHook;
    // Runs one pass with the given hook as its filter and names each component reached, in the
    // order visited. An Inherits also passes the cast to Probe, so its label is what tells the two
    // apart.
    auto visited = [&](Hook hook) {
        std::vector<std::string> out;
        eng->Lifecycle().ForEachRunning("test", [&](Component& c) {
            if (auto* p = dynamic_cast<Probe*>(&c)) out.push_back(p->label);
            else if (dynamic_cast<PhysicsOnly*>(&c)) out.push_back("physics");
            else out.push_back("none");
        }, hook);
        return out;
    };
    EXPECT_EQ(visited(Hook::Frame), (std::vector<std::string>{"probe", "inherits"}));
    EXPECT_EQ(visited(Hook::LateFrame), (std::vector<std::string>{"probe", "inherits"}));
    EXPECT_EQ(visited(Hook::PhysicsStep), (std::vector<std::string>{"physics"}));
    // Without a hook to filter by, the component that has no hooks turns up too, as "none", in
    // second place as it was attached.
    EXPECT_EQ(visited(Hook::Any), (std::vector<std::string>{"probe", "none", "inherits", "physics"}));
}

TEST_F(Fixture, ObjectCreatedDuringFrameStartsNextFrame) {
    Boot();
    auto host = eng->Scenes().CreateObject("host");
    auto& spawner = AddProbe(*host, "host");
    Handle<SceneObject> spawned;
    // Runs in the host's frame hook, when the start pass of that frame is already over. The child
    // therefore gets its creation hooks at once, but has to wait a frame for OnStart.
    spawner.onFrame = [&](Probe& self) {
        // Spawns once: from the second frame on the handle is set. Without the check each frame
        // would add another child under the same label and blur the entries.
        if (spawned) return;
        spawned = self.Scenes().CreateObject("child");
        AddProbe(*spawned, "child");
    };
    eng->Frame();
    // IndexOf gives -1 for an entry that is not there.
    EXPECT_EQ(rec.IndexOf("child:start"), -1);
    EXPECT_EQ(rec.Count("child:frame"), 0u);
    EXPECT_GE(rec.IndexOf("child:create"), 0);
    // The late pass follows the frame pass, so an entry ahead of "host:late" shows that creation
    // was not put off to the end of the frame.
    EXPECT_LT(rec.IndexOf("child:create"), rec.IndexOf("host:late"));
    EXPECT_EQ(rec.Count("child:late"), 0u) << "not started, so no after-frame hook either";
    rec.Clear();
    eng->Frame();
    EXPECT_LT(rec.IndexOf("child:start"), rec.IndexOf("child:frame"));
}

// The start pass goes through what waited when it began, in attach order: a component enabled by
// an earlier one's OnStart starts in the same pass, one the pass already went by waits for the
// next, and so does one created during the pass.
TEST_F(Fixture, StartPassTakesWhatWaitedWhenItBeganInAttachOrder) {
    Boot();
    auto early = eng->Scenes().CreateObject("early");
    // Attached first, so its place in the start pass lies before S. By the time S enables it, the
    // pass has gone by.
    auto& e = AddProbe(*early, "E");
    e.SetEnabled(false);
    auto starter = eng->Scenes().CreateObject("starter");
    auto& s = AddProbe(*starter, "S");
    auto later = eng->Scenes().CreateObject("later");
    auto& l = AddProbe(*later, "L");
    l.SetEnabled(false);
    Handle<SceneObject> made;
    // When the pass reaches S, the place of E is behind it, that of L still ahead, and N did not
    // exist when the pass began. So of the three, L alone starts in this frame.
    s.onStart = [&](Probe& self) {
        e.SetEnabled(true);
        l.SetEnabled(true);
        made = self.Scenes().CreateObject("made");
        AddProbe(*made, "N");
    };
    rec.Clear();
    eng->Frame();
    // L starts late in the pass but still in time for the frame and late hooks of the same frame.
    // E and N are enabled as well, yet get neither, because a component that has not started is
    // left out of those passes.
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"S:start", "E:enable", "L:enable", "N:create", "N:enable",
                                                      "L:start", "S:frame", "L:frame", "S:late", "L:late"}));
    rec.Clear();
    eng->Frame();
    // Frame hooks go by attach order, not by who started first: E comes ahead of S although S
    // started a frame earlier, and N, attached last, comes last.
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"E:start", "N:start", "E:frame", "S:frame", "L:frame",
                                                      "N:frame", "E:late", "S:late", "L:late", "N:late"}));
    EXPECT_EQ(eng->Lifecycle().WaitingToStart(), 0u);

    // N is the one component on the destroyed object, so the registry must shrink by exactly one.
    const std::size_t registered = eng->Lifecycle().Count();
    eng->Scenes().Destroy(*made);
    eng->Frame();
    EXPECT_EQ(eng->Lifecycle().Count(), registered - 1) << "the destroyed component leaves the registry";
}

// A component may wait to start for many frames in which nothing else changes; whichever way it
// comes to run afterwards, it starts in the next frame, and one destroyed while waiting leaves
// the waiting list at the next frame.
TEST_F(Fixture, ComponentWaitingManyFramesStartsOnceItRuns) {
    // `hold` keeps the component from running and `release` lets it run again. All take the same
    // three arguments, so the loop need not know whether the probe, its object or the parent is
    // switched.
    struct Case {
        const char* how;
        std::function<void(Probe&, SceneObject& object, SceneObject& parent)> hold, release;
    };
    // In the last case the parent stays inactive to the end. The object comes to run because an
    // empty parent handle makes it a root, out of reach of the parent's flag.
    const std::vector<Case> cases = {
        {"enabled", [](Probe& p, SceneObject&, SceneObject&) { p.SetEnabled(false); },
         [](Probe& p, SceneObject&, SceneObject&) { p.SetEnabled(true); }},
        {"object activated", [](Probe&, SceneObject& o, SceneObject&) { o.SetActive(false); },
         [](Probe&, SceneObject& o, SceneObject&) { o.SetActive(true); }},
        {"parent activated", [](Probe&, SceneObject&, SceneObject& parent) { parent.SetActive(false); },
         [](Probe&, SceneObject&, SceneObject& parent) { parent.SetActive(true); }},
        {"moved out of an inactive parent", [](Probe&, SceneObject&, SceneObject& parent) { parent.SetActive(false); },
         [](Probe&, SceneObject& o, SceneObject&) { o.SetParent({}, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Boot();
        auto parent = eng->Scenes().CreateObject("parent");
        auto object = eng->Scenes().CreateObject("waiting");
        object->SetParent(parent, false);
        auto& probe = AddProbe(*object, "W");
        // Held before any frame has run: the probe has had its creation and enabling hooks, but
        // not OnStart.
        c.hold(probe, *object, *parent);
        for (int i = 0; i < 5; ++i) eng->Frame();
        // A component that cannot run still counts as waiting, and five frames in between neither
        // drop it nor list it again.
        EXPECT_EQ(eng->Lifecycle().WaitingToStart(), 1u);
        rec.Clear();
        c.release(probe, *object, *parent);
        eng->Frame();
        // Creation is not repeated on release. The component is enabled again, then starts ahead
        // of its first frame hook, all within one frame.
        EXPECT_EQ(rec.entries, (std::vector<std::string>{"W:enable", "W:start", "W:frame", "W:late"}));
        EXPECT_EQ(eng->Lifecycle().WaitingToStart(), 0u);
    }

    Boot();
    auto object = eng->Scenes().CreateObject("never started");
    AddProbe(*object, "D").SetEnabled(false);
    for (int i = 0; i < 3; ++i) eng->Frame();
    eng->Scenes().Destroy(*object);
    // At the end of this frame the object goes; the next frame is the one that clears its entry
    // from the waiting list. Hence two calls.
    eng->Frame();
    eng->Frame();
    EXPECT_EQ(eng->Lifecycle().WaitingToStart(), 0u) << "a destroyed component does not stay on the list";
}

TEST_F(Fixture, ObjectDestroyedDuringFrameGoesAtItsEnd) {
    Boot();
    auto victim = eng->Scenes().CreateObject("victim");
    AddProbe(*victim, "victim");
    auto killer = eng->Scenes().CreateObject("killer");
    // Attached after the victim, so in the shared frame the victim's own frame hook runs before
    // this one destroys it.
    auto& k = AddProbe(*killer, "killer");
    eng->Frame();
    rec.Clear();
    // Points at the component rather than the object, to check that both kinds of handle turn
    // absent together.
    Handle<Probe> victimProbe = victim->GetComponent<Probe>();
    k.onFrame = [&](Probe& self) {
        if (victim) self.Scenes().Destroy(*victim);
    };
    eng->Frame();
    EXPECT_FALSE(victim);
    EXPECT_FALSE(victimProbe);
    EXPECT_EQ(rec.Count("victim:destroy"), 1u);
    // An entry behind "killer:late" shows that the victim outlives the after-frame hooks, though
    // it was destroyed back in the frame pass.
    EXPECT_GT(rec.IndexOf("victim:destroy"), rec.IndexOf("killer:late"));
}

TEST_F(Fixture, DestroyingAParentTakesItsChildren) {
    Boot();
    auto parent = eng->Scenes().CreateObject("parent");
    auto child = eng->Scenes().CreateObject("child");
    child->SetParent(parent);
    AddProbe(*child, "child");
    // As its object goes, each component's OnDestroy finds only the ones not yet gone.
    std::vector<std::size_t> listed;
    // Both probes sit on the same object and note how many components it still lists. The first to
    // go counts itself and the other, 2; by the second one's turn the first has left the list, so
    // it notes 1.
    for (const char* label : {"first", "second"})
        AddProbe(*parent, label).onDestroy = [&](Probe& self) { listed.push_back(self.Object().ComponentList().size()); };
    eng->Frame();
    // The child is not named in any Destroy call. Its handle and its single "destroy" entry show
    // that it went with the parent.
    eng->Scenes().Destroy(*parent);
    eng->Frame();
    EXPECT_FALSE(child);
    EXPECT_EQ(rec.Count("child:destroy"), 1u);
    EXPECT_EQ(listed, (std::vector<std::size_t>{2, 1}));
}

TEST_F(Fixture, DeactivationDisablesTreeAndReactivationDoesNotRestart) {
    Boot();
    auto parent = eng->Scenes().CreateObject("parent");
    auto child = eng->Scenes().CreateObject("child");
    child->SetParent(parent);
    AddProbe(*child, "child");
    eng->Frame();
    rec.Clear();
    // The parent has no component of its own; the hook that follows is the child's. The frame
    // afterwards adds nothing, as an inactive object gets no frame hooks.
    parent->SetActive(false);
    eng->Frame();
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"child:disable"}));
    EXPECT_FALSE(child->ActiveInHierarchy());
    rec.Clear();
    parent->SetActive(true);
    eng->Frame();
    // Neither create nor start comes again, so set-up done in OnStart is not repeated when an
    // object is switched off and on.
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"child:enable", "child:frame", "child:late"}));
}

TEST_F(Fixture, TemplateFieldsAreSetBeforeCreation) {
    // Inside a template's builder, AddComponent holds the creation hook back; on an object already
    // in the scene it runs the hook at once. So `seenAtCreate` is still -1 here, and OnCreate
    // reads the 7 after the builder has returned. The builder runs again for each Instantiate, and
    // this check with it.
    catalog->AddTemplate("Configured", [](SceneObject& root) {
        root.AddComponent<ConfiguredAtBuild>().configured = 7;
        EXPECT_EQ(root.GetComponent<ConfiguredAtBuild>()->seenAtCreate, -1) << "not created while building";
    });
    Boot();
    const platform::Quat facing = platform::Quat::AngleAxis(90, platform::Vec3::Up());
    auto made = eng->Scenes().Instantiate("Configured", {1, 2, 3}, facing);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Position(), (platform::Vec3{1, 2, 3}));
    EXPECT_LT(platform::Angle(made->Rotation(), facing), 1e-3f) << "placed as asked, turned as asked";
    EXPECT_EQ(made->GetComponent<ConfiguredAtBuild>()->seenAtCreate, 7);
    // What the caller prepares (a networked object's identity) is in place before creation too.
    auto prepared = eng->Scenes().Instantiate("Configured", {}, {}, [](SceneObject& o) {
        // Runs between the builder and the creation hook: the 7 from the template is already set,
        // is overwritten here, and OnCreate then sees 9.
        o.GetComponent<ConfiguredAtBuild>()->configured = 9;
    });
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->GetComponent<ConfiguredAtBuild>()->seenAtCreate, 9);
}

TEST_F(Fixture, CloneRebuildsFromTemplateUnderNewParent) {
    catalog->AddTemplate("Line", [](SceneObject& root) { root.AddComponent<ConfiguredAtBuild>().configured = 3; });
    Boot();
    auto panel = eng->Scenes().CreateObject("panel");
    auto original = eng->Scenes().Instantiate("Line", {}, {});
    // These settings are made after instantiation and are not in the template's builder, so the
    // copy can get them from the original alone.
    original->SetName("line template");
    original->SetActive(false);
    original->SetLayer(5);
    original->SetLocalPosition({0, 40, 0});
    original->SetLocalRotation(platform::Quat::Euler(0, 90, 0));
    // Moves the panel off the origin so that local and world pose differ. The original stands at
    // {0, 40, 0} in the world; keeping that place under the panel would give the copy a local
    // position of {-100, 40, 0} instead of {0, 40, 0}.
    panel->SetPosition({100, 0, 0});
    auto copy = eng->Scenes().Clone(*original, panel);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Name(), "line template");
    EXPECT_EQ(copy->Layer(), 5);
    EXPECT_EQ(copy->LocalPosition(), (platform::Vec3{0, 40, 0})) << "the local pose, now under the panel";
    EXPECT_LT(platform::Angle(copy->LocalRotation(), original->LocalRotation()), 0.01f);
    EXPECT_EQ(copy->Parent(), panel);
    EXPECT_FALSE(copy->ActiveSelf());
    // The 3 comes from running the template's builder again. It also shows that the creation hook
    // ran although the copy is inactive.
    EXPECT_EQ(copy->GetComponent<ConfiguredAtBuild>()->seenAtCreate, 3);

    // Destroyed, even before the frame ends and it goes, it is nothing to copy.
    eng->Scenes().Destroy(*original);
    EXPECT_FALSE(eng->Scenes().Clone(*original, panel));
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "cannot clone a destroyed object"), 1u);
}

TEST_F(Fixture, FailingHookIsLoggedAndOthersRun) {
    Boot();
    auto a = eng->Scenes().CreateObject("a");
    // Attached ahead of the probe, so its exception comes first and the probe's entries prove that
    // the pass went on.
    a->AddComponent<Thrower>();
    AddProbe(*a, "a");
    eng->Frame();
    eng->Frame();
    EXPECT_EQ(rec.Count("a:frame"), 2u);
    // One error for each of the two frames: a component whose hook has thrown is not switched off,
    // but called again in the next frame. The second count finds the same failures by hook and
    // object name.
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "broken frame hook"), 2u);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "OnFrame on a"), 2u)
        << "the line says which hook failed, and where";
}

TEST_F(Fixture, StaleHandleIsAbsentAndReachingThroughItIsLogged) {
    Boot();
    auto gone = eng->Scenes().CreateObject("gone");
    eng->Scenes().Destroy(*gone);
    eng->Frame();
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.Get(), nullptr);
    // Gameplay asks `handle == nullptr` as often as it asks the handle itself.
    EXPECT_TRUE(gone == nullptr);
    EXPECT_TRUE(gone == Handle<SceneObject>()) << "absent, like a handle that never had a target";
    EXPECT_THROW(gone->Name(), platform::MissingObjectError);

    auto user = eng->Scenes().CreateObject("user");
    auto& p = AddProbe(*user, "user");
    int framesAfter = 0;
    p.onFrame = [&](Probe&) {
        // Counted before the line that throws, so the total of 2 shows that the hook was entered
        // in both frames.
        ++framesAfter;
        gone->SetPosition({1, 1, 1});  // throws: the engine logs it and goes on
    };
    eng->Frame();
    eng->Frame();
    EXPECT_EQ(framesAfter, 2);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "destroyed"), 2u);
}

TEST_F(Fixture, BadNamesLogAnErrorAndChangeNothing) {
    catalog->AddScene(0, "Start", [](platform::Engine& e) { e.Scenes().CreateObject("start marker"); });
    Boot();
    ASSERT_TRUE(eng->LoadSceneNow(0));
    // Taken after the scene has loaded, so it includes the marker. A failed call that added an
    // object or cleared the scene would change the number.
    auto before = eng->Scenes().RootObjects().size();

    // An unknown template gives back an absent handle instead of throwing, so callers have to test
    // the result.
    EXPECT_FALSE(eng->Scenes().Instantiate("NoSuchTemplate", {}, {}));
    eng->Scenes().LoadScene(7);
    eng->Scenes().LoadScene("Nowhere");
    // A scene request is acted on at the end of a frame, so one has to pass before it can be said
    // that the scene stayed.
    eng->Frame();

    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "NoSuchTemplate"), 1u);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "scene number 7"), 1u);
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "Nowhere"), 1u);
    EXPECT_EQ(eng->Scenes().ActiveSceneIndex(), 0);
    EXPECT_EQ(eng->Scenes().RootObjects().size(), before);
    EXPECT_TRUE(eng->Scenes().FindByName("start marker"));
}

// A game that adds a scene again under a number it used replaces the old one.
TEST_F(Fixture, ASceneAddedAgainUnderItsNumberReplacesTheOld) {
    catalog->AddScene(1, "Old", [](platform::Engine& e) { e.Scenes().CreateObject("old"); });
    // Added between the two scenes numbered 1, so the replacement has to go by number and not by
    // which scene came last.
    catalog->AddScene(0, "Start", [](platform::Engine&) {});
    catalog->AddScene(1, "Match", [](platform::Engine& e) { e.Scenes().CreateObject("new"); });
    Boot();
    // Three scenes were added under two numbers, 0 and 1, which makes two.
    EXPECT_EQ(eng->Scenes().SceneCount(), 2);
    ASSERT_TRUE(eng->LoadSceneNow(1));
    EXPECT_EQ(eng->Scenes().ActiveSceneName(), "Match");
    EXPECT_TRUE(eng->Scenes().FindByName("new"));
    EXPECT_FALSE(eng->Scenes().FindByName("old"));
}

TEST_F(Fixture, SceneLoadReplacesObjectsButKeepsMarkedOnes) {
    int matchBuilds = 0;
    catalog->AddScene(0, "Start", [](platform::Engine& e) { e.Scenes().CreateObject("in start"); });
    catalog->AddScene(1, "Match", [&matchBuilds](platform::Engine& e) {
        ++matchBuilds;
        e.Scenes().CreateObject("in match");
    });
    Boot();
    // Takes effect at once: the object made by the scene is found below before any frame has run.
    // LoadScene, used further down, files a request instead.
    eng->LoadSceneNow(0);
    auto kept = eng->Scenes().CreateObject("kept");
    eng->Scenes().DontDestroyOnLoad(*kept);
    // Marking a child keeps its whole tree: a child cannot outlive its parent.
    auto carrier = eng->Scenes().CreateObject("carrier");
    auto carried = eng->Scenes().CreateObject("carried");
    carried->SetParent(carrier);
    eng->Scenes().DontDestroyOnLoad(*carried);
    // Not marked to be kept, so it has to go when the next scene comes in.
    auto startObject = eng->Scenes().FindByName("in start");
    eng->Scenes().LoadScene("Match");
    EXPECT_TRUE(startObject) << "the load waits for the end of the frame";
    eng->Frame();
    EXPECT_FALSE(startObject);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(carrier);
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->Parent(), carrier);
    EXPECT_TRUE(eng->Scenes().FindByName("in match"));
    EXPECT_EQ(eng->Scenes().ActiveSceneIndex(), 1);
    EXPECT_EQ(eng->Scenes().ActiveSceneName(), "Match");

    // One load for one request: what the match made since stays in the frames after it.
    auto madeInMatch = eng->Scenes().CreateObject("made in match");
    // A request that stayed pending would load the match again at the end of these frames, which
    // would destroy the new object and raise the build count above 1.
    eng->Frame();
    eng->Frame();
    EXPECT_TRUE(madeInMatch);
    EXPECT_EQ(matchBuilds, 1);
}

TEST_F(Fixture, LookupsByTagTypeAndChildren) {
    Boot();
    auto a = eng->Scenes().CreateObject("a");
    a->SetTag("Respawn");
    auto b = eng->Scenes().CreateObject("b");
    b->SetTag("Respawn");
    // Same tag as `a`, but inactive, which is why the tag search below lists one object and not
    // two.
    b->SetActive(false);
    auto child = eng->Scenes().CreateObject("child");
    child->SetParent(a);
    AddProbe(*child, "child");
    AddProbe(*b, "b");

    auto tagged = eng->Scenes().FindWithTag("Respawn");
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0], a);
    EXPECT_EQ(eng->Scenes().FindByName("a"), a);
    EXPECT_FALSE(eng->Scenes().FindByName("b")) << "an inactive object is not found by its name either";
    // The probe sits on the child. The search through children reaches it, while GetComponent
    // looks at the object's own components and finds none.
    EXPECT_TRUE(a->GetComponentInChildren<Probe>());
    EXPECT_FALSE(a->GetComponent<Probe>());
    // The search upwards begins at the object itself, so the child's own probe answers.
    EXPECT_EQ(child->GetComponentInParent<Probe>(), child->GetComponent<Probe>());
    // Below an inactive parent an object is inactive too, whatever its own flag.
    a->SetActive(false);
    // The probe is on this very object, so the search covers the starting object too and leaves it
    // out for being inactive. Passing true takes inactive objects in.
    EXPECT_FALSE(child->GetComponentInChildren<Probe>());
    EXPECT_TRUE(child->GetComponentInChildren<Probe>(true));
    a->SetActive(true);
    auto holder = eng->Scenes().CreateObject("holder");
    // Made a child ahead of "Door", so a search content with the beginning of a name would return
    // the wrong one.
    eng->Scenes().CreateObject("Door frame")->SetParent(holder);
    auto door = eng->Scenes().CreateObject("Door");
    door->SetParent(holder);
    EXPECT_EQ(holder->FindChild("Door"), door) << "a child is found by its whole name";
    EXPECT_FALSE(holder->FindChild("Do"));
    // There are two probes, on `child` and on the inactive `b`. The plain search lists the first;
    // passing true lists both.
    EXPECT_EQ(eng->Scenes().FindComponentsOfType<Probe>().size(), 1u);
    EXPECT_EQ(eng->Scenes().FindComponentsOfType<Probe>(true).size(), 2u);
    EXPECT_EQ(eng->Scenes().FindActiveComponent<Probe>()->label, "child");
    // Leaves no probe that counts as active: this one is disabled, and the other is on an inactive
    // object.
    child->GetComponent<Probe>()->SetEnabled(false);
    EXPECT_FALSE(eng->Scenes().FindActiveComponent<Probe>());
}

TEST_F(Fixture, LookupsByTypeFindTheFirstComponentOfThatClassOrASubclass) {
    Boot();
    auto o = eng->Scenes().CreateObject("o");
    // Comes first on purpose of the lookups below: the first component is no Marker, so a search
    // for one has to pass it by.
    o->AddComponent<Ball>();
    o->AddComponent<Marker>().mark = 1;
    o->AddComponent<TaggedMarker>().mark = 2;
    o->AddComponent<Marker>().mark = 3;

    ASSERT_TRUE(o->GetComponent<Marker>());
    EXPECT_EQ(o->GetComponent<Marker>()->mark, 1) << "the first Marker, not the first component";
    ASSERT_TRUE(o->GetComponent<TaggedMarker>());
    EXPECT_EQ(o->GetComponent<TaggedMarker>()->mark, 2);
    // Read through the other base. With a wrongly shifted pointer this would hit some other part
    // of the object.
    EXPECT_EQ(o->GetComponent<TaggedMarker>()->tag, 0);
    const auto markers = o->GetComponents<Marker>();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[1]->mark, 3);
    // No plain Shape was attached; the Ball stands in for it. Marker and TaggedMarker are final,
    // so for them an exact match of class is enough.
    EXPECT_TRUE(o->GetComponent<Shape>()) << "a subclass answers for its base";
    EXPECT_TRUE(o->GetComponent<Ball>());

    auto bare = eng->Scenes().CreateObject("bare");
    bare->AddComponent<Ball>();
    // The object's single component has another class. The lookup has to come back absent rather
    // than settle for what is there.
    EXPECT_FALSE(bare->GetComponent<Marker>());
    EXPECT_FALSE(bare->GetComponent<TaggedMarker>());
    EXPECT_TRUE(bare->GetComponentInParent<Shape>());
}

TEST_F(Fixture, MainCameraIsTheFirstEnabledCameraOnAnActiveLiveObjectTaggedForIt) {
    Boot();
    auto camera = [&](const char* name, const char* tag) {
        auto object = eng->Scenes().CreateObject(name);
        object->SetTag(tag);
        return object->AddComponent<platform::Camera>().ObjectHandle();
    };
    // Each of the next four cameras misses one condition: the tag, being enabled, an active
    // object, a live object. The last meets them all and has to be chosen although the other four
    // were created earlier.
    auto untagged = camera("untagged", "Untagged");
    auto off = camera("switched off", "MainCamera");
    off->GetComponent<platform::Camera>()->SetEnabled(false);
    auto hidden = camera("inactive", "MainCamera");
    hidden->SetActive(false);
    auto doomed = camera("destroyed", "MainCamera");
    auto main = camera("main", "MainCamera");
    // No frame runs before the lookup, so the object still exists. Being marked for destruction is
    // enough to rule its camera out.
    eng->Scenes().Destroy(*doomed);
    auto found = eng->Scenes().MainCamera();
    ASSERT_TRUE(found);
    EXPECT_EQ(&found->Object(), main.Get());
    main->SetActive(false);
    // Its camera was passed over before because the object was inactive. Now it qualifies, and the
    // change counts without a frame in between.
    hidden->SetActive(true);
    found = eng->Scenes().MainCamera();
    ASSERT_TRUE(found);
    EXPECT_EQ(&found->Object(), hidden.Get());
    hidden->SetTag("Untagged");
    EXPECT_FALSE(eng->Scenes().MainCamera());
}

// Creation order decides, not the order the tags were given in; removed objects are forgotten.
TEST_F(Fixture, MainCameraFollowsCreationOrderWhateverOrderTheTagsCameIn) {
    Boot();
    auto camera = [&](const char* name) {
        auto object = eng->Scenes().CreateObject(name);
        object->AddComponent<platform::Camera>();
        return object;
    };
    // Each declaration is completed before the next begins, so the objects are created in the
    // order of their names.
    auto first = camera("first"), second = camera("second"), third = camera("third");
    // Tagged ahead of `second` but created after it, so `second` is the one found.
    third->SetTag("MainCamera");
    second->SetTag("MainCamera");
    EXPECT_EQ(&eng->Scenes().MainCamera()->Object(), second.Get());
    first->SetTag("MainCamera");
    // Giving the same tag again must not count twice: once the object is destroyed below, nothing
    // of it may stand in front of `second`.
    first->SetTag("MainCamera");
    EXPECT_EQ(&eng->Scenes().MainCamera()->Object(), first.Get());
    eng->Scenes().Destroy(*first);
    eng->Frame();
    EXPECT_EQ(&eng->Scenes().MainCamera()->Object(), second.Get());
    // Changing to another tag takes the object out of the running, which leaves `third`.
    second->SetTag("Player");
    EXPECT_EQ(&eng->Scenes().MainCamera()->Object(), third.Get());
}

// The camera found is remembered by its place among its object's components: that place must
// not outlive the components around it.
TEST_F(Fixture, MainCameraIsFoundAgainAfterItsObjectsComponentsChange) {
    Boot();
    auto object = eng->Scenes().CreateObject("eye");
    object->SetTag("MainCamera");
    // Takes the first place in the object's list and puts the camera second. When it goes, the
    // camera moves up by one, and a remembered place would point past it.
    auto& before = object->AddComponent<ConfiguredAtBuild>();
    auto* first = &object->AddComponent<platform::Camera>();
    ASSERT_EQ(eng->Scenes().MainCamera().Get(), first);
    // The component is gone after the coming frame, so the reference must not be used beyond it.
    eng->Scenes().Destroy(before);
    eng->Frame();
    EXPECT_EQ(eng->Scenes().MainCamera().Get(), first) << "the camera moved up the list";
    eng->Scenes().Destroy(*first);
    eng->Frame();
    EXPECT_FALSE(eng->Scenes().MainCamera());
    // Made where the first one stood, perhaps at its very address.
    auto* second = &object->AddComponent<platform::Camera>();
    EXPECT_EQ(eng->Scenes().MainCamera().Get(), second);
    auto* third = &object->AddComponent<platform::Camera>();
    // The third camera is enabled, but it does not take over while the second, though switched
    // off, is still the object's first camera.
    second->SetEnabled(false);
    EXPECT_FALSE(eng->Scenes().MainCamera()) << "the first camera of the object decides";
    eng->Scenes().Destroy(*second);
    EXPECT_FALSE(eng->Scenes().MainCamera()) << "a camera destroyed in this frame is still its object's";
    // With the end of this frame the second camera leaves the list, and the third becomes the
    // object's first.
    eng->Frame();
    EXPECT_EQ(eng->Scenes().MainCamera().Get(), third);
}

TEST_F(Fixture, WorldAndLocalFramesFollowTheParent) {
    Boot();
    auto parent = eng->Scenes().CreateObject("parent");
    parent->SetPosition({10, 0, 0});
    parent->SetRotation(platform::Quat::Euler(0, 90, 0));
    auto child = eng->Scenes().CreateObject("child");
    // Stands 5 along world +z from the parent. The parent's turn of 90 degrees points its own +x
    // at world -z, so the same offset is -5 on its local x.
    child->SetPosition({10, 0, 5});
    const platform::Quat facing = platform::Quat::Euler(0, 30, 0);
    child->SetRotation(facing);
    // Passing true keeps the world pose and works out a new local one, so position and facing must
    // come out unchanged.
    child->SetParent(parent, true);
    EXPECT_NEAR(child->Position().z, 5, 1e-4);
    EXPECT_LT(platform::Angle(child->Rotation(), facing), 0.01f) << "it still faces the same way";
    EXPECT_NEAR(child->LocalPosition().x, -5, 1e-4) << "a quarter turn maps world +z to local -x";
    // Moves the parent by -10 along x without turning it. The child keeps its local pose and goes
    // along, from {10, 0, 5} to {0, 0, 5}.
    parent->SetPosition({0, 0, 0});
    EXPECT_NEAR(child->Position().x, 0, 1e-4);
    EXPECT_NEAR(child->Position().z, 5, 1e-4);
}

// Removing one component: it is told at the end of the frame, its handle turns absent and its
// object's lists leave it out at once; the object and its other components go on.
TEST_F(Fixture, DestroyingOneComponentLeavesItsObjectAndTheOthers) {
    Boot();
    auto o = eng->Scenes().CreateObject("o");
    auto& doomed = AddProbe(*o, "doomed");
    AddProbe(*o, "kept");
    o->AddComponent<Marker>();
    eng->Frame();
    // Does not keep the component alive, unlike `held` below, so it can show when the last owner
    // has let go.
    Handle<Probe> handle(&doomed);
    auto held = doomed.shared_from_this();  // as a callback that captured it would
    rec.Clear();
    eng->Scenes().Destroy(doomed);
    EXPECT_EQ(o->ComponentList().size(), 3u) << "still there until the end of the frame";
    eng->Frame();
    // The doomed probe still runs through the whole frame in its usual place. Its disable and
    // destroy follow the late hooks of both probes.
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"doomed:frame", "kept:frame", "doomed:late", "kept:late",
                                                      "doomed:disable", "doomed:destroy"}));
    // Askable because `held` keeps the memory alive after the component has been destroyed. Code
    // that holds on to one in this way finds it switched off.
    EXPECT_FALSE(held->IsActiveAndEnabled());
    // Given up first, so that the scene is the one possible owner left. Had it kept its share, the
    // handle would still be set.
    held.reset();
    EXPECT_FALSE(handle) << "the scene let go of it";
    ASSERT_TRUE(o);
    // The list had three entries, two probes and a Marker; the kept probe and the Marker remain.
    EXPECT_EQ(o->ComponentList().size(), 2u);
    EXPECT_EQ(o->GetComponent<Probe>()->label, "kept");
    rec.Clear();
    eng->Frame();
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"kept:frame", "kept:late"}));
}

// Whatever is destroyed in this frame is no longer live: it leaves the root list and the search
// by type at once, and nothing can be added to it.
TEST_F(Fixture, ADestroyedObjectLeavesRootsAndTypeSearchAtOnceAndTakesNoComponent) {
    Boot();
    auto kept = eng->Scenes().CreateObject("kept");
    AddProbe(*kept, "kept");
    auto doomed = eng->Scenes().CreateObject("doomed");
    AddProbe(*doomed, "doomed");
    eng->Scenes().Destroy(*doomed);
    const auto roots = eng->Scenes().RootObjects();
    // No frame has run since Destroy, so the doomed object is still there, but the list already
    // leaves it out.
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], kept);
    EXPECT_EQ(eng->Scenes().FindComponentsOfType<Probe>(true).size(), 1u);

    rec.Clear();
    // AddComponent returns a reference and so has to give back some component even when it
    // refuses. The refusal shows in the log and in the component list, not in the return value.
    Probe& late = AddProbe(*doomed, "late");
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "cannot add a component to doomed"), 1u);
    EXPECT_EQ(doomed->GetComponents<Probe>().size(), 1u) << "the refused component is not attached";
    // The reference handed back stays valid while the object is there, inert.
    const std::weak_ptr<platform::Component> kept_alive = late.shared_from_this();
    // The test holds no share itself, so the engine side must own the refused component, and does
    // so until the object goes.
    EXPECT_FALSE(kept_alive.expired());
    EXPECT_EQ(&late.Object(), doomed.Get());
    EXPECT_FALSE(late.IsActiveAndEnabled());
    eng->Frame();
    // The creation hook ran neither inside the refused AddComponent nor during the frame.
    EXPECT_EQ(rec.Count("late:create"), 0u);
    EXPECT_TRUE(kept_alive.expired()) << "it goes with its object";
}

// An asset is listed once however often it is registered, and only while something holds it.
TEST_F(Fixture, AnAssetIsFoundOnceAndOnlyWhileHeld) {
    Boot();
    auto asset = std::make_shared<Asset>();
    auto other = std::make_shared<Asset>();
    eng->Scenes().RegisterAsset(asset);
    eng->Scenes().RegisterAsset(other);
    // Registered a second time, after `other`. The list below keeps `asset` once and in its first
    // place.
    eng->Scenes().RegisterAsset(asset);
    EXPECT_EQ(eng->Scenes().FindAssetsOfType<Asset>(), (std::vector<std::shared_ptr<Asset>>{asset, other}));
    // Drops the last share. Registering does not keep an asset alive, so it leaves the search
    // without any frame or explicit removal.
    other.reset();
    EXPECT_EQ(eng->Scenes().FindAssetsOfType<Asset>(), (std::vector<std::shared_ptr<Asset>>{asset}));
}

// The device's pause and focus reach every running component at once, one call per change; a
// repeat of the present state, or a switched-off component, hears nothing.
TEST_F(Fixture, PauseAndFocusReachRunningComponentsOncePerChange) {
    Boot();
    auto& on = eng->Scenes().CreateObject("on")->AddComponent<AppWatcher>();
    auto& off = eng->Scenes().CreateObject("off")->AddComponent<AppWatcher>();
    eng->Frame();
    off.SetEnabled(false);
    eng->SetApplicationFocused(true);  // focused from the start
    // Repeats the state the engine begins with, not paused, and so must reach no one.
    eng->SetApplicationPaused(false);
    // Six calls follow, two of them repeats of the state just set. That leaves four changes, and
    // the running watcher hears exactly those, in the order of the calls. No frame runs in
    // between, so the hooks are called directly.
    eng->SetApplicationPaused(true);
    eng->SetApplicationPaused(true);
    EXPECT_TRUE(eng->ApplicationPaused());
    eng->SetApplicationFocused(false);
    eng->SetApplicationFocused(false);
    eng->SetApplicationFocused(true);
    eng->SetApplicationPaused(false);
    EXPECT_EQ(on.heard, (std::vector<std::string>{"pause", "blur", "focus", "resume"}));
    EXPECT_TRUE(off.heard.empty());
    EXPECT_FALSE(eng->ApplicationPaused());
    EXPECT_TRUE(eng->ApplicationFocused());
}

TEST_F(Fixture, AnObjectCannotBecomeAChildOfItsOwnDescendant) {
    Boot();
    auto root = eng->Scenes().CreateObject("root");
    auto middle = eng->Scenes().CreateObject("middle");
    auto leaf = eng->Scenes().CreateObject("leaf");
    middle->SetParent(root);
    leaf->SetParent(middle);
    // The tree is root, middle, leaf from the top down. With the loop closed, a walk from any of
    // them up through the parents would find no end.
    root->SetParent(leaf);  // would close a loop
    EXPECT_EQ(eng->Log().Count(engine::RecordingLog::Level::Error, "own descendant"), 1u);
    EXPECT_FALSE(root->Parent()) << "the tree is as it was";
    EXPECT_EQ(leaf->Parent(), middle);
    EXPECT_EQ(middle->Parent(), root);
    // Whether the leaf is active depends on its parents up to the root, so a frame and this
    // question show that the tree can still be walked.
    eng->Frame();
    EXPECT_TRUE(leaf->ActiveInHierarchy());
}

}  // namespace

namespace {
// Reads its peer's statics in its creation and enabling hooks, as gameplay does for the match
// notifications.
struct PeerCounter {
    // Kept once for each engine, so counts from two peers in one process stay apart.
    int hooks = 0;
};
class ReadsPeerStatics : public Component {
protected:
    // Names no engine: the call finds the statics of whichever engine is current, so that one has
    // to be set while the hook runs, in a frame or outside it.
    void OnCreate() override { ++platform::PeerStatic<PeerCounter>().hooks; }
    void OnEnable() override { ++platform::PeerStatic<PeerCounter>().hooks; }
    void OnDisable() override { ++platform::PeerStatic<PeerCounter>().hooks; }
};
}  // namespace

TEST_F(Fixture, HooksRunOutsideAFrameSeeTheirOwnPeer) {
    Boot();
    // Two peers, and components attached and switched by hand between frames: each hook must
    // reach its own engine's statics, not fail for want of a current engine or hit the other's.
    engine::Engine other;
    auto here = eng->Scenes().CreateObject("here");
    here->AddComponent<ReadsPeerStatics>();
    auto there = other.Scenes().CreateObject("there");
    there->AddComponent<ReadsPeerStatics>();
    // Adds a disable hook on this peer alone, so the two expected counts differ.
    there->SetActive(false);
    // Creation and enabling make 2 here, and the disabling makes 3 on the other engine. Statics
    // shared between them would show 5 on both sides. Outside a hook the engine has to be named in
    // the call.
    EXPECT_EQ(platform::PeerStatic<PeerCounter>(*eng).hooks, 2);
    EXPECT_EQ(platform::PeerStatic<PeerCounter>(other).hooks, 3);
    // An exception in a hook is caught and logged, so a hook that found no current engine would
    // show up here rather than stop the test.
    EXPECT_EQ(eng->Log().Total(engine::RecordingLog::Level::Error), 0u);
    EXPECT_EQ(other.Log().Total(engine::RecordingLog::Level::Error), 0u);
}
