#pragma once
// Keeps the routines of one engine and resumes them when their wait is over. Routines belong
// to a component: they end with it, or when its object is deactivated, and stop running as soon
// as its object is destroyed.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace engine {

class FrameClock;
class ComponentLifecycle;

class RoutineScheduler {
public:
    RoutineScheduler(const FrameClock& clock, ComponentLifecycle& lifecycle);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the routine up to its first suspension at once and keeps it if it suspended; on a
    /// destroyed object it does not run at all.
    platform::RoutineHandle Start(platform::Component& owner, platform::Routine routine);
    void Stop(const platform::RoutineHandle& handle);
    void StopAll(const platform::Component& owner);
    /// The routine phase of a frame: resumes every routine whose wait is over.
    void ResumeDue();
    std::size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        std::shared_ptr<platform::RoutineRecord> record;
        platform::Routine::Handle coroutine;
        std::weak_ptr<platform::Component> owner;
        platform::WakeCondition::Kind kind{};
        double wakeAt = 0;            ///< game or real seconds, or a frame number
        std::int64_t suspendedInFrame = 0;
        bool stopRequested = false;
        bool running = false;
    };
    /// Resumes one entry; false when it has finished and must go.
    bool Resume(Entry& entry);
    void Arm(Entry& entry);
    bool IsDue(const Entry& entry) const;
    void Discard(Entry& entry);

    const FrameClock& clock_;
    ComponentLifecycle& lifecycle_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace engine
