/*
 * Merges each step's new contacts into the sorted list of touching pairs and hands back those that
 * ended. BeginStep resets the cursor and count that Touched and Touch advance, Begin queues pairs
 * absent from the list, and EndStep folds the queue in. Forget edits the list between steps.
 */
#include "engine/physics/ContactTracker.h"

#include <utility>

namespace engine {

void ContactTracker::BeginStep() {
    assert(!open_);
    open_ = true;
    // A new number makes the marks of earlier steps stale without a walk over the list.
    ++step_;
    cursor_ = 0;
    seen_ = 0;
    added_.clear();
}

void ContactTracker::Begin(const Key& key, platform::Component& a, platform::Component& b) {
    assert(added_.empty() || added_.back().pair.key < key);
    added_.push_back({Pair{key, a.weak_from_this(), b.weak_from_this()}, step_});
}

std::vector<ContactTracker::Pair> ContactTracker::EndStep() {
    assert(open_);
    open_ = false;
    std::vector<Pair> gone;
    // Most steps touch the very pairs of the step before.
    if (added_.empty() && seen_ == pairs_.size()) return gone;
    std::vector<Entry>& kept = kept_;
    kept.clear();
    auto add = added_.begin();
    for (Entry& entry : pairs_) {
        if (entry.seenStep != step_) {
            gone.push_back(std::move(entry.pair));
            continue;
        }
        // With old keys 2, 5, 9, where 5 went untouched, and 7 new: 2 stays, 5 goes out, 7 slips
        // in before 9.
        for (; add != added_.end() && add->pair.key < entry.pair.key; ++add) kept.push_back(std::move(*add));
        kept.push_back(std::move(entry));
    }
    for (; add != added_.end(); ++add) kept.push_back(std::move(*add));
    std::swap(pairs_, kept);
    kept.clear();
    added_.clear();
    return gone;
}

std::vector<ContactTracker::Pair> ContactTracker::Forget(std::uint64_t order) {
    assert(!open_);
    std::vector<Pair> gone;
    std::size_t to = 0;
    for (std::size_t from = 0; from < pairs_.size(); ++from) {
        Entry& entry = pairs_[from];
        if (entry.pair.key.a == order || entry.pair.key.b == order) {
            gone.push_back(std::move(entry.pair));
        } else {
            // Survivors slide down in order, which the next step's forward-only cursor relies on.
            if (to != from) pairs_[to] = std::move(entry);
            ++to;
        }
    }
    pairs_.resize(to);
    return gone;
}

}  // namespace engine
