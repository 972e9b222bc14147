#pragma once
// Which pairs of colliders touch, from one physics step to the next: the memory behind enter,
// stay and exit. A pair is named by the two colliders' orders (lower first) and whether it is a
// trigger pair, so a collider that turns from solid to trigger leaves one pair and joins another.

#include <compare>
#include <cstdint>
#include <map>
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

    bool Touching(const Key& key) const { return pairs_.contains(key); }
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
    std::map<Key, Entry> pairs_;
};

}  // namespace engine
