#include "engine/physics/ContactTracker.h"

namespace engine {

bool ContactTracker::Touch(const Key& key, platform::Component& a, platform::Component& b) {
    auto [it, added] = pairs_.try_emplace(key);
    if (added) it->second.pair = Pair{key, a.weak_from_this(), b.weak_from_this()};
    it->second.seen = true;
    return added;
}

std::vector<ContactTracker::Pair> ContactTracker::EndStep() {
    std::vector<Pair> gone;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (!it->second.seen) {
            gone.push_back(std::move(it->second.pair));
            it = pairs_.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
    return gone;
}

std::vector<ContactTracker::Pair> ContactTracker::Forget(std::uint64_t order) {
    std::vector<Pair> gone;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.a == order || it->first.b == order) {
            gone.push_back(std::move(it->second.pair));
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    return gone;
}

}  // namespace engine
