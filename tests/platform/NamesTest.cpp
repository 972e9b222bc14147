// Names that content and log lines use: keys named in settings and bindings, and the readable
// names of component types that objects are named after.

#include <gtest/gtest.h>

#include <string>

#include "platform/InputDevice.h"
#include "platform/TypeName.h"

namespace namestest {

struct Plain {};
template <class T>
struct Holder {};

}  // namespace namestest

namespace {

using platform::KeyCode;
using platform::KeyCodeFromName;

TEST(KeyNames, EveryNamedKeyInAnyCaseAndNothingElse) {
    const struct {
        const char* name;
        KeyCode key;
    } cases[] = {
        {"a", KeyCode::A},           {"Z", KeyCode::Z},         {"z", KeyCode::Z},
        {"Escape", KeyCode::Escape}, {"SPACE", KeyCode::Space}, {"return", KeyCode::Return},
        {"Enter", KeyCode::Return},  {"backspace", KeyCode::Backspace}, {"LeftShift", KeyCode::LeftShift},
        {"leftshift", KeyCode::LeftShift},
        {"", KeyCode::None},         {"1", KeyCode::None},      {"{", KeyCode::None},  // the code after z
        {"`", KeyCode::None},                                                          // and before a
        {"shift", KeyCode::None},    {"ab", KeyCode::None},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.key) << '"' << c.name << '"';
}

TEST(TypeNames, TheFullNameHasItsNamespacesAndTheSimpleOneOnlyItsOutermostCut) {
    EXPECT_EQ(platform::FullTypeName<namestest::Plain>(), "namestest::Plain");
    EXPECT_EQ(platform::SimpleTypeName<namestest::Plain>(), "Plain");
    EXPECT_EQ(platform::FullTypeName<namestest::Holder<namestest::Plain>>(), "namestest::Holder<namestest::Plain>");
    EXPECT_EQ(platform::SimpleTypeName<namestest::Holder<namestest::Plain>>(), "Holder<namestest::Plain>");
    EXPECT_EQ(platform::SimpleTypeName<int>(), "int");
}

}  // namespace
