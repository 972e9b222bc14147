// The enemy's name label on three peers of a running match.

#include "tests/enemy/EnemyFixture.h"

namespace {

using namespace enemytest;

TEST(EnemyName, TheLabelIsHiddenOnTheOwnersDeviceAndShowsTheNameWithoutItsNumberElsewhere) {
    EnemyWorld w;
    EXPECT_FALSE(w.Part(*w.owner, "NameLabel").ActiveSelf());
    for (Peer* p : w.others) {
        SCOPED_TRACE(p->name);
        SceneObject& label = w.Part(*p, "NameLabel");
        EXPECT_TRUE(label.ActiveInHierarchy());
        EXPECT_EQ(label.GetComponent<platform::TextLabel>()->Text(), w.owner->name);  // nickname "<name>####1"
    }
}

}  // namespace
