#pragma once
// The network views of one peer by view id, and the numbering of new ones: instantiated objects
// take owner actor × 1000 + n (n counting up, never reused within one stay in a room, so a late
// message can never reach a newer object by mistake); scene views take 1 to 999.

#include <map>
#include <memory>
#include <optional>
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
    /// A new id for an object the actor instantiates; 0 when its 999 are used up.
    int NextInstanceId(int actor);
    /// Starts the instance numbering again (a new stay in a room, with a new actor number).
    void ResetInstanceIds() { nextInstance_ = 1; }
    /// Live views of instantiated objects (not scene views), in id order.
    std::vector<platform::NetworkView*> InstantiatedViews() const;

private:
    std::map<int, std::weak_ptr<platform::Component>> views_;
    int nextInstance_ = 1;
};

}  // namespace net
