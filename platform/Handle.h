#pragma once
// Weak handles to scene objects and components. The scene owns every object; gameplay keeps
// handles, which turn absent the moment their object is destroyed, so a stale reference is never
// a dangling pointer.

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace platform {

/// Thrown when gameplay reaches through an absent handle. The engine catches it around every
/// hook it calls, writes one error line to the log and carries on with the next hook.
class MissingObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    explicit Handle(std::weak_ptr<T> target) : target_(std::move(target)), raw_(target_.lock().get()) {}
    Handle(const std::shared_ptr<T>& target) : target_(target), raw_(target.get()) {}
    /// From a live object or component the scene owns (anything shared from the scene).
    explicit Handle(T* target) {
        if (!target) return;
        auto shared = std::static_pointer_cast<T>(target->shared_from_this());
        target_ = shared;
        raw_ = shared.get();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : target_(other.Weak()), raw_(other.Get()) {}

    /// The target, or nullptr once it has been destroyed. Valid until the end of the current hook.
    /// Read through the plain pointer while the weak link holds: no lock and release of a shared
    /// count on each of the many calls a frame (a peer's objects are only ever used by its thread).
    T* Get() const { return target_.expired() ? nullptr : raw_; }
    explicit operator bool() const { return !target_.expired(); }
    bool IsAbsent() const { return target_.expired(); }

    /// Reaches the target; throws MissingObjectError when it is absent.
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    const std::weak_ptr<T>& Weak() const { return target_; }
    void Reset() {
        target_.reset();
        raw_ = nullptr;
    }

    /// Two handles are equal when they name the same live target, or are both absent.
    template <class U>
    bool operator==(const Handle<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return IsAbsent(); }

private:
    T& Checked() const {
        T* p = Get();
        if (!p) throw MissingObjectError("reference to a destroyed or missing object");
        return *p;
    }
    std::weak_ptr<T> target_;
    T* raw_ = nullptr;  ///< the target's address; read only while `target_` holds
};

/// A handle of a derived type, absent when the target is not a `T`.
template <class T, class U>
Handle<T> HandleCast(const Handle<U>& from) {
    return Handle<T>(std::dynamic_pointer_cast<T>(from.Weak().lock()));
}

}  // namespace platform
