#pragma once
// How the engine's device services hand a callback to the component that asked for it: between
// frames, only while the component lives, guarded like any hook.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/Component.h"

namespace engine {

/// Runs `callback` for `owner` (a component that is not destroyed) under the hook name `what`.
using ServiceCallbackRunner =
    std::function<void(platform::Component& owner, std::string_view what, const std::function<void()>& callback)>;

/// Calls `callback` through `run` when `owner` still lives; without a runner, directly.
inline void RunFor(const ServiceCallbackRunner& run, const std::weak_ptr<platform::Component>& owner,
                   std::string_view what, const std::function<void()>& callback) {
    auto live = owner.lock();
    if (!live) return;
    if (run) run(*live, what, callback);
    else callback();
}

}  // namespace engine
