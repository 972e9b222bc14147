// The order of one frame, across every stage the engine runs (see engine/Engine.h).

#include <string>
#include <vector>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using platform::Routine;

// Notes its hooks as "<label>:<hook>".
class Stage : public platform::Component {
public:
    static inline testsupport::Recorder* nextLog = nullptr;
    static inline std::string nextLabel;
    testsupport::Recorder* log = nextLog;
    std::string label = nextLabel;
    /// In its next OnFrame: destroys this object and starts a routine that waits no time at all.
    platform::Handle<platform::SceneObject> destroyInFrame;
    bool startRoutineInFrame = false;

protected:
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override {
        Note("start");
        StartRoutine(EveryFrame());
    }
    void OnPhysicsStep() override { Note("step"); }
    void OnTriggerEnter(platform::Collider&) override { Note("trigger"); }
    void OnTriggerStay(platform::Collider&) override { Note("trigger"); }
    void OnFrame() override {
        Note("frame");
        if (destroyInFrame) Scenes().Destroy(*destroyInFrame);
        if (startRoutineInFrame) StartRoutine(AtOnce());
        startRoutineInFrame = false;
    }
    void OnLateFrame() override { Note("late"); }
    void OnDestroy() override { Note("destroy"); }

private:
    Routine EveryFrame() {
        while (true) {
            co_await platform::NextFrame();
            Note("routine");
        }
    }
    Routine AtOnce() {
        co_await platform::Wait(0);
        Note("new routine");
    }
    void Note(const std::string& hook) {
        if (log) log->Add(label + ":" + hook);
    }
};

// Reports only its destruction.
class Doomed : public platform::Component {
public:
    testsupport::Recorder* log = nullptr;

protected:
    void OnDestroy() override { log->Add("d:destroy"); }
};

struct FrameOrder : physicstest::PhysicsScene {
    // The engine goes first: its shutdown still reports to the recorder.
    ~FrameOrder() override { eng.reset(); }
    Stage& AddStage(platform::SceneObject& object, std::string label) {
        Stage::nextLog = &rec;
        Stage::nextLabel = std::move(label);
        return object.AddComponent<Stage>();
    }
};

TEST_F(FrameOrder, EveryStageRunsInItsPlace) {
    // A kinematic ball inside a trigger box: a trigger hook after every physics step.
    Box("Gate", {0, 0, 0}, {4, 4, 4}).SetTrigger(true);
    auto& ball = Ball("Ball", {0, 0, 0}, 0.5f);
    Body(ball.Object()).SetKinematic(true);
    Stage& player = AddStage(ball.Object(), "p");
    auto& doomed = Object("Doomed", {0, 50, 0});
    doomed.AddComponent<Doomed>().log = &rec;
    bool deliverSpawns = false;
    eng->SetNetwork(nullptr, engine::NetworkPump{[&] {
                                                     rec.Add("network:deliver");
                                                     // What arrives (a networked object) is made here.
                                                     if (!deliverSpawns) return;
                                                     deliverSpawns = false;
                                                     AddStage(Object("Arrived", {0, 80, 0}), "n");
                                                 },
                                                 [&] { rec.Add("network:send"); }});
    eng->Frame(0.02f);
    eng->Frame(0.02f);
    player.destroyInFrame = platform::Handle<platform::SceneObject>(&doomed);
    player.startRoutineInFrame = true;
    deliverSpawns = true;
    rec.Clear();

    eng->Frame(0.04f);  // two physics steps
    EXPECT_EQ(rec.entries, (std::vector<std::string>{
                               "network:deliver", "n:create", "n:enable",  // 1-2: the clock, then delivery
                               "n:start",                                  // 3: what arrived starts at once
                               "p:step", "n:step", "p:trigger",            // 4: each step: step hooks, then contacts
                               "p:step", "n:step", "p:trigger",            //
                               "p:frame", "n:frame",                       // 5: frame hooks
                               "p:routine",                                // 6: routines (n's began this frame)
                               "p:late", "n:late",                         // 7: after-frame hooks
                               "network:send",                             // 8
                               "d:destroy",                                // 9: end-of-frame destruction
                           }));
    EXPECT_EQ(rec.Count("p:new routine"), 0u) << "a routine started in a hook waits for the next frame";

    rec.Clear();
    eng->Frame(0.02f);
    EXPECT_EQ(rec.entries, (std::vector<std::string>{"network:deliver", "p:step", "n:step", "p:trigger", "p:frame",
                                                      "n:frame", "p:routine", "n:routine", "p:new routine", "p:late",
                                                      "n:late", "network:send"}));
}

// One stall must not run a burst of physics steps, and a slowed clock slows physics with it.
TEST_F(FrameOrder, ALongFrameIsCutAndTheTimeScaleReachesPhysics) {
    AddStage(Object("Counter", {0, 0, 0}), "c");
    eng->Frame(0.02f);  // the stage starts
    rec.Clear();
    eng->Frame(5.0f);  // a stall: cut to the longest frame, 0.333 s
    EXPECT_EQ(rec.Count("c:step"), 16u);
    EXPECT_NEAR(eng->Clock().Time(), 0.02 + 0.333, 1e-6);

    eng->Clock().SetTimeScale(0.5f);
    rec.Clear();
    eng->Frame(0.2f);  // 0.1 s of game time and 0.013 s left over: five steps, not ten
    EXPECT_EQ(rec.Count("c:step"), 5u);
}

TEST_F(FrameOrder, PhysicsStepsKeepToTheFixedStepWhateverTheFrameRate) {
    // Frame times summed in floats fall a hair short of the seconds they stand for (at 144 a
    // second, from a fresh clock): a step that is due must not wait a frame for that hair. Each
    // rate runs on an engine of its own.
    for (const int fps : {25, 30, 60, 100, 120, 144}) {
        physicstest::SceneKit kit;
        Stage::nextLog = &kit.rec;
        Stage::nextLabel = "c";
        kit.Object("Counter", {0, 0, 0}).AddComponent<Stage>();
        kit.eng->Frame(0.02f);
        kit.rec.Clear();
        for (int i = 0; i < fps; ++i) kit.eng->Frame(1.0f / static_cast<float>(fps));
        EXPECT_EQ(kit.rec.Count("c:step"), 50u) << fps << " frames a second";
        kit.eng.reset();  // its shutdown still reports to the recorder
    }
}

}  // namespace
