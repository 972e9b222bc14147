#include "app/RichText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Case {
    const char* name;
    const char* text;
    bool colour;
    const char* shown;
};

// Test listings (and the test names that ctest takes from them) show the parameter: a name reads
// the same on every run, the bytes of the case do not.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RichText : public ::testing::TestWithParam<Case> {};

TEST_P(RichText, ShowsTheTextForTheTerminal) {
    EXPECT_EQ(app::RichTextForTerminal(GetParam().text, GetParam().colour), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichText,
    ::testing::Values(
        Case{"TagsDroppedWithoutColour", "<color=#FF0000>Ann</color> has been captured", false, "Ann has been captured"},
        Case{"ColourTagBecomesTerminalColour", "<color=#FF0000>Ann</color> has been captured", true,
             "\x1b[38;2;255;0;0mAnn\x1b[39m has been captured"},
        // A closing tag goes back to the colour around it, not to the default.
        Case{"NestedColourRestoresTheOuterOne", "<color=#0000FF>a<color=#00ff00>b</color>c</color>", true,
             "\x1b[38;2;0;0;255ma\x1b[38;2;0;255;0mb\x1b[38;2;0;0;255mc\x1b[39m"},
        // An unclosed colour is closed at the end, so the next line starts in the default.
        Case{"UnclosedColourClosedAtTheEnd", "<color=#FF0000>left open", true,
             "\x1b[38;2;255;0;0mleft open\x1b[39m"},
        Case{"LessThanThatIsNoTagKept", "a < b and <b>bold</b>", false, "a < b and bold"},
        Case{"UnfinishedTagKept", "x <y", false, "x <y"},
        Case{"SizeAndItalicTagsDropped", "<size=20>big</size> and <i>slanted</i>", true, "big and slanted"},
        // A name that carries terminal control sequences cannot drive the terminal.
        Case{"ControlCharactersDropped", "<color=#FF0000>\x1b[2JEve\a</color> has been captured", false,
             "[2JEve has been captured"},
        Case{"DeleteDropped", "<color=#FF0000>Ev\x7f" "e</color> has been captured", false, "Eve has been captured"},
        Case{"ControlCharactersDroppedAfterAnUnfinishedTag", "tail <\x1b]0;title\a", false, "tail <]0;title"}));

}  // namespace
