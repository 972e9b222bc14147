// What the enemy's calls do with bad input on three peers of a running match: a remote call with
// the wrong arguments, a call that reaches a peer whose copy of the enemy is gone, and a bat
// volume without its swing. Each is dropped with one error line where it happens.

#include "enemy/BatManager.h"
#include "tests/enemy/EnemyFixture.h"

namespace {

using namespace enemytest;
using enemy::BatAttack;
using enemy::EnemyHealth;
using platform::Animator;
using platform::NetworkValue;

int Count(EnemyWorld& w, Peer& p, int trigger) { return w.On<Animator>(p).TriggerCount(trigger); }

TEST(EnemyBadInput, ASwingOrStunCallWithArgumentsIsRefusedBeforeItIsSent) {
    struct Case {
        const char* name;
        NetworkValue argument;
        int trigger;
    } cases[] = {
        {"RPC_Bat", NetworkValue::Int32(3), BatAttack::Attack},
        {"RPC_StoneHit", NetworkValue::String("stone"), EnemyHealth::Hurt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyWorld w;
        w.errors.Expect(std::string("remote call ") + c.name);
        for (auto& sender : w.peers) {
            platform::CurrentEngineScope current(*sender->engine);
            w.Enemy(*sender).GetComponent<platform::NetworkView>()->CallRemote(c.name, platform::RemoteTarget::All, c.argument);
        }
        w.Advance(1);
        EXPECT_EQ(w.errors.Count(c.name), w.peers.size()) << "one line on each sender";
        for (auto& p : w.peers) {
            SCOPED_TRACE(p->name);
            EXPECT_EQ(p->Errors(c.name), 1u);
            EXPECT_EQ(Count(w, *p, c.trigger), 0);
        }
        EXPECT_FALSE(w.On<EnemyHealth>(*w.owner).IsHurt());
        EXPECT_EQ(w.On<platform::LocomotionController>(*w.owner).WalkSpeed(), MatchWorld::M(*w.owner).EnemySpeed());
    }
}

TEST(EnemyBadInput, ASwingAndAStunReachingAPeerWhoseCopyIsGoneAreDroppedThereWithOneLineEach) {
    EnemyWorld w;
    Peer& gone = *w.others[0];
    Peer& seeing = *w.others[1];
    gone.engine->Scenes().Destroy(w.Enemy(gone));
    w.Advance(0.1);
    w.errors.Expect("to unknown view");
    w.PressB();
    w.Advance(1);
    w.Throw(*w.owner);
    w.Advance(0.5);
    EXPECT_EQ(gone.Errors("remote call RPC_Bat from"), 1u);
    EXPECT_EQ(gone.Errors("remote call RPC_StoneHit from"), 1u);
    EXPECT_EQ(w.errors.Lines().size(), 2u);
    for (Peer* p : {w.owner, &seeing}) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(Count(w, *p, BatAttack::Attack), 1);
        EXPECT_EQ(Count(w, *p, EnemyHealth::Hurt), 1);
    }
}

TEST(EnemyBadInput, ABatVolumeWithoutItsSwingReportsItOnceAndHitsNothing) {
    EnemyWorld w;
    w.Part(*w.owner, "Bat").GetComponent<enemy::BatManager>()->BatAttack.Reset();
    w.errors.Expect("has no swing to serve");
    auto logs = w.Survivors(1.2f);  // inside the bat from now on: a contact every step
    w.PressB();
    w.Advance(2);
    EXPECT_EQ(w.owner->Errors("has no swing to serve"), 1u);
    EXPECT_EQ(w.errors.Lines().size(), 1u);
    for (std::size_t i = 0; i < w.peers.size(); ++i)
        EXPECT_EQ(logs[i]->hits.size(), w.peers[i].get() == w.owner ? 0u : 1u) << w.peers[i]->name;
}

}  // namespace
