// The person names shipped for bots, the checks of a name list, and the draws of a peer's name
// generator.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/MatchScene.h"
#include "content/names/PersonNames.h"
#include "engine/Engine.h"
#include "engine/SeededRandom.h"
#include "tests/support/ErrorWatch.h"

namespace contenttest {
namespace {

TEST(PersonNamesTest, TheShippedListHoldsSomeHundredsOfUsableNames) {
    const auto names = content::DefaultPersonNames();
    // A lower bound, not the exact size, so names can be added or removed without touching this
    // test.
    EXPECT_GE(names->size(), 200u);
    // Each one could go through the checks on its own line.
    for (const std::string& name : *names) EXPECT_EQ(content::ParsePersonNames(name), std::vector<std::string>{name});
}

// One text covers both line endings and both kinds of indentation: the "\r" after "Ann" and the
// tab before "Bo" must not end up in the names.
TEST(PersonNamesTest, CommentsBlankLinesAndSpacesAreSkipped) {
    EXPECT_EQ(content::ParsePersonNames("# people\n\n  Ann \r\n\tBo\n# done\n"), (std::vector<std::string>{"Ann", "Bo"}));
}

// The longest name shown is 24 bytes: it is taken whole.
TEST(PersonNamesTest, ANameOfTheMostBytesIsTaken) {
    const std::string longest = "Abcdefghijklmnopqrstuvwx";
    // Ties the literal to the limit, so changing kMaxPersonNameBytes stops the test here instead
    // of leaving it checking a length that is no longer the boundary. The "TooLong" case below is
    // this name plus one letter, 25 bytes.
    ASSERT_EQ(longest.size(), content::kMaxPersonNameBytes);
    EXPECT_EQ(content::ParsePersonNames("Ann\n" + longest + "\n"), (std::vector<std::string>{"Ann", longest}));
}

// `name` becomes the suffix of the generated test's name, so it must be unique and hold only
// letters and digits.
struct BadList {
    const char* name;
    const char* text;
    const char* error;
};

class PersonNamesBadListTest : public ::testing::TestWithParam<BadList> {};

TEST_P(PersonNamesBadListTest, IsRefusedNamingTheLine) {
    try {
        content::ParsePersonNames(GetParam().text);
        FAIL() << "accepted";
    } catch (const content::NamesError& e) {
        // The whole message is compared, so rewording an error or changing its line count means
        // updating the table.
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
}

// Line numbers count from 1 and include the good lines before the bad one; a list without names
// has no line to blame. A tab is refused only inside a name, since at the edge it is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PersonNamesBadListTest,
    ::testing::Values(BadList{"TooLong", "Ann\nAbcdefghijklmnopqrstuvwxy\n", "line 2: \"Abcdefghijklmnopqrstuvwxy\" is longer than 24 bytes"},
                      BadList{"Markup", "Ann\n<b>Bo</b>\n", "line 2: \"<b>Bo</b>\" holds '<' or '>'"},
                      BadList{"ControlCharacter", "An\tn\n", "line 1: a name holds a control character"},
                      BadList{"Delete", "Ann\nB\x7fo\n", "line 2: a name holds a control character"},
                      BadList{"NicknameSplit", "Bo####7\n", "line 1: \"Bo####7\" holds \"####\""},
                      BadList{"Twice", "Ann\nBo\nAnn\n", "line 3: \"Ann\" is listed twice"},
                      BadList{"Empty", "# nobody\n\n", "names: the list holds no name"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> Draws(engine::Engine& eng, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(eng.Names().PersonName());
    return out;
}

TEST(PersonNamesTest, APeerDrawsNamesFromTheListWithItsSeededGenerator) {
    auto catalog = content::MakeGameCatalog(content::DefaultMap());
    engine::Engine one(content::GameEngineConfig(catalog, 7)), again(content::GameEngineConfig(catalog, 7)),
        other(content::GameEngineConfig(catalog, 8));
    const auto names = content::DefaultPersonNames();

    // One integer draw of the peer's generator picks the name.
    engine::SeededRandom same(7);
    // This draw moves `one` on, so `drawn` below holds its draws 2 to 101. `again` must also draw
    // once before its hundred, or the two sequences would be one apart.
    const std::string first = one.Names().PersonName();
    EXPECT_EQ(first, (*names)[static_cast<std::size_t>(same.Range(0, static_cast<int>(names->size())))]);

    const auto drawn = Draws(one, 100);
    EXPECT_EQ(again.Names().PersonName(), first);
    EXPECT_EQ(Draws(again, 100), drawn) << "the same seed names the same bots";
    EXPECT_NE(Draws(other, 100), drawn);
    const std::set<std::string> distinct(drawn.begin(), drawn.end());
    // Draws may repeat: 100 even draws from 200 names give about 79 different ones, so 60 leaves
    // room for chance.
    EXPECT_GT(distinct.size(), 60u) << "draws spread over the list";
    const std::set<std::string> all(names->begin(), names->end());
    for (const auto& name : distinct) EXPECT_TRUE(all.count(name)) << name;
}

TEST(PersonNamesTest, APeerWithoutNamesDrawsAnEmptyNameAndSaysSo) {
    // Declared before the engine so that it is destroyed after the engine whose log it watches.
    testsupport::ErrorWatch errors;
    engine::Engine eng;
    errors.Watch(eng.Log(), "peer");
    errors.Expect("the name list is empty");
    EXPECT_EQ(eng.Names().PersonName(), "");
    EXPECT_EQ(errors.Count("the name list is empty"), 1u);
    errors.Check();
}

}  // namespace
}  // namespace contenttest
