#pragma once
// Which pairs of colliders touch, from one physics step to the next: the memory behind enter,
// stay and exit. A pair is named by the two colliders' orders (lower first) and whether it is a
// trigger pair, so a collider that turns from solid to trigger leaves one pair and joins another.
//
// A step asks about its pairs in key order, and from one step to the next nearly the same pairs
// touch: the pairs are a list in key order that a step walks along once, marking those touched
// again, and it is rebuilt only when a pair begins or ends.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Component.h"

namespace engine {

class ContactTracker {
public:
    struct Key {
        std::uint64_t a = 0, b = 0;
        bool trigger = false;
        bool operator==(const Key&) const = default;
        bool operator<(const Key& o) const {
            if (a != o.a) return a < o.a;
            if (b != o.b) return b < o.b;
            return trigger < o.trigger;
        }
    };
    struct Pair {
        Key key;
        std::weak_ptr<platform::Component> a, b;  ///< the colliders, in key order
    };

    /// Starts a step: its pairs are then asked about through Touched and Touch, in increasing
    /// key order, each at most once, until EndStep.
    void BeginStep();
    /// Whether the pair touched in the last step.
    bool Touched(const Key& key) {
        assert(open_);
        while (cursor_ < pairs_.size() && pairs_[cursor_].pair.key < key) ++cursor_;
        return cursor_ < pairs_.size() && pairs_[cursor_].pair.key == key;
    }
    /// Records that the pair touches in this step; true when it did not in the last one. Called
    /// right after Touched with the same key. `a` and `b` are shared from the scene.
    bool Touch(const Key& key, platform::Component& a, platform::Component& b) {
        assert(open_);
        if (cursor_ < pairs_.size() && pairs_[cursor_].pair.key == key) {
            Entry& entry = pairs_[cursor_];
            if (entry.seenStep != step_) {
                entry.seenStep = step_;
                ++seen_;
            }
            return false;
        }
        Begin(key, a, b);
        return true;
    }
    /// Ends the step: the pairs that touched before and were not touched in it, now forgotten,
    /// in key order.
    std::vector<Pair> EndStep();
    /// Forgets every pair of the collider of `order`, and returns them in key order. Not
    /// within a step.
    std::vector<Pair> Forget(std::uint64_t order);
    /// How many pairs touched in the last step.
    std::size_t Size() const { return pairs_.size(); }

private:
    /// Touch of a pair that did not touch in the last step.
    void Begin(const Key& key, platform::Component& a, platform::Component& b);

    struct Entry {
        Pair pair;
        std::uint64_t seenStep = 0;  ///< the last step that touched it
    };
    /// The pairs that touched in the last step, in key order.
    std::vector<Entry> pairs_;
    /// The pairs that began touching in this step, in key order (asked in that order).
    std::vector<Entry> added_;
    std::vector<Entry> kept_;  ///< scratch of EndStep
    std::size_t cursor_ = 0;  ///< pairs_ before it have keys below the last one asked about
    std::size_t seen_ = 0;    ///< pairs_ touched again in this step
    std::uint64_t step_ = 0;  ///< numbers the steps, for Entry::seenStep
    bool open_ = false;
};

}  // namespace engine
