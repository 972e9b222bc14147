// Once Destroy is called on an object, its components get no hook but the destruction ones at the
// end of the frame, whenever in the frame the call comes.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ComponentLifecycle.h"
#include "tests/engine/physics/PhysicsScene.h"

namespace {

using platform::Routine;

// Records the hooks of its object's life under "v:"; with `destroySelfOnCreate` it destroys its
// own object from its creation step, as a duplicate singleton does.
class Victim : public platform::Component {
public:
    static inline testsupport::Recorder* nextLog = nullptr;
    static inline bool nextDestroysSelf = false;
    testsupport::Recorder* log = nextLog;
    bool destroySelfOnCreate = nextDestroysSelf;

protected:
    void OnCreate() override {
        Note("create");
        if (destroySelfOnCreate) Scenes().Destroy(Object());
    }
    void OnEnable() override { Note("enable"); }
    void OnStart() override {
        Note("start");
        StartRoutine(EveryFrame());
    }
    void OnPhysicsStep() override { Note("step"); }
    void OnTriggerEnter(platform::Collider&) override { Note("enter"); }
    void OnTriggerStay(platform::Collider&) override { Note("stay"); }
    void OnFrame() override { Note("frame"); }
    void OnLateFrame() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

private:
    Routine EveryFrame() {
        while (true) {
            co_await platform::NextFrame();
            Note("routine");
        }
    }
    void Note(const char* hook) {
        if (log) log->Add(std::string("v:") + hook);
    }
};

enum class Moment { PhysicsStep, Frame, Routine, LateFrame };

// Runs before the victim in every pass (made first), and destroys it at the moment it is armed for.
class Killer : public platform::Component {
public:
    platform::Handle<platform::SceneObject> victim;
    std::optional<Moment> armed;
    /// Switches the victim off and on again right after destroying it.
    bool toggleAfter = false;
    std::function<void()> afterKill;

    void Start() { StartRoutine(EveryFrame()); }

protected:
    void OnPhysicsStep() override { Act(Moment::PhysicsStep); }
    void OnFrame() override { Act(Moment::Frame); }
    void OnLateFrame() override { Act(Moment::LateFrame); }

private:
    Routine EveryFrame() {
        while (true) {
            co_await platform::NextFrame();
            Act(Moment::Routine);
        }
    }
    void Act(Moment now) {
        if (armed != now || !victim) return;
        armed.reset();
        Scenes().Destroy(*victim);
        if (afterKill) afterKill();
    }
};

// A killer, then a kinematic ball carrying the victim inside a trigger box, so that a running
// victim gets step, stay, frame, routine and late in every frame of one physics step.
struct DestroyedObject : physicstest::PhysicsScene {
    Killer* killer = nullptr;
    Victim* victim = nullptr;

    Victim& AddVictim(platform::SceneObject& object, bool destroysSelf = false) {
        Victim::nextLog = &rec;
        Victim::nextDestroysSelf = destroysSelf;
        return object.AddComponent<Victim>();
    }
    void Build() {
        killer = &Object("Killer", {0, 50, 0}).AddComponent<Killer>();
        killer->Start();
        Box("Gate", {0, 0, 0}, {4, 4, 4}).SetTrigger(true);
        auto& ball = Ball("Ball", {0, 0, 0}, 0.5f);
        Body(ball.Object()).SetKinematic(true);
        victim = &AddVictim(ball.Object());
        killer->victim = platform::Handle<platform::SceneObject>(&ball.Object());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng->Frame(0.02f);  // one physics step each
    }
};

TEST_F(DestroyedObject, ARunningVictimGetsNothingAfterTheCallButItsDestructionHooks) {
    struct Case {
        const char* name;
        Moment moment;
        bool toggleAfter;
        std::vector<std::string> expected;  ///< the victim's hooks in the frame of the call
    };
    const Case cases[] = {
        {"by an earlier physics-step hook", Moment::PhysicsStep, false, {"v:disable", "v:destroy"}},
        {"by an earlier frame hook", Moment::Frame, false, {"v:step", "v:stay", "v:disable", "v:destroy"}},
        {"by an earlier routine", Moment::Routine, false, {"v:step", "v:stay", "v:frame", "v:disable", "v:destroy"}},
        {"by an earlier after-frame hook", Moment::LateFrame, false,
         {"v:step", "v:stay", "v:frame", "v:routine", "v:disable", "v:destroy"}},
        {"then switched off and on again", Moment::Frame, true, {"v:step", "v:stay", "v:disable", "v:destroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng = std::make_unique<engine::Engine>();  // a new world per case
        rec.Clear();
        Build();
        Frames(3);
        ASSERT_EQ(rec.Count("v:stay"), 2u) << "the victim runs in full before the call";
        rec.Clear();
        bool runningAfterCall = true;
        killer->armed = c.moment;
        killer->afterKill = [&, toggle = c.toggleAfter, v = victim] {
            runningAfterCall = engine::ComponentLifecycle::IsRunning(*v);  // what network callbacks ask
            if (toggle) {
                v->SetEnabled(false);
                v->SetEnabled(true);
            }
        };
        Frames(1);
        EXPECT_EQ(rec.entries, c.expected);
        EXPECT_FALSE(runningAfterCall);
        rec.Clear();
        Frames(2);
        EXPECT_TRUE(rec.entries.empty());
    }
}

TEST_F(DestroyedObject, DestroyedBeforeItsFirstFrameItNeverStarts) {
    Build();
    eng->Scenes().Destroy(victim->Object());
    rec.Clear();
    Frames(2);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"v:disable", "v:destroy"}));
}

// The duplicate-singleton path: the creation step of the first component destroys the object,
// and no later hook runs, for it or for the components built with it.
TEST_F(DestroyedObject, DestroyedInItsOwnCreationStepItIsInertFromThere) {
    testsupport::Recorder siblingLog;
    auto catalog = std::make_shared<engine::Catalog>();
    catalog->AddTemplate("Copy", [&](platform::SceneObject& root) {
        AddVictim(root, true);
        Victim::nextLog = &siblingLog;
        root.AddComponent<Victim>();
    });
    engine::EngineConfig config;
    config.catalog = catalog;
    eng = std::make_unique<engine::Engine>(config);
    auto copy = eng->Scenes().Instantiate("Copy", {}, {});
    ASSERT_TRUE(copy);
    Frames(2);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"v:create", "v:destroy"}));
    EXPECT_TRUE(siblingLog.entries.empty()) << "the component built with it is never created";
    EXPECT_FALSE(copy);
}

}  // namespace
