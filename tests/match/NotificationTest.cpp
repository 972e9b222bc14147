// The match's multicast notifications: handlers run in the order added, and a handler that
// subscribes or unsubscribes during a firing changes the next firing, not this one's remainder
// beyond the handlers it removed.

#include <gtest/gtest.h>

#include <string>

#include "match/Notification.h"

namespace {

using match::Notification;

TEST(Notification, CallsTheHandlersInTheOrderAddedUntilTheyAreRemoved) {
    Notification n;
    std::string calls;
    auto a = n.Add([&] { calls += 'a'; });
    auto b = n.Add([&] { calls += 'b'; });
    auto c = n.Add([&] { calls += 'c'; });
    n.Fire();
    EXPECT_EQ(calls, "abc");

    n.Remove(b);
    EXPECT_FALSE(b) << "the subscription is spent";
    n.Remove(b);  // a spent one removes nothing more
    Notification::Subscription none;
    n.Remove(none);
    calls.clear();
    n.Fire();
    EXPECT_EQ(calls, "ac");
    EXPECT_EQ(n.Count(), 2u);
    EXPECT_TRUE(a);
    EXPECT_TRUE(c);
}

TEST(Notification, AHandlerRemovedDuringAFiringIsNotCalledAndOneAddedWaitsForTheNext) {
    Notification n;
    std::string calls;
    Notification::Subscription second, added;
    n.Add([&] {
        calls += '1';
        n.Remove(second);  // as a bot that unsubscribes another on the game-over
        if (!added) added = n.Add([&] { calls += '+'; });
    });
    second = n.Add([&] { calls += '2'; });
    n.Add([&] { calls += '3'; });
    n.Fire();
    EXPECT_EQ(calls, "13");
    calls.clear();
    n.Fire();
    EXPECT_EQ(calls, "13+");
}

}  // namespace
