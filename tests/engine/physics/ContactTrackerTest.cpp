// The contact memory against a plain model of it (a set of the pairs that touched last step):
// over many steps of random pairs touching, some ending, some colliders leaving between steps,
// it says which pairs touched before, which begin, and which ended, in key order.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/ContactTracker.h"

namespace {

using engine::ContactTracker;
using Key = ContactTracker::Key;

std::vector<Key> Keys(const std::vector<ContactTracker::Pair>& pairs) {
    std::vector<Key> keys;
    for (const auto& p : pairs) keys.push_back(p.key);
    return keys;
}

TEST(ContactTracker, AgreesWithAPlainSetOverRandomSteps) {
    constexpr std::uint64_t kColliders = 7;
    std::vector<std::shared_ptr<platform::Component>> colliders;
    for (std::uint64_t i = 0; i <= kColliders; ++i) colliders.push_back(std::make_shared<platform::Component>());
    // Every pair of colliders, solid and trigger, in key order.
    std::vector<Key> all;
    for (std::uint64_t a = 1; a <= kColliders; ++a)
        for (std::uint64_t b = a + 1; b <= kColliders; ++b) {
            all.push_back({a, b, false});
            all.push_back({a, b, true});
        }

    std::mt19937 random(7);
    ContactTracker tracker;
    std::set<Key> before;  // the model: the pairs that touched in the last step
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Pairs asked about this step (one of a pair's two kinds at most), and which touch.
        // Runs of steps keep the same pairs touching, as a scene mostly does.
        const int churn = static_cast<int>(random() % 5);
        tracker.BeginStep();
        std::set<Key> now;
        for (std::size_t i = 0; i < all.size(); i += 2) {
            const Key& solid = all[i];
            const Key& trigger = all[i + 1];
            const Key* asked = nullptr;
            bool touches = false;
            if (churn <= 1) {  // the pairs of before: all of them again, or some end and none begins
                if (before.contains(solid)) asked = &solid;
                if (before.contains(trigger)) asked = &trigger;
                touches = asked != nullptr && (churn == 0 || random() % 3 != 0);
            } else {
                const unsigned r = static_cast<unsigned>(random() % 6);
                if (r >= 2) asked = r % 2 ? &solid : &trigger;
                touches = r >= 3;
            }
            if (!asked) continue;
            const bool was = before.contains(*asked);
            EXPECT_EQ(tracker.Touched(*asked), was);
            if (!touches) continue;
            EXPECT_EQ(tracker.Touch(*asked, *colliders[asked->a], *colliders[asked->b]), !was);
            now.insert(*asked);
        }
        std::vector<Key> gone;
        std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
        const auto ended = tracker.EndStep();
        EXPECT_EQ(Keys(ended), gone);
        for (const auto& p : ended) {
            EXPECT_EQ(p.a.lock(), colliders[p.key.a]);
            EXPECT_EQ(p.b.lock(), colliders[p.key.b]);
        }
        before = std::move(now);
        EXPECT_EQ(tracker.Size(), before.size());

        // Now and then a collider leaves between steps.
        if (random() % 5 == 0) {
            const std::uint64_t leaving = 1 + random() % kColliders;
            std::vector<Key> forgotten;
            for (auto it = before.begin(); it != before.end();) {
                if (it->a == leaving || it->b == leaving) {
                    forgotten.push_back(*it);
                    it = before.erase(it);
                } else {
                    ++it;
                }
            }
            EXPECT_EQ(Keys(tracker.Forget(leaving)), forgotten);
        }
    }
}

// The cheap steps: the very same pairs touch again, or one of them stops while another begins.
TEST(ContactTracker, AStepThatTouchesTheSamePairsEndsNoneAndOneThatSwapsEndsOne) {
    auto x = std::make_shared<platform::Component>(), y = std::make_shared<platform::Component>();
    const Key k12{1, 2, false}, k13{1, 3, true}, k23{2, 3, false};
    ContactTracker tracker;
    auto step = [&](const std::vector<Key>& touching) {
        tracker.BeginStep();
        std::vector<bool> entered;
        for (const Key& k : touching) {
            tracker.Touched(k);
            entered.push_back(tracker.Touch(k, *x, *y));
        }
        return std::make_pair(entered, Keys(tracker.EndStep()));
    };
    EXPECT_EQ(step({k12, k13}).first, (std::vector<bool>{true, true}));
    const auto same = step({k12, k13});
    EXPECT_EQ(same.first, (std::vector<bool>{false, false}));
    EXPECT_TRUE(same.second.empty());
    // As many pairs as before, one of them new: the one left out ends.
    const auto swapped = step({k12, k23});
    EXPECT_EQ(swapped.first, (std::vector<bool>{false, true}));
    EXPECT_EQ(swapped.second, (std::vector<Key>{k13}));
    EXPECT_EQ(step({k23}).second, (std::vector<Key>{k12}));
    EXPECT_EQ(step({}).second, (std::vector<Key>{k23}));
    EXPECT_EQ(tracker.Size(), 0u);
}

}  // namespace
