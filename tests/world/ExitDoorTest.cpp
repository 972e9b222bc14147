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

}  // namespace
