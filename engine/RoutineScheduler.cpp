/*
 * Runs coroutines on behalf of components and wakes them as frames pass. A new routine runs at
 * once up to its first suspension; Arm then turns the wait it asked for into a wake time, and
 * ResumeDue tests that time in later frames. Stopping works in two steps: the coroutine is
 * destroyed as soon as it is not executing, while its entry stays in the list, empty, until the
 * sweep at the end of ResumeDue. The stopRequested and running flags carry this between the
 * methods.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>

#include "engine/ComponentLifecycle.h"
#include "engine/FrameClock.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"

namespace engine {

using platform::WakeCondition;

RoutineScheduler::RoutineScheduler(const FrameClock& clock, ComponentLifecycle& lifecycle)
    : clock_(clock), lifecycle_(lifecycle) {}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e->coroutine) e->coroutine.destroy();
}

platform::RoutineHandle RoutineScheduler::Start(platform::Component& owner, platform::Routine routine) {
    auto coroutine = routine.Release();
    if (!coroutine) return {};
    // From here the raw coroutine handle is owned by this function, so a refused start has to
    // destroy it by hand.
    if (!owner.Object().ActiveInHierarchy()) {
        coroutine.destroy();
        owner.Log().Error("cannot start a routine on " + owner.Object().Name() + ": the object is inactive");
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->record = std::make_shared<platform::RoutineRecord>();
    entry->record->id = nextId_++;
    entry->coroutine = coroutine;
    entry->owner = owner.weak_from_this();
    platform::RoutineHandle handle(entry->record);
    Entry& started = *entry;
    // Listed before its first run, so that Stop or StopAll called from inside that run can find
    // it.
    entries_.push_back(std::move(entry));
    // Entries are removed only by the sweep in ResumeDue, so `started` stays valid here even
    // when this start happens inside another routine.
    if (!Resume(started)) {
        // Finished at once or refused: the coroutine goes now, but the empty entry still shows in
        // Count until the next sweep.
        started.stopRequested = true;
        Discard(started);
    }
    return handle;
}

bool RoutineScheduler::Resume(Entry& entry) {
    auto owner = entry.owner.lock();
    // A destroyed object's routines go with it at the end of the frame and do not run before.
    if (!owner || entry.stopRequested || owner->Object().IsDestroyed()) return false;
    // While this is set, Stop, StopAll and the sweep leave the coroutine alone: destroying one
    // that is not suspended is undefined behaviour.
    entry.running = true;
    lifecycle_.Guard(*owner, "routine", [&] {
        entry.coroutine.resume();
        // The exception kept in the promise is thrown again inside Guard, so that it surfaces
        // there with the owner at hand. It is cleared first so that it is reported once.
        if (auto failure = entry.coroutine.promise().failure) {
            entry.coroutine.promise().failure = nullptr;
            std::rethrow_exception(failure);
        }
    });
    entry.running = false;
    if (entry.coroutine.done() || entry.stopRequested) return false;
    Arm(entry);
    return true;
}

void RoutineScheduler::Arm(Entry& entry) {
    const WakeCondition& wake = entry.coroutine.promise().wake;
    entry.kind = wake.kind;
    entry.suspendedInFrame = clock_.FrameCount();
    switch (wake.kind) {
        case WakeCondition::Kind::GameSeconds: entry.wakeAt = clock_.Time() + wake.amount; break;
        case WakeCondition::Kind::RealSeconds: entry.wakeAt = clock_.RealTime() + wake.amount; break;
        case WakeCondition::Kind::Frames:
            // At least one frame: in frame 10, an amount of 0 gives 11, 3 gives 13, and 2.5 gives
            // 12.5, which is reached in frame 13.
            entry.wakeAt = static_cast<double>(clock_.FrameCount()) + std::max(1.0, wake.amount);
            break;
        case WakeCondition::Kind::NextFrame: entry.wakeAt = static_cast<double>(clock_.FrameCount()) + 1; break;
    }
}

bool RoutineScheduler::IsDue(const Entry& entry) const {
    // Nothing wakes in the frame it was suspended in, so a wait of 0 seconds still lasts until the
    // next frame.
    if (clock_.FrameCount() <= entry.suspendedInFrame) return false;
    switch (entry.kind) {
        case WakeCondition::Kind::GameSeconds: return clock_.Time() >= entry.wakeAt - kFrameTimeSlack;
        case WakeCondition::Kind::RealSeconds: return clock_.RealTime() >= entry.wakeAt - kFrameTimeSlack;
        case WakeCondition::Kind::Frames:
        case WakeCondition::Kind::NextFrame: return static_cast<double>(clock_.FrameCount()) >= entry.wakeAt;
    }
    return false;
}

void RoutineScheduler::Discard(Entry& entry) {
    if (entry.coroutine) entry.coroutine.destroy();
    // The emptied handle keeps the destructor or a second Discard from destroying the coroutine
    // twice.
    entry.coroutine = {};
    entry.record.reset();
}

void RoutineScheduler::Stop(const platform::RoutineHandle& handle) {
    auto record = handle.Record().lock();
    if (!record) return;
    for (auto& e : entries_) {
        if (e->record != record) continue;
        e->stopRequested = true;
        // A routine that stops itself is freed once it has suspended; others end now.
        if (!e->running) Discard(*e);
        return;
    }
}

void RoutineScheduler::StopAll(const platform::Component& owner) {
    for (auto& e : entries_) {
        auto o = e->owner.lock();
        // An owner that is already gone locks to null and matches nothing; the sweep takes its
        // entries.
        if (o.get() != &owner) continue;
        e->stopRequested = true;
        if (!e->running) Discard(*e);
    }
}

void RoutineScheduler::ResumeDue() {
    // The count is taken first, so routines started by the ones resumed here wait for a later
    // call.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (!e.coroutine || e.stopRequested || e.owner.expired()) continue;
        if (!IsDue(e)) continue;
        if (!Resume(e)) e.stopRequested = true;
    }
    // Free finished and stopped routines, and those whose owner is gone.
    std::erase_if(entries_, [this](std::unique_ptr<Entry>& e) {
        auto owner = e->owner.lock();
        bool gone = !e->coroutine || e->stopRequested || !owner || platform::ComponentHooks::Destroyed(*owner);
        if (gone && !e->running) {
            Discard(*e);
            return true;
        }
        return false;
    });
}

}  // namespace engine
