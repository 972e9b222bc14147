/*
 * Keeps weak references to views by id and hands out the ids. One number range serves both kinds:
 * below kPerActor lie scene views, from there on instantiated ones. Lookups go through Live, so an
 * entry whose view is gone counts as free.
 */
#include "net/ViewRegistry.h"

#include "platform/SceneObject.h"

namespace net {

namespace {
constexpr int kPerActor = platform::NetworkView::kSceneViewLimit;

// The cast holds because Register stores nothing but NetworkViews. The result is a bare pointer
// that keeps nothing alive, so use it at once and do not store it.
platform::NetworkView* Live(const std::weak_ptr<platform::Component>& weak) {
    auto locked = weak.lock();
    auto* view = static_cast<platform::NetworkView*>(locked.get());
    if (!view || platform::ComponentHooks::Destroyed(*view) || view->Object().IsDestroyed()) return nullptr;
    return view;
}
}  // namespace

std::optional<std::string> ViewRegistry::Register(platform::NetworkView& view) {
    int id = view.ViewId();
    if (id == 0) {
        const int wanted = platform::NetworkViewHooks::RequestedSceneViewId(view);
        if (wanted != 0) {
            if (wanted < 1 || wanted >= kPerActor) return "scene view number " + std::to_string(wanted) + " is not 1 to 999";
            if (Find(wanted)) return "scene view number " + std::to_string(wanted) + " is taken";
            id = wanted;
        } else {
            // Takes the lowest free number, so peers that register the same scene views in the
            // same order number them alike.
            for (int n = 1; n < kPerActor && id == 0; ++n)
                if (!Find(n)) id = n;
            if (id == 0) return "no scene view number is left";
        }
        platform::NetworkViewHooks::AssignIdentity(view, id, 0, true);
    } else if (Find(id)) {
        return "view " + std::to_string(id) + " is taken";
    }
    views_[id] = std::static_pointer_cast<platform::Component>(view.shared_from_this());
    return std::nullopt;
}

void ViewRegistry::Unregister(platform::NetworkView& view) {
    auto it = views_.find(view.ViewId());
    // A newer view may have taken over a dead one's number; the comparison keeps the old view from
    // removing it.
    if (it != views_.end() && it->second.lock().get() == &view) views_.erase(it);
}

platform::NetworkView* ViewRegistry::Find(int viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : Live(it->second);
}

int ViewRegistry::NextInstanceId(int actor) {
    if (nextInstance_ >= kPerActor || actor <= 0) return 0;
    // Actor 2 gets 2001, 2002 and so on up to 2999, then 0.
    return actor * kPerActor + nextInstance_++;
}

std::vector<platform::NetworkView*> ViewRegistry::InstantiatedViews() const {
    std::vector<platform::NetworkView*> out;
    for (const auto& [id, weak] : views_)
        if (id >= kPerActor)
            if (auto* view = Live(weak)) out.push_back(view);
    return out;
}

}  // namespace net
