#pragma once
// The network views of one peer by view id, and the numbering of new ones: instantiated objects
// take owner actor × 1000 + n (n counting up, never reused within one stay in a room, so a late
// message can never reach a newer object by mistake); scene views take 1 to 999.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/NetworkView.h"

namespace net {

class ViewRegistry {
public:
    /// Registers a view; a scene view (id 0) gets its number here. An error text when the view
    /// cannot be registered (its number is taken, or no scene number is left).
    std::optional<std::string> Register(platform::NetworkView& view);
    void Unregister(platform::NetworkView& view);
    /// The live view with this id, or nullptr (also once its object is being destroyed).
    platform::NetworkView* Find(int viewId) const;
    /// Notes that the instantiated object with this id was destroyed for the whole room (here,
    /// or by the room's word): messages sent to it before their senders heard of that can still
    /// arrive. A copy destroyed here alone is not retired.
    void Retire(int viewId) { retired_.insert(viewId); }
    /// Whether this id was retired in this stay in the room.
    bool Retired(int viewId) const { return retired_.count(viewId) > 0; }
    /// A new id for an object the actor instantiates; 0 when its 999 are used up.
    int NextInstanceId(int actor);
    /// A new stay in a room, with a new actor number: the instance numbering starts again and
    /// the ids of the last stay's objects are forgotten.
    void BeginStay() {
        nextInstance_ = 1;
        retired_.clear();
    }
    /// Live views of instantiated objects (not scene views), in id order.
    std::vector<platform::NetworkView*> InstantiatedViews() const;

private:
    std::map<int, std::weak_ptr<platform::Component>> views_;
    std::set<int> retired_;
    int nextInstance_ = 1;
};

}  // namespace net
