#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   platform::Routine Blink() { co_await platform::Wait(0.5); label.SetActive(false); }
//   handle = StartRoutine(Blink());
//
// A routine runs at once up to its first co_await, then resumes in the routine phase of a later
// frame. It ends when it returns, when it is stopped through its handle, or when its component or
// object is destroyed (its frame is freed then, so locals must not outlive the component).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

namespace platform {

/// When a suspended routine wants to go on.
struct WakeCondition {
    enum class Kind { NextFrame, GameSeconds, RealSeconds, Frames };
    Kind kind = Kind::NextFrame;
    double amount = 0;  ///< seconds for the two time kinds, a frame count for Frames
};

class Routine {
public:
    struct promise_type {
        WakeCondition wake;
        std::exception_ptr failure;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = other.handle_;
            other.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    /// Hands the coroutine over to a scheduler, which then owns its frame.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

namespace detail {
struct WakeAwaiter {
    WakeCondition condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wake = condition; }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes once `seconds` of scaled game time have passed, never in the same frame.
inline detail::WakeAwaiter Wait(double seconds) {
    return {{WakeCondition::Kind::GameSeconds, seconds}};
}
/// Resumes once `seconds` of unscaled real time have passed, never in the same frame.
inline detail::WakeAwaiter WaitRealtime(double seconds) {
    return {{WakeCondition::Kind::RealSeconds, seconds}};
}
/// Resumes in the next frame.
inline detail::WakeAwaiter NextFrame() { return {{WakeCondition::Kind::NextFrame, 0}}; }
/// Resumes `frames` frames later (at least one).
inline detail::WakeAwaiter WaitFrames(int frames) {
    return {{WakeCondition::Kind::Frames, static_cast<double>(frames)}};
}

/// What the scheduler keeps of a started routine; handles watch it.
struct RoutineRecord {
    std::uint64_t id = 0;
};

/// Names a started routine. Empty by default; IsRunning turns false when the routine ends,
/// is stopped or its owner goes.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineRecord> record) : record_(std::move(record)) {}
    bool IsRunning() const { return !record_.expired(); }
    explicit operator bool() const { return IsRunning(); }
    const std::weak_ptr<RoutineRecord>& Record() const { return record_; }

private:
    std::weak_ptr<RoutineRecord> record_;
};

}  // namespace platform
