#include <gtest/gtest.h>

#include "match/MatchClock.h"
#include "match/MatchEvents.h"
#include "match/PickUpNotice.h"

namespace {

using match::PickUpKind;

TEST(FormatClock, ShowsOneSecondMoreThanIsLeft) {
    struct Case {
        float seconds;
        const char* shown;
    } cases[] = {{499.3f, "08:20"}, {0.4f, "00:01"}, {500.0f, "08:21"}, {59.0f, "01:00"}, {0.0f, "00:01"},
                 {3.0f, "00:04"}, {-0.01f, "00:00"},
                 // Late in a minute: whole minutes are counted down, not rounded.
                 {44.2f, "00:45"}, {89.9f, "01:30"}};
    for (const auto& c : cases) EXPECT_EQ(match::FormatClock(c.seconds), c.shown) << c.seconds;
}

// The texts travel between peers and are read back from the wire, so each reads exactly so.
TEST(MatchTexts, TheSendersLinesReadWordForWord) {
    struct Case {
        std::string built, reads;
    } cases[] = {
        {match::texts::Captured("Ann"), "<color=#FF0000>Ann</color> has been captured"},
        {match::texts::PickedUp("Ann", "Blue", true), "<color=#FF0000>Ann</color> has picked up Blue key"},
        {match::texts::PickedUp("Ann", "Green", false), "<color=#FF0000>Ann</color> has picked up Green item"},
        {match::texts::kRescueStarted, "<color=#FF0000>Someone is trying to rescue Prisoners</color>"},
        {match::texts::kReleasedAll, "released all"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.reads);
}

TEST(ReadPickUp, KeysBeforeItemsInColourOrder) {
    struct Case {
        std::string notice;
        bool found;
        PickUpKind kind;
        int colour;
    } cases[] = {
        {match::texts::PickedUp("Ann", "Blue", true), true, PickUpKind::Key, 1},
        {match::texts::PickedUp("Ann", "Green", false), true, PickUpKind::Item, 3},
        {match::texts::PickedUp("Ann", "", true), false, {}, 0},
        {match::texts::kRescueStarted, false, {}, 0},
        {"Blue key", false, {}, 0},  // not a pick-up notice at all
        // A name that holds a phrase marks nothing; only what was picked up counts.
        {match::texts::PickedUp("Blue key", "Red", true), true, PickUpKind::Key, 2},
        {match::texts::PickedUp("Red item</color> has picked up Blue key", "Green", false), true, PickUpKind::Item, 3},
        {match::texts::PickedUp("Ann", "blue", true), false, {}, 0},  // case-sensitive
        // More than one phrase after the marker: a key before an item, Blue before Red before Green.
        {match::texts::PickedUp("Ann", "Blue item and Red", true), true, PickUpKind::Key, 2},
        {match::texts::PickedUp("Ann", "Green key, Blue", true), true, PickUpKind::Key, 1},
        {match::texts::PickedUp("Ann", "Green item, Red", false), true, PickUpKind::Item, 2},
    };
    for (const auto& c : cases) {
        auto got = match::ReadPickUp(c.notice);
        ASSERT_EQ(got.has_value(), c.found) << c.notice;
        if (!got) continue;
        EXPECT_EQ(got->kind, c.kind) << c.notice;
        EXPECT_EQ(got->colour, c.colour) << c.notice;
    }
}

TEST(RemoveEvery, TakesTheWordOutEverywhereIncludingTheName) {
    EXPECT_EQ(match::RemoveEvery(match::texts::PickedUp("Redford", "Red", false), "Red"),
              "<color=#FF0000>ford</color> has picked up  item");
    // Side by side, each goes: what follows a removed word is looked at from where it now stands.
    EXPECT_EQ(match::RemoveEvery(match::texts::PickedUp("RedRed", "Red", false), "Red"),
              "<color=#FF0000></color> has picked up  item");
    EXPECT_EQ(match::RemoveEvery("abc", ""), "abc");
}

}  // namespace
