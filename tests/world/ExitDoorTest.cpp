// The exit door is outlined on every peer once the survivor side holds all three items.

#include "match/MatchEvents.h"
#include "platform/OutlineMarker.h"
#include "tests/survivor/SurvivorWorld.h"

namespace {

using namespace survivortest;

TEST(ExitDoor, IsOutlinedForEveryPeerOnceAllItemsAreHeld) {
    SurvivorWorld w(2);
    auto drawn = [&](int on) {
        return w.P(on).engine->Scenes().FindWithTag("ExitDoor").front()->GetComponent<platform::OutlineMarker>()->IsDrawn();
    };
    auto notice = [&](const char* colour) {
        MatchWorld::On(w.P(0), [&](MyGameManager& m) { m.SendMsg(match::texts::PickedUp("Ann", colour, false), 1); });
        w.Advance(0.3);
    };
    notice("Blue");
    notice("Red");
    for (int on : {0, 1}) EXPECT_FALSE(drawn(on));
    notice("Green");
    for (int on : {0, 1}) EXPECT_TRUE(drawn(on));
    notice("Green");  // a later notice shows it again and leaves it on
    for (int on : {0, 1}) EXPECT_TRUE(drawn(on));
}

// The exit door listens only while it is enabled: a door switched off misses the notice, and
// outlines itself at the next one once it is on again.
TEST(ExitDoor, ListensForTheItemsOnlyWhileEnabled) {
    SurvivorWorld w(2);
    // Taken while active: a search by tag skips objects that are switched off.
    const platform::Handle<SceneObject> exit[] = {w.P(0).engine->Scenes().FindWithTag("ExitDoor").front(),
                                                  w.P(1).engine->Scenes().FindWithTag("ExitDoor").front()};
    auto drawn = [&](int on) { return exit[on]->GetComponent<platform::OutlineMarker>()->IsDrawn(); };
    auto notice = [&](const char* colour, bool key = false) {
        MatchWorld::On(w.P(0), [&](MyGameManager& m) { m.SendMsg(match::texts::PickedUp("Ann", colour, key), 1); });
        w.Advance(0.3);
    };
    exit[1]->SetActive(false);
    for (const char* colour : {"Blue", "Red", "Green"}) notice(colour);
    EXPECT_TRUE(drawn(0));
    EXPECT_FALSE(drawn(1));
    exit[1]->SetActive(true);
    EXPECT_FALSE(drawn(1));
    notice("Blue", true);  // any later notice, with all items held, tells it again
    EXPECT_TRUE(drawn(1));
}

}  // namespace
