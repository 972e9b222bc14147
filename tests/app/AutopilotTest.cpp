// The autopilot plays a human player's character through input alone, on the loopback network
// in virtual time: a survivor takes keys by touch, opens the door of a held key and collects the
// item behind it, frees prisoners at the cage key and throws at a hunter close in front; a hunter
// finds, chases and captures a survivor, and leaves one it cannot reach for another; on a touch
// screen the throw and the swing come from the on-screen buttons; and a match of one of each ends
// before its clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/autopilot/Autopilot.h"
#include "content/MapData.h"
#include "enemy/EnemyHealth.h"
#include "platform/Button.h"
#include "match/MatchEvents.h"
#include "survivor/Throw.h"
#include "tests/enemy/EnemyFixture.h"
#include "tests/survivor/SurvivorWorld.h"

namespace {

using match::MyGameManager;
using matchtest::MatchWorld;
using platform::SceneObject;
using platform::Vec3;
using survivortest::SurvivorWorld;

app::Autopilot& Pilot(nettest::Peer& peer, bool onlyWhileRunning = true, bool touchScreen = false) {
    app::AutopilotOptions options;
    options.onlyWhileRunning = onlyWhileRunning;
    options.touchScreen = touchScreen;
    return *app::AttachAutopilot(*peer.engine, options);
}

/// Counts the taps that reach the on-screen button `name` of `character`.
std::shared_ptr<int> CountTaps(platform::SceneObject& character, const char* name) {
    auto taps = std::make_shared<int>(0);
    for (const auto& button : character.GetComponentsInChildren<platform::Button>(true))
        if (button->Object().Name() == name) button->AddClickHandler([taps] { ++*taps; });
    return taps;
}

int Live(SurvivorWorld& w, int on, const char* tag) {
    int count = 0;
    for (const auto& o : w.P(on).engine->Scenes().FindWithTag(tag))
        if (o && !o->IsDestroyed()) ++count;
    return count;
}

bool DoorOpen(nettest::Peer& peer, const char* name) {
    for (const auto& o : peer.engine->Scenes().FindWithTag("Door"))
        if (o && o->Name() == name)
            for (const auto& c : o->GetComponentsInChildren<platform::Collider>(true))
                if (c && !c->IsTrigger()) return false;
    return true;
}

std::string Label(nettest::Peer& peer, const char* name) {
    for (const auto& l : peer.engine->Scenes().FindComponentsOfType<platform::TextLabel>())
        if (l && l->Object().Name() == name) return l->Text();
    return {};
}

TEST(Autopilot, ASurvivorFindsTheThreeKeysAndTakesThemByTouch) {
    SurvivorWorld w(2);
    ASSERT_EQ(Live(w, 0, "Key"), 3);
    Pilot(w.P(1), false);
    EXPECT_TRUE(w.Until([&] { return Live(w, 0, "Key") == 0; }, 300));
    const std::string keys = Label(w.P(0), "Keys");
    for (const char* colour : {"Blue", "Red", "Green"}) EXPECT_NE(keys.find(colour), std::string::npos) << keys;
    for (const std::string& notice : w.Texts(0, MyGameManager::TopMessageEventCode))
        EXPECT_NE(notice.find("<color=#FF0000>p2</color> has picked up"), std::string::npos) << notice;
}

TEST(Autopilot, ASurvivorOpensOnlyTheDoorOfAHeldKeyAndCollectsTheItemBehindIt) {
    SurvivorWorld w(2);
    // The side holds the blue key alone; the pilot starts in the open map, keys out of its way.
    MatchWorld::On(w.P(0), [](MyGameManager& m) { m.SendMsg(match::texts::PickedUp("Ann", "Blue", true), 1); });
    w.Put(1, {-14, 0, 24});
    for (const auto& key : w.P(0).engine->Scenes().FindWithTag("Key"))
        MatchWorld::On(w.P(0), [&](MyGameManager&) { w.P(0).Net().Destroy(*key); });
    w.Advance(0.5);
    Pilot(w.P(1), false);
    EXPECT_TRUE(w.Until([&] { return DoorOpen(w.P(0), "BlueDoor"); }, 60));
    EXPECT_TRUE(w.Until([&] { return Label(w.P(0), "Items") == "Items : 1/3"; }, 120)) << Label(w.P(0), "Items");
    EXPECT_EQ(w.PickUp(0, "Item", 1), nullptr);
    w.Advance(60);
    EXPECT_FALSE(DoorOpen(w.P(0), "RedDoor"));
    EXPECT_FALSE(DoorOpen(w.P(0), "GreenDoor"));
}

// Of the items it knows, the nearest is collected first.
TEST(Autopilot, ASurvivorCollectsTheNearestOfTheItemsItSeesFirst) {
    SurvivorWorld w(2);
    for (const auto& key : w.P(0).engine->Scenes().FindWithTag("Key"))
        MatchWorld::On(w.P(0), [&](MyGameManager&) { w.P(0).Net().Destroy(*key); });
    w.Put(1, {-9, 0, -6});
    // The blue item 3 units east of the survivor on the open floor, the red one 6 units west.
    for (const auto& [colour, at] : {std::pair{1, Vec3{-6, 0, -6}}, std::pair{2, Vec3{-15, 0, -6}}})
        w.On(0, [&, colour = colour, at = at] {
            SceneObject* item = w.PickUp(0, "Item", colour);
            ASSERT_NE(item, nullptr);
            item->SetPosition(at);
            item->GetComponent<platform::TransformSync>()->Teleport();
        });
    w.Advance(0.5);
    Pilot(w.P(1), false);
    ASSERT_TRUE(w.Until([&] { return Label(w.P(0), "Items") == "Items : 1/3"; }, 30)) << Label(w.P(0), "Items");
    EXPECT_EQ(w.PickUp(0, "Item", 1), nullptr) << "the nearer one is still there";
    EXPECT_NE(w.PickUp(0, "Item", 2), nullptr) << "the further one went first";
}

TEST(Autopilot, ASurvivorFreesThePrisonersItSeesAtTheCageKey) {
    SurvivorWorld w(3);
    // Peer 3's survivor sits in the cage as its capture leaves it.
    w.Put(2, {0, 0, 2});
    w.On(2, [&] { w.Part<survivor::PlayerManager>(2, 2).inPrison = true; });
    w.Put(1, {12, 0, 0});
    Pilot(w.P(1), false);
    EXPECT_TRUE(w.Until([&] { return !MatchWorld::Events(w.P(0), MyGameManager::ReleaseMessageEventCode).empty(); }, 60));
    w.Advance(1);
    EXPECT_FALSE(w.Part<survivor::PlayerManager>(2, 2).inPrison);
    const Vec3 freed = w.Survivor(0, 2).Position();
    EXPECT_TRUE(std::abs(freed.x) > 4.5f || freed.z < -2.5f || freed.z > 6.5f) << freed;
}

// A prisoner waits for its rescue: it gives no input, however long it stands in the cage.
TEST(Autopilot, ASurvivorInTheJailWaitsWithoutMoving) {
    SurvivorWorld w(2);
    w.Put(1, {1, 0, 3});
    w.On(1, [&] { w.Part<survivor::PlayerManager>(1, 1).inPrison = true; });
    // Caught mid-stride: the stick still holds the walk it was given before the capture.
    w.P(1).engine->Input().SetAxis("Vertical", 1);
    platform::InputDevice& input = w.P(1).engine->Input();
    Pilot(w.P(1), false);
    w.Advance(0.1);
    bool gaveInput = false;
    w.Until([&] {
        gaveInput = gaveInput || input.GetAxis("Horizontal") != 0 || input.GetAxis("Vertical") != 0;
        return false;
    }, 5);
    EXPECT_FALSE(gaveInput);
    EXPECT_LT(app::FlatDistance(w.Survivor(1, 1).Position(), {1, 0, 3}), 0.2f) << w.Survivor(1, 1).Position();
}

// Once the match is over the player stops: the stick is let go, not left where the last walk
// put it.
TEST(Autopilot, OnceTheMatchIsOverTheStickIsLetGo) {
    SurvivorWorld w(2);
    Pilot(w.P(1), false);
    platform::InputDevice& input = w.P(1).engine->Input();
    const auto walking = [&] { return input.GetAxis("Horizontal") != 0 || input.GetAxis("Vertical") != 0; };
    ASSERT_TRUE(w.Until(walking, 10)) << "the survivor never set off";
    w.On(0, [&] { MatchWorld::M(w.P(0)).EndGame(match::kSurvivorSide); });
    ASSERT_TRUE(w.Until([&] { return MatchWorld::M(w.P(1)).GameOver; }, 5));
    w.Advance(0.1);
    EXPECT_FALSE(walking());
}

/// Puts a player's character at `at` facing `yaw`, on its own peer, and lets every peer see it.
void Put(MatchWorld& w, nettest::Peer& peer, Vec3 at, float yaw) {
    platform::CurrentEngineScope current(*peer.engine);
    platform::SceneObject& me = *MatchWorld::M(peer).CurPlayer;
    me.SetPosition(at);
    me.SetRotation(survivortest::Facing(yaw));
    me.GetComponent<platform::TransformSync>()->Teleport();
    w.Advance(0.3);
}

TEST(Autopilot, ASurvivorThrowsAtAHunterCloseInFront) {
    enemytest::EnemyWorld w;
    nettest::Peer& survivor = *w.others.front();
    Put(w, survivor, enemytest::kOpenFloor + Vec3{0, 0, 4}, 180);
    Pilot(survivor);
    EXPECT_TRUE(w.Until([&] { return w.On<enemy::EnemyHealth>(*w.owner).IsHurt(); }, 3));
    EXPECT_LT(MatchWorld::M(survivor).CurPlayer->GetComponent<survivor::Throw>()->maxStones, 100);
}

// A hunter in sight that is near, but not near enough for a stone, is run from: the survivor
// makes for open places away from it, though the map's nearest places lie right by the hunter.
TEST(Autopilot, ASurvivorRunsAwayFromAHunterThatComesNear) {
    enemytest::EnemyWorld w;
    // The hunter stands 9 units east of the survivor, by the two way points nearest to it.
    w.Place({-5, 0, -20}, -90);
    nettest::Peer& survivor = *w.others.front();
    Put(w, survivor, {-14, 0, -20}, -90);
    const platform::SceneObject& me = *MatchWorld::M(survivor).CurPlayer;
    const platform::SceneObject& hunter = w.Enemy(survivor);
    Pilot(survivor);
    float nearest = 1e9f;
    w.Until([&] {
        nearest = std::min(nearest, app::FlatDistance(me.Position(), hunter.Position()));
        return false;
    }, 2.5);
    EXPECT_GT(nearest, 8.5f) << "it went towards the hunter";
    EXPECT_GT(app::FlatDistance(me.Position(), hunter.Position()), 12) << me.Position();
}

/// How the character faced its mark when a finger first reached its on-screen button `name`:
/// the cosine of the angle between its facing and the flat way to the mark, and the distance.
struct FirstTap {
    bool tapped = false;
    float facing = 0, distance = 0;
};
std::shared_ptr<FirstTap> WatchFirstTap(platform::SceneObject& character, const char* name,
                                        const platform::SceneObject& mark) {
    auto first = std::make_shared<FirstTap>();
    for (const auto& button : character.GetComponentsInChildren<platform::Button>(true))
        if (button->Object().Name() == name)
            button->AddClickHandler([first, &character, &mark] {
                if (first->tapped) return;
                first->tapped = true;
                first->facing = platform::Dot(app::FlatDirection({}, character.Forward()),
                                         app::FlatDirection(character.Position(), mark.Position()));
                first->distance = app::FlatDistance(character.Position(), mark.Position());
            });
    return first;
}

// A stone goes only at a hunter close in front: one behind is turned to first, one further off
// is run from, not thrown at.
TEST(Autopilot, ASurvivorThrowsOnlyAtAHunterCloseInFront) {
    struct Case {
        const char* name;
        float away, yaw;  ///< the survivor's distance from the hunter, straight ahead of it, and facing
        bool throws;
    };
    const Case cases[] = {
        {"close, facing away", 4, 0, true},
        {"in front, too far", 9, 180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemytest::EnemyWorld w;
        nettest::Peer& survivor = *w.others.front();
        Put(w, survivor, enemytest::kOpenFloor + Vec3{0, 0, c.away}, c.yaw);
        platform::SceneObject& me = *MatchWorld::M(survivor).CurPlayer;
        const auto first = WatchFirstTap(me, "ThrowButton", w.Enemy(survivor));
        Pilot(survivor, true, true);
        w.Until([&] { return first->tapped; }, 3);
        ASSERT_EQ(first->tapped, c.throws);
        if (!c.throws) continue;
        EXPECT_GE(first->facing, std::cos(20.5f * 3.14159265f / 180)) << "thrown before it faced the hunter";
        EXPECT_LE(first->distance, 6.1f);
        EXPECT_TRUE(w.Until([&] { return w.On<enemy::EnemyHealth>(*w.owner).IsHurt(); }, 3));
    }
}

// A swing goes only at a survivor within the bat's reach in front: one that comes up behind is
// turned to, one ahead is walked up to.
TEST(Autopilot, AHunterSwingsOnlyAtASurvivorWithinReachInFront) {
    for (const float ahead : {-1.5f, 5.0f}) {
        SCOPED_TRACE(ahead);
        enemytest::EnemyWorld w;
        const auto logs = w.Survivors(ahead);
        // The hunter's own copy of the survivor is what it sees and swings at.
        const platform::SceneObject& mark = logs[static_cast<std::size_t>(
            std::find_if(w.peers.begin(), w.peers.end(), [&](const auto& p) { return p.get() == w.owner; }) -
            w.peers.begin())]->Object();
        const auto first = WatchFirstTap(w.Enemy(*w.owner), "AttackButton", mark);
        Pilot(*w.owner, true, true);
        ASSERT_TRUE(w.Until([&] { return first->tapped; }, 20));
        EXPECT_GE(first->facing, std::cos(30.5f * 3.14159265f / 180)) << "swung before it faced the survivor";
        EXPECT_LE(first->distance, 1.95f) << "swung out of reach";
    }
}

TEST(Autopilot, OnATouchScreenASurvivorThrowsWithTheThrowButton) {
    enemytest::EnemyWorld w;
    nettest::Peer& survivor = *w.others.front();
    Put(w, survivor, enemytest::kOpenFloor + Vec3{0, 0, 4}, 180);
    const auto taps = CountTaps(*MatchWorld::M(survivor).CurPlayer, "ThrowButton");
    Pilot(survivor, true, true);
    EXPECT_TRUE(w.Until([&] { return w.On<enemy::EnemyHealth>(*w.owner).IsHurt(); }, 3));
    EXPECT_GE(*taps, 1) << "the stone came from the button";
}

TEST(Autopilot, OnATouchScreenAHunterSwingsWithTheAttackButton) {
    enemytest::EnemyWorld w;
    const auto taps = CountTaps(w.Enemy(*w.owner), "AttackButton");
    Pilot(*w.owner, true, true);
    const auto logs = w.Survivors(6);
    EXPECT_TRUE(w.Until([&] { return !logs.front()->hits.empty(); }, 20));
    EXPECT_GE(*taps, 1) << "the swing came from the button";
}

TEST(Autopilot, AHunterGivesUpOnASurvivorItCannotReachAndGoesForAnother) {
    enemytest::EnemyWorld w;
    // The nearer survivor is up on a ledge, out of the bat's reach (the stand-in hangs over the
    // open floor); the other stands on the floor further off, ahead and to the left.
    const auto above = w.Survivors(5);
    for (auto* log : above) log->Object().SetPosition(log->Object().Position() + Vec3{0, 2.5f, 0});
    const auto onFloor = w.Survivors(10, -6);
    Pilot(*w.owner);
    auto hit = [](const std::vector<enemytest::HitLog*>& logs) {
        return std::any_of(logs.begin(), logs.end(), [](auto* log) { return !log->hits.empty(); });
    };
    EXPECT_TRUE(w.Until([&] { return hit(onFloor); }, 30)) << "still after the one it cannot reach";
    EXPECT_FALSE(hit(above));
}

// A survivor within the bat's reach is no hopeless chase, however long the swings take to
// land: the hunter stays on it and keeps swinging well past the time it gives a chase that
// gets no nearer.
TEST(Autopilot, AHunterKeepsSwingingAtASurvivorWithinReach) {
    enemytest::EnemyWorld w;
    w.Survivors(1.5f);
    Pilot(*w.owner);
    const double from = w.runner.Now();
    const double givenUpBy = from + app::HunterTuning{}.giveUpAfter + 1;
    w.Advance(app::HunterTuning{}.giveUpAfter * 2 + 1);
    // The swings the owner's copy of the character armed after a hopeless chase would be over.
    const auto& armed = w.On<enemytest::ClipEvents>(*w.owner).armed;
    EXPECT_GE(std::count_if(armed.begin(), armed.end(), [&](double t) { return t > givenUpBy; }), 3)
        << "it gave up on the survivor in front of it";
}

// A survivor that slips out of sight is looked for where it was last seen.
TEST(Autopilot, AHunterThatLosesSightOfASurvivorGoesWhereItWasLastSeen) {
    enemytest::EnemyWorld w;
    const auto logs = w.Survivors(5);
    const Vec3 seenAt = logs.front()->Object().Position();
    Pilot(*w.owner);
    w.Advance(0.2);
    // Gone from every peer's view: far off, beyond any sight.
    for (auto* log : logs) log->Object().SetPosition({-110, 0, 20});
    const platform::SceneObject& hunter = w.Enemy(*w.owner);
    float nearest = 1e9f;
    w.Until([&] {
        nearest = std::min(nearest, app::FlatDistance(hunter.Position(), seenAt));
        return false;
    }, 3);
    EXPECT_LT(nearest, 1.0f) << "it never went to where the survivor was last seen";
}

TEST(Autopilot, AHunterFindsChasesAndCapturesASurvivor) {
    enemytest::EnemyWorld w;
    Pilot(*w.owner);
    // One survivor walks on steadily; the other stands where it came in.
    w.others.front()->engine->Input().SetAxis("Vertical", 1);
    auto captures = [&] {
        int n = 0;
        for (const auto& e : MatchWorld::Events(*w.owner, MyGameManager::BottomMessageEventCode))
            if (e.payload.at(0).AsString().find("has been captured") != std::string::npos) ++n;
        return n;
    };
    EXPECT_TRUE(w.Until([&] { return captures() >= 1; }, 200));
    EXPECT_EQ(MatchWorld::M(*w.owner).prisonerNo, 1);
}

TEST(Autopilot, AMatchOfASurvivorAgainstAHunterEndsBeforeItsClock) {
    content::MatchSceneValues values = matchtest::QuickMatch(500);
    values.maxPlayers = 2;
    values.enemySeats = 1;
    values.survivorSeats = 1;  // two players fill the room: no bots
    MatchWorld w(values, 1);
    // One capture, with nobody left to free the prisoner, leaves the match to its clock; in a room
    // whose hunter is a little slower than a survivor, the survivor can get away and out.
    w.roomSettings.enemySpeed = 3.5f;
    Pilot(w.Host("p1"));
    Pilot(w.Join("p2"));
    ASSERT_TRUE(w.UntilRunning(30));
    EXPECT_TRUE(w.Until([&] { return !MatchWorld::Winners(*w.peers.front()).empty(); }, 520));
    const MyGameManager& m = MatchWorld::M(*w.peers.front());
    EXPECT_EQ(MatchWorld::Winners(*w.peers.front()), std::vector<int>{match::kSurvivorSide});
    EXPECT_GT(m.GameTime, 1) << "the clock ran out";
}

// A survivor in the jail is out of the game until freed: the hunter does not go for it, even
// right beside it through the bars.
TEST(Autopilot, AHunterLeavesAPrisonerInTheJailAlone) {
    enemytest::EnemyWorld w;
    // Just outside the jail's east wall, facing west, with a survivor inside within the bat's reach.
    w.Place({5.1f, 0, 3.5f}, -90);
    const auto logs = w.Survivors(1.7f);
    app::PilotSenses senses(*w.owner->engine, content::DefaultMap());
    for (const auto* log : logs) ASSERT_TRUE(senses.InJail(log->Object().Position())) << log->Object().Position();
    ASSERT_FALSE(senses.InJail(w.Enemy(*w.owner).Position()));
    const auto taps = CountTaps(w.Enemy(*w.owner), "AttackButton");
    Pilot(*w.owner, true, true);
    w.Advance(5);
    EXPECT_EQ(*taps, 0) << "it swung at the prisoner";
    for (const auto* log : logs) EXPECT_TRUE(log->hits.empty());
}

}  // namespace
