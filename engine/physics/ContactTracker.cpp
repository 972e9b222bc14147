#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <utility>

namespace engine {

std::size_t ContactTracker::Find(const Key& key) const {
    std::size_t i = hint_;
    if (i > pairs_.size() || (i > 0 && !(pairs_[i - 1].pair.key < key))) {
        i = static_cast<std::size_t>(
            std::lower_bound(pairs_.begin(), pairs_.end(), key,
                             [](const Entry& e, const Key& k) { return e.pair.key < k; }) -
            pairs_.begin());
    } else {
        while (i < pairs_.size() && pairs_[i].pair.key < key) ++i;
    }
    hint_ = i;
    return i;
}

bool ContactTracker::Touch(const Key& key, platform::Component& a, platform::Component& b) {
    const std::size_t i = Find(key);
    if (i < pairs_.size() && pairs_[i].pair.key == key) {
        pairs_[i].seen = true;
        return false;
    }
    pairs_.insert(pairs_.begin() + static_cast<std::ptrdiff_t>(i),
                  Entry{Pair{key, a.weak_from_this(), b.weak_from_this()}, true});
    return true;
}

template <class Gone>
std::vector<ContactTracker::Pair> ContactTracker::TakeOut(Gone gone) {
    std::vector<Pair> out;
    auto kept = pairs_.begin();
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
        if (gone(*it)) {
            out.push_back(std::move(it->pair));
        } else {
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
    }
    pairs_.erase(kept, pairs_.end());
    return out;
}

std::vector<ContactTracker::Pair> ContactTracker::EndStep() {
    return TakeOut([](Entry& e) { return !std::exchange(e.seen, false); });
}

std::vector<ContactTracker::Pair> ContactTracker::Forget(std::uint64_t order) {
    return TakeOut([order](const Entry& e) { return e.pair.key.a == order || e.pair.key.b == order; });
}

}  // namespace engine
