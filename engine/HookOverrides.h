#pragma once
// Whether a component's class overrides one of the hooks of platform::Component, so that passes
// over many components (every frame, every contact) can leave out those whose hook is the base's
// empty one. Only engine sources include this.

#include "platform/Component.h"

namespace engine {

/// `Probe` derives from platform::Component only to name its protected hooks; `hook` is one of
/// them as a pointer to a member of Component. With GCC the bound member function gives the
/// address the call would reach, which is the base's empty one unless the class overrides it;
/// the base's address comes from binding the hook to a plain probe, since the unbound pointer to
/// a virtual member holds a table slot and never compares equal. Elsewhere every hook counts as
/// overridden (and is called, doing nothing).
template <class Probe, class Hook>
bool OverridesHook(platform::Component& c, Hook hook) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Fn = void (*)(platform::Component*);
    static Probe plain;
    return reinterpret_cast<Fn>(c.*hook) != reinterpret_cast<Fn>(plain.*hook);
#pragma GCC diagnostic pop
#else
    (void)c;
    (void)hook;
    return true;
#endif
}

}  // namespace engine
