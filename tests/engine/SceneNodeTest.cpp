#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "tests/support/BareEngine.h"
#include "tests/support/SameBits.h"

namespace {

using platform::Handle;
using platform::Quat;
using platform::SceneObject;

struct SceneNodeTest : ::testing::Test, testsupport::BareEngine {};

using testsupport::SameBits;

// A node handed the same world rotation twice keeps what the first call worked out only while
// nothing it was worked out from changed in between; after each change the second call must give
// what a first call would, bit for bit.
TEST_F(SceneNodeTest, TheSameWorldRotationIsWorkedOutAgainAfterWhatItDependsOnChanged) {
    struct Case {
        std::string between;
        std::function<void(SceneObject& node, SceneObject& parent, SceneObject& other)> change;
    };
    const Case cases[] = {
        {"nothing", [](SceneObject&, SceneObject&, SceneObject&) {}},
        {"the parent turned", [](SceneObject&, SceneObject& parent, SceneObject&) { parent.SetRotation(Quat::Euler(0, 40, 0)); }},
        {"the local rotation was set", [](SceneObject& node, SceneObject&, SceneObject&) { node.SetLocalRotation(Quat::Euler(10, 0, 0)); }},
        {"another parent, turned otherwise",
         [](SceneObject& node, SceneObject&, SceneObject& other) { node.SetParent(Handle<SceneObject>(&other), false); }},
        {"no parent any more", [](SceneObject& node, SceneObject&, SceneObject&) { node.SetParent(nullptr, false); }},
    };
    // Not quite unit, so that normalising it changes its bits.
    const Quat wanted{0.1f, 0.7f, 0.2f, 0.69f};
    for (const Case& c : cases) {
        Boot();
        auto parent = eng->Scenes().CreateObject("parent");
        parent->SetRotation(Quat::Euler(0, 90, 0));
        auto other = eng->Scenes().CreateObject("other");
        other->SetRotation(Quat::Euler(30, 0, 0));
        auto node = eng->Scenes().CreateObject("node");
        node->SetParent(parent, false);
        node->SetRotation(wanted);
        c.change(*node, *parent, *other);
        node->SetRotation(wanted);
        Handle<SceneObject> up = node->Parent();
        const Quat expected = up ? (up->Rotation().Inverse() * wanted.Normalized()).Normalized() : wanted.Normalized();
        EXPECT_TRUE(SameBits(node->LocalRotation(), expected)) << c.between << ": " << node->LocalRotation() << " vs " << expected;
        EXPECT_LT(platform::Angle(node->Rotation(), wanted.Normalized()), 0.01f) << c.between;
    }
}

// A rotation handed over at some other length (a sum of turns, a value read off the wire) turns
// the node's axes without stretching them.
TEST_F(SceneNodeTest, ALocalRotationOfAnyLengthTurnsWithoutStretching) {
    Boot();
    auto node = eng->Scenes().CreateObject("node");
    node->SetLocalRotation(Quat{0, 0, 0, 2});
    EXPECT_NEAR(node->Forward().Length(), 1, 1e-6f);
    node->SetLocalRotation(Quat{0, 0.5f, 0, 0.5f});  // a quarter turn, at a length of 0.71
    EXPECT_NEAR(node->Right().Length(), 1, 1e-6f);
    EXPECT_NEAR(node->Forward().x, 1, 1e-6f);
}

}  // namespace
