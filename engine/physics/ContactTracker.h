#pragma once
// Which pairs of colliders touch, from one physics step to the next: the memory behind enter,
// stay and exit. A pair is named by the two colliders' orders (lower first) and whether it is a
// trigger pair, so a collider that turns from solid to trigger leaves one pair and joins another.

#include <compare>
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
        auto operator<=>(const Key&) const = default;
    };
    struct Pair {
        Key key;
        std::weak_ptr<platform::Component> a, b;  ///< the colliders, in key order
    };

    bool Touching(const Key& key) const {
        const std::size_t i = Find(key);
        return i < pairs_.size() && pairs_[i].pair.key == key;
    }
    /// Records that the pair touches in this step; true when it did not in the last one. `a`
    /// and `b` are shared from the scene.
    bool Touch(const Key& key, platform::Component& a, platform::Component& b);
    /// Ends the step: the pairs that touched before and were not touched in it, now forgotten.
    std::vector<Pair> EndStep();
    /// Forgets every pair of the collider of `order`, and returns them.
    std::vector<Pair> Forget(std::uint64_t order);

private:
    struct Entry {
        Pair pair;
        bool seen = false;
    };
    /// The index of the first entry whose key is not below `key`. A step asks in key order, so
    /// the search walks on from the last answer where it can.
    std::size_t Find(const Key& key) const;
    /// Moves the entries `gone` picks out to the returned list, keeping the others in order.
    template <class Gone>
    std::vector<Pair> TakeOut(Gone gone);
    /// By key: a step looks a pair up for each of its candidates, and few pairs begin or end.
    std::vector<Entry> pairs_;
    /// Where the last Find ended. Only a start: Find checks that the entry before it is below
    /// the key asked for, so changes to the list need not touch it.
    mutable std::size_t hint_ = 0;
};

}  // namespace engine
