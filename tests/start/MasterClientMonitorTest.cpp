// The master client monitor on the loopback network in virtual time, with real pings: each
// peer's link latency sets the ping its service measures and broadcasts.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/NetworkView.h"
#include "start/MasterClientMonitor.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using nettest::Peer;
using platform::RemoteTarget;
using start::MasterClientMonitor;
using start::PlayerPing;

constexpr int kMonitorView = 50;

class MasterClientMonitorTest : public nettest::LoopbackTest {
protected:
    /// A peer in room "r" (the first one creates it) with a monitor, over a link of this one-way
    /// latency, running `fps` frames a second.
    Peer& Enter(const std::string& name, double latency, int fps = 60) {
        Peer& peer = AddPeer(name);
        peer.engine->Clock().SetTargetFrameRate(fps);
        network.SetLink(*peer.service, {.latency = latency});
        peer.Net().Connect();
        EXPECT_TRUE(Until([&] { return peer.Net().IsConnected(); }));
        if (peers.size() == 1) {
            peer.Net().CreateRoom({.name = "r"});
        } else {
            peer.Net().JoinRoom("r");
        }
        EXPECT_TRUE(Until([&] { return peer.Net().InRoom(); }));
        platform::CurrentEngineScope scope(*peer.engine);
        auto object = peer.engine->Scenes().CreateObject("Monitor");
        object->AddComponent<platform::NetworkView>().SetSceneViewId(kMonitorView);
        object->AddComponent<MasterClientMonitor>();
        return peer;
    }
    static MasterClientMonitor& Monitor(Peer& peer) {
        return *peer.engine->Scenes().FindByName("Monitor")->GetComponent<MasterClientMonitor>();
    }
    /// Runs `call` on `peer`'s view of the monitor, as that peer.
    static void As(Peer& peer, const std::function<void(platform::NetworkView&)>& call) {
        platform::CurrentEngineScope scope(*peer.engine);
        call(*peer.engine->Scenes().FindByName("Monitor")->GetComponent<platform::NetworkView>());
    }
    static std::size_t PingsOf(Peer& on, Peer& of) {
        for (const auto& record : Monitor(on).PlayerPings())
            if (record.Player() && record.Player()->ActorNumber() == of.Actor()) return record._pings.size();
        return 0;
    }
    /// Stops running a peer's frames: its app neither sends nor answers any more.
    void Freeze(Peer& peer) { runner.Remove(*peer.engine); }
};

TEST(PlayerPingTest, KeepsTheLastSixAndAveragesThemInWholeMilliseconds) {
    struct Case {
        std::vector<std::int32_t> pings;
        std::int64_t average;
    };
    const Case cases[] = {
        {{10, 10, 10, 10, 10}, -1},                    // fewer than six: no average yet
        {{10, 10, 10, 10, 10, 15}, 10},                // 65 / 6, the remainder dropped
        {{500, 10, 10, 10, 10, 10, 16}, 11},           // the oldest goes once a seventh comes
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX},  // no 32-bit overflow
    };
    for (const auto& c : cases) {
        PlayerPing record(std::nullopt, c.pings.front());
        EXPECT_EQ(record.LastUpdatedTime, -1);
        for (std::size_t i = 1; i < c.pings.size(); ++i) record.AddPing(c.pings[i], 7.5);
        EXPECT_EQ(record.ReturnAveragePing(), c.average) << c.pings.size() << " pings, first " << c.pings.front();
        EXPECT_LE(record._pings.size(), PlayerPing::MAXIMUM_RECORDED_PINGS);
        EXPECT_EQ(record.LastUpdatedTime, 7.5);
    }
}

// Every peer reports its ping to all, itself included, once it is in a room and then every 5 s
// of real time.
TEST_F(MasterClientMonitorTest, EachPeerReportsItsPingToAllEveryFiveSeconds) {
    Peer& master = Enter("m", 0.01);
    Peer& other = Enter("o", 0.01);
    Advance(0.5);
    for (Peer* on : {&master, &other}) EXPECT_EQ(PingsOf(*on, other), 1u) << on->name;
    Advance(4);
    EXPECT_EQ(PingsOf(other, other), 1u);
    Advance(1);
    for (Peer* on : {&master, &other}) EXPECT_EQ(PingsOf(*on, other), 2u) << on->name;
}

// Frames of 1 ms, and latencies that put every round trip half a millisecond before a frame, so
// the pings are exact: the fast peer 11 ms, the master 62 ms (51 slower) or 61 ms (50 slower).
TEST_F(MasterClientMonitorTest, FiftyOneMillisecondsCountStrikesFiftyResetThemThreeTakeTheRole) {
    Peer& master = Enter("m", 0.03075, 1000);
    Peer& fast = Enter("f", 0.00525, 1000);
    Advance(3);
    ASSERT_EQ(master.Net().Ping(), 62);
    ASSERT_EQ(fast.Net().Ping(), 11);
    MasterClientMonitor& monitor = Monitor(fast);

    ASSERT_TRUE(Until([&] { return monitor.ConsequtiveHighPingCount() == 1; }, 60));
    network.SetLink(*master.service, {.latency = 0.03025});
    int highest = 1;
    ASSERT_TRUE(Until(
        [&] {
            highest = std::max(highest, monitor.ConsequtiveHighPingCount());
            return monitor.ConsequtiveHighPingCount() == 0;
        },
        15));
    EXPECT_LT(highest, 3);
    Advance(30);
    EXPECT_EQ(monitor.ConsequtiveHighPingCount(), 0) << "a gap of exactly 50 ms is no strike";
    EXPECT_TRUE(master.Net().IsMasterClient());

    network.SetLink(*master.service, {.latency = 0.03075});
    std::vector<int> counts{0};
    std::vector<double> strikeTimes;
    ASSERT_TRUE(Until(
        [&] {
            if (monitor.ConsequtiveHighPingCount() != counts.back()) {
                counts.push_back(monitor.ConsequtiveHighPingCount());
                strikeTimes.push_back(fast.engine->Clock().Time());
            }
            return fast.Net().IsMasterClient() && master.Net().MasterClient() == fast.Net().LocalPlayer();
        },
        60));
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3, 0}));
    ASSERT_EQ(strikeTimes.size(), 4u);
    // Master checks 5 s of game time apart.
    EXPECT_NEAR(strikeTimes[1] - strikeTimes[0], 5.0, 0.01);
    EXPECT_NEAR(strikeTimes[2] - strikeTimes[1], 5.0, 0.01);
    // The master client granted the request: the switch came well inside the time-out.
    EXPECT_LT(strikeTimes[3] - strikeTimes[2], 0.5);
}

// Strikes count against one master client: when the role moves, the count starts again, so a
// new master is not asked to give up the role on the strength of its predecessor's lag.
TEST_F(MasterClientMonitorTest, AMasterChangeStartsTheStrikesAfresh) {
    Peer& master = Enter("m", 0.03075, 1000);
    Peer& fast = Enter("f", 0.00525, 1000);
    Peer& next = Enter("n", 0.03075, 1000);
    MasterClientMonitor& monitor = Monitor(fast);
    ASSERT_TRUE(Until([&] { return monitor.ConsequtiveHighPingCount() == 2; }, 60));
    ASSERT_TRUE(master.Net().SetMasterClient(next.Net().LocalPlayer()));
    ASSERT_TRUE(Until([&] { return fast.Net().MasterClient() == next.Net().LocalPlayer(); }, 1));
    EXPECT_EQ(monitor.ConsequtiveHighPingCount(), 0);
}

// Two peers equally fast: the one earlier in the room's player list counts as the fastest, on
// both, so exactly that one asks for the role.
TEST_F(MasterClientMonitorTest, OfTwoEquallyFastPeersTheEarlierInTheRoomTakesTheRole) {
    Peer& master = Enter("m", 0.03075, 1000);
    Peer& first = Enter("a", 0.00525, 1000);
    Peer& second = Enter("b", 0.00525, 1000);
    Advance(3);
    ASSERT_EQ(first.Net().Ping(), second.Net().Ping());
    ASSERT_TRUE(Until([&] { return !master.Net().IsMasterClient(); }, 60));
    Advance(0.5);
    for (Peer* p : {&master, &first, &second}) EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), first.Actor()) << p->name;
    EXPECT_EQ(Monitor(second).TakeoverRequestTime(), -1) << "the later peer never asked";
}

TEST_F(MasterClientMonitorTest, ASilentMasterIsTakenOverThreeSecondsAfterTheUnansweredRequest) {
    // The fast peer is only 30 ms faster, so while the master reports it keeps the role.
    Peer& master = Enter("m", 0.02);
    Peer& fast = Enter("f", 0.005);
    MasterClientMonitor& monitor = Monitor(fast);
    Advance(40);
    ASSERT_EQ(PingsOf(fast, master), PlayerPing::MAXIMUM_RECORDED_PINGS);
    EXPECT_TRUE(master.Net().IsMasterClient());
    EXPECT_EQ(monitor.ConsequtiveHighPingCount(), 0);

    Freeze(master);
    const double frozenAt = fast.engine->Clock().RealTime();
    ASSERT_TRUE(Until([&] { return monitor.TakeoverRequestTime() != -1; }, 40));
    const double requestedAt = monitor.TakeoverRequestTime();
    // The last ping came at most one 5 s interval before the freeze; stale 10 s after it, the
    // record then needs three checks 5 s apart.
    EXPECT_GE(requestedAt - frozenAt, 10.0 - 5.0 + 2 * 5.0 - 0.1);
    EXPECT_LE(requestedAt - frozenAt, 10.0 + 3 * 5.0 + 0.1);

    ASSERT_TRUE(Until([&] { return fast.Net().IsMasterClient(); }, 5));
    const double tookAt = fast.engine->Clock().RealTime();
    EXPECT_GT(tookAt - requestedAt, 3.0);
    EXPECT_LT(tookAt - requestedAt, 3.0 + 0.1);
    EXPECT_EQ(monitor.TakeoverRequestTime(), -1);
}

// What a call says about who it is for counts only when its sender says it about itself, and a
// grant only from the master client.
TEST_F(MasterClientMonitorTest, CallsThatSpeakForAnotherPeerAreDropped) {
    Peer& master = Enter("m", 0.01);
    Peer& a = Enter("a", 0.01);
    Peer& b = Enter("b", 0.01);
    Advance(1);
    const std::size_t aPings = PingsOf(master, a), bPings = PingsOf(master, b);
    ASSERT_GT(aPings, 0u);
    struct Case {
        const char* error;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"ping for actor 2 sent by #3",
         [&] { As(b, [](auto& v) { v.CallRemote("RPC_ReceivePing", RemoteTarget::All, 2, 1, false); }); }},
        {"negative ping -1 from #3",
         [&] { As(b, [](auto& v) { v.CallRemote("RPC_ReceivePing", RemoteTarget::All, 3, -1, false); }); }},
        {"master client request for #2 'a####1' sent by #3",
         [&] { As(b, [&](auto& v) { v.CallRemote("RPC_RequestMasterClient", RemoteTarget::MasterClient, a.Net().LocalPlayer()); }); }},
        {"master client grant from #2 'a####1', who is not the master client",
         [&] { As(a, [&](auto& v) { v.CallRemoteTo("RPC_MasterClientGranted", b.Net().LocalPlayer()); }); }},
    };
    for (const auto& c : cases) {
        errors.Expect(c.error);
        c.send();
        Advance(0.5);
        EXPECT_GE(errors.Count(c.error), 1u) << c.error;
    }
    EXPECT_EQ(PingsOf(master, a), aPings);
    EXPECT_EQ(PingsOf(master, b), bPings);
    EXPECT_FALSE(Monitor(master).PendingMasterChange());
    for (Peer* p : {&master, &a, &b}) EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), master.Actor());
}

// A grant whose peer is gone, or never takes the role, stops blocking the next request: when the
// peer leaves at once, or after the time-out.
TEST_F(MasterClientMonitorTest, AGrantThatIsNotTakenEndsAndTheNextRequesterIsAnswered) {
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "the requester leaves" : "the requester goes quiet");
        Peer& master = Enter(leaves ? "m" : "m2", 0.01);
        Peer& a = Enter(leaves ? "a" : "a2", 0.01);
        Peer& b = Enter(leaves ? "b" : "b2", 0.01);
        Advance(0.5);
        auto ask = [](Peer& p) {
            As(p, [&](auto& v) { v.CallRemote("RPC_RequestMasterClient", RemoteTarget::MasterClient, p.Net().LocalPlayer()); });
        };
        ask(b);
        Advance(0.03);  // b's request is on its way
        if (leaves) {
            errors.Expect("remote call RPC_MasterClientGranted to actor 3, not in the room");
            b.Net().LeaveRoom();
        } else {
            Freeze(b);
        }
        ASSERT_TRUE(Until([&] { return Monitor(master).PendingMasterChange(); }, 1));
        Advance(1);
        EXPECT_EQ(Monitor(master).PendingMasterChange(), !leaves);
        ask(a);
        Advance(1);
        EXPECT_EQ(a.Net().IsMasterClient(), leaves) << "answered while the first grant is out";
        if (!leaves) {
            Advance(3.0 - 1.9);  // past the 3 s time-out of the grant
            EXPECT_FALSE(Monitor(master).PendingMasterChange());
            ask(a);
            ASSERT_TRUE(Until([&] { return a.Net().IsMasterClient(); }, 1));
        }
        for (auto& p : peers) runner.Remove(*p->engine);
        peers.clear();
    }
}

// On pause, or on losing focus, the master client picks the other peer with the lowest average,
// where a record that is still incomplete (average -1) beats every complete one, and sends the
// change at once: its frames stop right after the call.
struct GoingAway {
    bool lateJoinerReported;
    bool byFocus;  ///< the app loses focus rather than being paused
};

class PausedMasterTest : public MasterClientMonitorTest, public ::testing::WithParamInterface<GoingAway> {};

TEST_P(PausedMasterTest, HandsTheRoleOnBeforeItStops) {
    const bool lateJoinerReported = GetParam().lateJoinerReported;
    Peer& master = Enter("m", 0.02);
    Peer& early = Enter("e", 0.005);
    Advance(35);
    Peer& late = Enter("l", 0.005);
    if (lateJoinerReported) {
        ASSERT_TRUE(Until([&] { return PingsOf(master, late) > 0; }, 2));
    }
    ASSERT_EQ(PingsOf(master, early), PlayerPing::MAXIMUM_RECORDED_PINGS);
    ASSERT_LT(PingsOf(master, late), PlayerPing::MAXIMUM_RECORDED_PINGS);
    if (GetParam().byFocus) {
        master.engine->SetApplicationFocused(false);
    } else {
        master.engine->SetApplicationPaused(true);
    }
    Freeze(master);
    // A peer not heard from yet has no record to be chosen by.
    Peer& heir = lateJoinerReported ? late : early;
    ASSERT_TRUE(Until([&] { return heir.Net().IsMasterClient(); }, 1));
    EXPECT_FALSE((lateJoinerReported ? early : late).Net().IsMasterClient());
}
INSTANTIATE_TEST_SUITE_P(LateJoiner, PausedMasterTest,
                         ::testing::Values(GoingAway{true, false}, GoingAway{false, false}, GoingAway{true, true},
                                           GoingAway{false, true}),
                         [](const auto& info) {
                             return std::string(info.param.lateJoinerReported ? "Reported" : "NotYetHeardFrom") +
                                    (info.param.byFocus ? "FocusLost" : "Paused");
                         });

// Two heirs with the same complete average: the one heard from first keeps the lead.
TEST_F(MasterClientMonitorTest, APausedMasterHandsTheRoleToTheFirstReportedOfTwoEquallyFastPeers) {
    Peer& master = Enter("m", 0.02, 1000);
    Peer& first = Enter("a", 0.00525, 1000);
    Peer& second = Enter("b", 0.00525, 1000);
    Advance(35);
    ASSERT_EQ(PingsOf(master, first), PlayerPing::MAXIMUM_RECORDED_PINGS);
    ASSERT_EQ(PingsOf(master, second), PlayerPing::MAXIMUM_RECORDED_PINGS);
    ASSERT_EQ(first.Net().Ping(), second.Net().Ping());
    master.engine->SetApplicationPaused(true);
    Freeze(master);
    ASSERT_TRUE(Until([&] { return first.Net().IsMasterClient(); }, 1));
    EXPECT_FALSE(second.Net().IsMasterClient());
}

// Only the master client hands anything on: another peer going to the background leaves the
// role where it is.
TEST_F(MasterClientMonitorTest, APeerThatIsNotMasterHandsNothingOnWhenPaused) {
    Peer& master = Enter("m", 0.02);
    Peer& early = Enter("e", 0.005);
    Advance(35);
    Peer& late = Enter("l", 0.005);
    ASSERT_TRUE(Until([&] { return PingsOf(early, late) > 0; }, 2));
    early.engine->SetApplicationPaused(true);
    early.engine->SetApplicationFocused(false);
    Advance(1);
    for (Peer* p : {&master, &early, &late}) EXPECT_EQ(p->Net().MasterClient()->ActorNumber(), master.Actor()) << p->name;
}

// Actor numbers belong to one room: a peer that leaves keeps no record of the last room's
// players, so none of them counts in the next room it joins.
TEST_F(MasterClientMonitorTest, LeavingTheRoomForgetsEveryRecord) {
    Enter("m", 0.01);
    Peer& other = Enter("o", 0.01);
    Advance(5.5);  // the master's next report, the first the newcomer hears
    ASSERT_EQ(Monitor(other).PlayerPings().size(), 2u);
    other.Net().LeaveRoom();
    ASSERT_TRUE(Until([&] { return !other.Net().InRoom(); }));
    Advance(0.2);
    EXPECT_TRUE(Monitor(other).PlayerPings().empty());
}

}  // namespace
