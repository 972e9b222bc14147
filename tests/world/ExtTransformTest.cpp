/*
 * Runs one scenario twice, destroying a list's children at once and then at the end of the frame.
 * In both modes the rows and their descendants count as destroyed right after the call, and one
 * engine frame then frees them, while the container and an unrelated object stay. The modes differ
 * in whether the rows still hang under the container until that frame.
 */
#include <vector>

#include "engine/Engine.h"
#include "platform/Engine.h"
#include "tests/support/ErrorWatch.h"
#include "world/ExtTransform.h"

namespace {

using platform::Handle;
using platform::SceneObject;

TEST(ExtTransform, DestroyChildrenEmptiesTheContainerAtOnceOrAtTheEndOfTheFrame) {
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "at once" : "at the end of the frame");
        engine::Engine eng;
        testsupport::ErrorWatch errors;
        errors.Watch(eng.Log(), "peer");
        auto& scenes = eng.Scenes();
        auto list = scenes.CreateObject("RoomList");
        std::vector<Handle<SceneObject>> rows;
        for (const char* name : {"a", "b", "c"}) {
            rows.push_back(scenes.CreateObject(name));
            rows.back()->SetParent(list, false);
        }
        auto grandchild = scenes.CreateObject("label");
        grandchild->SetParent(rows[1], false);
        auto keeper = scenes.CreateObject("other");

        {
            // DestroyChildren finds its scene through CurrentEngine(), so this engine has to be
            // the current one during the call.
            platform::CurrentEngineScope current(eng);
            world::ExtTransform::DestroyChildren(*list, immediate);
        }
        for (const auto& row : rows) EXPECT_TRUE(row->IsDestroyed()) << row->Name() << ": every child, none skipped";
        EXPECT_TRUE(grandchild->IsDestroyed()) << "with its own children";
        EXPECT_EQ(list->Children().size(), immediate ? 0u : 3u);
        EXPECT_FALSE(scenes.FindByName("a")) << "no lookup finds a destroyed row";

        // The container can be refilled in the same frame.
        auto fresh = scenes.CreateObject("d");
        fresh->SetParent(list, false);
        eng.Frame();
        for (const auto& row : rows) EXPECT_TRUE(row.IsAbsent());
        EXPECT_TRUE(grandchild.IsAbsent());
        // In the deferred case the list held a, b, c and d before Frame(); only d is left after
        // it.
        ASSERT_EQ(list->Children().size(), 1u);
        EXPECT_EQ(list->Children()[0], fresh);
        EXPECT_FALSE(keeper->IsDestroyed());
        EXPECT_FALSE(list->IsDestroyed()) << "the container stays";
        errors.Check();
    }
}

}  // namespace
