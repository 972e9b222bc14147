/*
 * Checks who gets a raised event or a remote call, when and in what order, and what is logged when
 * a message is refused. A test builds its room with Hosting and Joining, acts through one peer's
 * service or view, moves virtual time on with Advance or Until, and then reads the records kept by
 * Listener and Echo. Nothing crosses the network while virtual time stands still, so a check made
 * before the next Advance sees only what ran at once on the sender. The last test injects raw
 * messages past the sender's own checks to reach those of the host and of the receiving peer.
 */
#include <functional>
#include <numeric>
#include <sstream>
#include <string>

#include "net/Codec.h"
#include "net/TraceWriter.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using namespace nettest;
using platform::EventReceivers;
using platform::RemoteTarget;
using Level = engine::RecordingLog::Level;

// One-way latency of the default link; a message to the host and back takes twice that.
constexpr double kLatency = 0.03;

// Googletest builds a new fixture for each test, so no room, peer or log carries over. The room is
// not made in the constructor because several tests need fewer peers or a late joiner.
class Messaging : public LoopbackTest {
protected:
    // The link settings have to arrive through the constructor, since LoopbackWorld builds its
    // network from them while it is itself being constructed.
    explicit Messaging(net::LoopbackConfig config = {}) : LoopbackTest(config) {}
    /// Three peers in room "r", ann the master client.
    void ThreeInARoom() {
        // The order matters: the room must exist before anyone joins it, and its creator becomes
        // the master client. Joining waits until the new peer is in the room and then 0.2 s more,
        // so the next step starts with everybody known to everybody.
        a = &Hosting("ann", Named("r"));
        b = &Joining("bob", "r");
        c = &Joining("cat", "r");
    }
    /// A box of ann's that every peer holds, and its view on ann's side.
    int SharedBox() {
        // Instantiate gives ann her copy immediately; the wait is for the other peers, whose
        // copies come over the network. Without it ViewOf or EchoOf on bob or cat would find
        // nothing.
        auto box = a->Net().Instantiate("Box", {}, {});
        Advance(0.2);
        return box->GetComponent<platform::NetworkView>()->ViewId();
    }
    // The peer must already hold the object: Object returns nullptr for an unknown id and the
    // result is dereferenced here.
    platform::NetworkView& ViewOf(Peer& p, int id) { return *p.Object(id)->GetComponent<platform::NetworkView>(); }

    // These point into the world's peers, which owns each Peer through a unique_ptr, so they stay
    // valid as more peers are added. They are null until the test sets them; one that only hosts
    // sets just this one.
    Peer* a = nullptr;
    Peer* b = nullptr;
    Peer* c = nullptr;
};

TEST_F(Messaging, ARaisedEventReachesEveryPeerAndItsSenderAfterTheLatency) {
    ThreeInARoom();
    const double sent = runner.Now();
    a->Net().RaiseEvent(0, {NetworkValue::Int32(2), NetworkValue::Int32(898)});
    // With a latency of 0.03 s this stops at 0.05 s, 10 ms short of the 0.06 s round trip. The
    // sender is checked too, because its own event also comes back by way of the host. The next
    // step goes on to 0.15 s, well past the arrival.
    Advance(2 * kLatency - 0.01);
    for (Peer* p : {a, b, c}) EXPECT_TRUE(p->listener->events.empty()) << p->name << " got it before the round trip";
    Advance(0.1);
    for (Peer* p : {a, b, c}) {
        ASSERT_EQ(p->listener->events.size(), 1u) << p->name;
        const auto& event = p->listener->events[0];
        EXPECT_EQ(event.code, 0);
        EXPECT_EQ(event.senderActor, a->Actor());
        EXPECT_EQ(event.payload, (std::vector<NetworkValue>{NetworkValue::Int32(2), NetworkValue::Int32(898)}));
        // The small tolerance absorbs rounding in the sums of floating-point times.
        EXPECT_GE(p->listener->eventTimes[0] - sent, 2 * kLatency - 1e-9) << p->name;
    }
}

// The host hears what a peer sends only once the link's latency has passed, as a server far
// away would: what a room holds changes no earlier than that.
TEST_F(Messaging, TheHostHearsAMessageOnlyAfterTheLinksLatency) {
    a = &Hosting("ann", Named("r"));
    // Lets the traffic of creating the room drain, so that the next message seen in flight can
    // only be the property change.
    Advance(0.2);
    ASSERT_EQ(network.InFlight(), 0u);
    a->Net().Room().SetProperties({{"k", NetworkValue::Int32(1)}});
    // The clock for the check starts when the message is seen on the link, not when SetProperties
    // is called. Only the way to the host is measured, hence one latency below and not two.
    ASSERT_TRUE(Until([&] { return network.InFlight() > 0; }));
    const double sent = runner.Now();
    ASSERT_TRUE(Until([&] { return !network.Host().Rooms().at(0).properties.Empty(); }));
    EXPECT_GE(runner.Now() - sent, kLatency - 1e-9);
}

TEST_F(Messaging, AnEventHandlerThatDestroysAnotherSubscribersObjectKeepsTheEventFromIt) {
    // A component with no networking callbacks of its own, so the only way an event can reach it
    // is the subscription made below.
    struct Bare : platform::Component {};
    a = &Hosting("ann", Named("r"));
    // The first handler destroys the object of a later subscriber: from that call on the object
    // is gone for the game, so the same delivery must not reach it.
    auto doomed = a->engine->Scenes().CreateObject("doomed");
    int reachedDoomed = 0;
    // This handler is subscribed before the doomed one, which is what puts the destruction ahead
    // of the other's turn in the same delivery. It captures a copy of the handle and tests it, so
    // a further event would not destroy the object twice.
    a->Net().SubscribeEvents(*a->listener, [&, target = doomed](const platform::NetworkEvent&) {
        if (auto* object = target.Get(); object && !object->IsDestroyed()) a->engine->Scenes().Destroy(*object);
    });
    a->Net().SubscribeEvents(doomed->AddComponent<Bare>(), [&](const platform::NetworkEvent&) { ++reachedDoomed; });
    a->Net().RaiseEvent(5, {NetworkValue::Int32(1)});
    Advance(0.2);
    EXPECT_EQ(reachedDoomed, 0);
    // Shows that the event was delivered at all; without this, a count of zero for the doomed
    // subscriber would prove nothing.
    EXPECT_EQ(a->listener->events.size(), 1u);
    EXPECT_FALSE(doomed);
}

// A destroyed subscriber hears no more events, also while something still holds on to it, and
// neither does a subscription taken back.
TEST_F(Messaging, ADestroyedSubscriberStillHeldSomewhereHearsNoEvent) {
    struct Bare : platform::Component {};
    a = &Hosting("ann", Named("r"));
    auto& subscriber = a->engine->Scenes().CreateObject("holder")->AddComponent<Bare>();
    int reached = 0;
    a->Net().SubscribeEvents(subscriber, [&](const platform::NetworkEvent&) { ++reached; });
    // Shared ownership keeps the component's memory alive after it is destroyed. A check that only
    // asks whether the subscriber still exists in memory would therefore still call it; the
    // destroyed state has to count.
    const std::shared_ptr<platform::Component> held = subscriber.shared_from_this();
    a->engine->Scenes().Destroy(subscriber);
    Advance(0.05);  // gone at the end of the frame
    ASSERT_TRUE(platform::ComponentHooks::Destroyed(*held));
    a->Net().RaiseEvent(5, {});
    Advance(0.2);
    EXPECT_EQ(a->listener->events.size(), 1u);
    EXPECT_EQ(reached, 0);

    // Nor does a subscription taken back.
    int unsubscribed = 0;
    // Subscribes and takes the subscription back in one expression, before any event is raised.
    // The listener's own subscription is a separate one and must go on working, which the count of
    // 2 below (codes 5 and 6) confirms.
    a->Net().UnsubscribeEvents(a->Net().SubscribeEvents(*a->listener, [&](const platform::NetworkEvent&) { ++unsubscribed; }));
    a->Net().RaiseEvent(6, {});
    Advance(0.2);
    EXPECT_EQ(a->listener->events.size(), 2u);
    EXPECT_EQ(unsubscribed, 0);
}

TEST_F(Messaging, EventReceiversChooseWhoGetsAnEvent) {
    ThreeInARoom();
    struct Case {
        EventReceivers receivers;
        Peer* sender;
        std::vector<Peer*> expected;
    };
    // The sender differs from the receivers in the first two cases: bob must not get his own
    // event, and cat's goes to ann alone. In the third the sender is among the receivers.
    const std::vector<Case> cases = {
        {EventReceivers::Others, b, {a, c}},
        {EventReceivers::MasterClient, c, {a}},
        {EventReceivers::All, c, {a, b, c}},
    };
    int code = 253;  // up to the highest code there is
    for (const auto& test : cases) {
        test.sender->Net().RaiseEvent(code, {NetworkValue::String("x")}, test.receivers);
        Advance(0.2);
        for (Peer* p : {a, b, c}) {
            // Each case uses its own code, 253, 254 and 255, so an event left over from an earlier
            // case is not taken for this one. A peer that was skipped still has the older code
            // last, or no event.
            bool got = !p->listener->events.empty() && p->listener->events.back().code == code;
            bool wanted = std::find(test.expected.begin(), test.expected.end(), p) != test.expected.end();
            EXPECT_EQ(got, wanted) << "code " << code << " at " << p->name;
            // The room stamps whoever raised it, which is not the master client in two of these.
            if (got) {
                EXPECT_EQ(p->listener->events.back().senderActor, test.sender->Actor()) << "code " << code;
            }
        }
        ++code;
    }
}

TEST_F(Messaging, ACallToAllRunsAtOnceOnTheSenderAndLaterOnTheOthersInOrder) {
    ThreeInARoom();
    const int id = SharedBox();
    auto& view = ViewOf(*a, id);
    const double sent = runner.Now();
    for (const char* text : {"1", "2", "3"}) view.CallRemote("RPC_Note", RemoteTarget::All, text);

    // No time has passed since the calls, so these notes were made inside CallRemote itself, while
    // bob has none yet.
    EXPECT_EQ(a->EchoOf(id)->What(), (std::vector<std::string>{"1", "2", "3"})) << "runs at once on the sender";
    EXPECT_TRUE(b->EchoOf(id)->What().empty());
    Advance(0.2);
    for (Peer* p : {b, c}) {
        EXPECT_EQ(p->EchoOf(id)->What(), (std::vector<std::string>{"1", "2", "3"})) << p->name;
        EXPECT_GE(p->EchoOf(id)->calls[0].at - sent, 2 * kLatency - 1e-9);
    }
    // Checked after the others have received theirs, when a copy echoed back to the sender would
    // have made the count larger than 3.
    EXPECT_EQ(a->EchoOf(id)->calls.size(), 3u) << "the sender does not run it a second time";
}

// Asked to all, it notes the question and, on the copy that drives the object, answers to all.
class Relay : public platform::NetworkedComponent {
public:
    // The note goes straight to the local Echo, without the network, and must come before the
    // answer: a call to all runs at once on its sender, so the other order would put the answer
    // first there. The IsMine test leaves one peer to answer; otherwise three peers would each
    // send an answer.
    void RPC_Ask(std::string text) {
        Object().GetComponent<Echo>()->RPC_Note("asked " + text);
        if (View().IsMine()) View().CallRemote("RPC_Note", RemoteTarget::All, "answer to " + text);
    }

protected:
    platform::RemoteCallTable RemoteCalls() override { return {platform::RemoteCall("RPC_Ask", this, &Relay::RPC_Ask)}; }
};

// A call to all runs on its sender before it reaches anyone else, and what it sends as it runs
// must not overtake it: every peer sees the question before the answer.
TEST_F(Messaging, WhatACallSendsWhileItRunsFollowsItOnEveryPeer) {
    // The peers' engines are given this same catalog, so the template is added before any of them
    // is created.
    catalog->AddTemplate("Relay", [](platform::SceneObject& root) {
        root.AddComponent<platform::NetworkView>();
        root.AddComponent<Echo>();
        root.AddComponent<Relay>();
    });
    ThreeInARoom();
    auto relay = a->Net().Instantiate("Relay", {}, {});
    const int id = relay->GetComponent<platform::NetworkView>()->ViewId();
    Advance(0.2);
    // On ann RPC_Ask runs inside this call, so her answer is issued before CallRemote has
    // returned. Bob and cat must still get the question first.
    ViewOf(*a, id).CallRemote("RPC_Ask", RemoteTarget::All, "q");
    Advance(0.2);
    for (Peer* p : {a, b, c})
        EXPECT_EQ(p->EchoOf(id)->What(), (std::vector<std::string>{"asked q", "answer to q"})) << p->name;
}

class JitteryMessaging : public Messaging {
protected:
    // Static because it is called to make the base constructor's argument, when no object exists
    // yet.
    static net::LoopbackConfig Jitter() {
        net::LoopbackConfig config;
        config.seed = 5;
        config.link = {0.05, 0.04};  // a message may be sent after another and still be drawn a shorter delay
        return config;
    }
    JitteryMessaging() : Messaging(Jitter()) {}
};

TEST_F(JitteryMessaging, WhatOneSenderSendsArrivesInTheOrderSentEvenUnderJitter) {
    ThreeInARoom();
    const int id = SharedBox();
    std::ostringstream out;
    net::TraceWriter trace(out);
    // Attached only after the room and box are set up, so the trace holds just the messages sent
    // in the loop below.
    network.SetTrace(&trace);
    constexpr int kEach = 40;
    for (int i = 0; i < kEach; ++i) {
        for (Peer* sender : {a, b}) {
            // The sender's actor number serves as the event code, and its name starts the call's
            // text, so each receiver's records can be sorted by sender afterwards.
            sender->Net().RaiseEvent(sender->Actor(), {NetworkValue::Int32(i)});
            ViewOf(*sender, id).CallRemote("RPC_Note", RemoteTarget::All, sender->name + " " + std::to_string(i));
        }
        // This runs for i = 0, 3, up to 39: 14 steps, about 0.23 s in all. Messages from several
        // steps are thus under way together, which gives later ones the chance to overtake.
        if (i % 3 == 0) Advance(1.0 / 60);  // a few per frame, over many frames
    }
    Advance(1.0);
    // The network outlives this test's local trace writer, so the pointer is taken back before the
    // writer goes out of scope.
    network.SetTrace(nullptr);
    // A message held up behind a slower one reaches the host with it, not before: the host's
    // clock, as its trace shows it, never runs backwards.
    std::istringstream lines(out.str());
    double last = 0;
    int traced = 0;
    for (std::string line; std::getline(lines, line); ++traced) {
        // Skips the four characters of the key, quotes and colon included, and reads the number
        // after it; stod stops at the first character that is not part of the number.
        const double t = std::stod(line.substr(line.find("\"t\":") + 4));
        // Equal times are allowed, since a message held back arrives together with the slower one
        // before it.
        EXPECT_GE(t, last) << line;
        last = t;
    }
    // 40 rounds of two senders, each with one event and one call, make 160 lines. Fewer would mean
    // that the order check above had skipped a message.
    EXPECT_EQ(traced, 4 * kEach);
    for (Peer* sender : {a, b}) {
        std::vector<std::string> sentCalls;
        for (int i = 0; i < kEach; ++i) sentCalls.push_back(sender->name + " " + std::to_string(i));
        for (Peer* p : {a, b, c}) {
            std::vector<int> events;
            // Order is compared for one sender at a time; nothing is required of how ann's and
            // bob's messages interleave.
            for (const auto& e : p->listener->events)
                if (e.code == sender->Actor()) events.push_back(e.payload.at(0).AsInt32());
            std::vector<std::string> calls;
            for (const auto& call : p->EchoOf(id)->What())
                if (call.starts_with(sender->name + " ")) calls.push_back(call);
            std::vector<int> sentEvents(kEach);
            std::iota(sentEvents.begin(), sentEvents.end(), 0);
            EXPECT_EQ(events, sentEvents) << sender->name << "'s events at " << p->name;
            EXPECT_EQ(calls, sentCalls) << sender->name << "'s calls at " << p->name;
        }
    }
}

TEST_F(Messaging, CallsToTheMasterClientOrOnePlayerReachOnlyThem) {
    ThreeInARoom();
    const int id = SharedBox();
    // Typed arguments, a player among them, which arrives as the room's player.
    ViewOf(*b, id).CallRemote("RPC_Mixed", RemoteTarget::MasterClient, 5, 1.5f, true, b->Net().LocalPlayer());
    ViewOf(*a, id).CallRemoteTo("RPC_Note", c->Net().LocalPlayer(), "just you");
    ViewOf(*a, id).CallRemote("RPC_Note", RemoteTarget::MasterClient, "master here");
    ViewOf(*c, id).CallRemoteTo("RPC_Note", c->Net().LocalPlayer(), "to myself");
    // Bob's call was made first but is still on its way, so ann has only her own. That is why it
    // comes second in her list after the wait.
    EXPECT_EQ(a->EchoOf(id)->What(), (std::vector<std::string>{"master here"})) << "the master client runs its own at once";
    EXPECT_EQ(c->EchoOf(id)->What(), (std::vector<std::string>{"to myself"})) << "so does a call to one's own player";
    Advance(0.2);
    // The text is built by RPC_Mixed: to_string prints 1.5 with six decimals, and the actor number
    // 2 is joined directly to the nickname, to which AddPeer appended "####1".
    EXPECT_EQ(a->EchoOf(id)->What(), (std::vector<std::string>{"master here", "mixed 5 1.500000 true 2bob####1"}));
    EXPECT_TRUE(b->EchoOf(id)->What().empty());
    EXPECT_EQ(c->EchoOf(id)->What(), (std::vector<std::string>{"to myself", "just you"})) << "each once";
}

TEST_F(Messaging, BufferedCallsReachALateJoinerAndStopOnceTheirObjectIsDestroyed) {
    a = &Hosting("ann", Named("r"));
    const int id = SharedBox();
    auto& view = ViewOf(*a, id);
    view.CallRemote("RPC_Note", RemoteTarget::AllBuffered, "kept");
    view.CallRemote("RPC_Note", RemoteTarget::All, "passing");
    Advance(0.2);

    Peer& late = Joining("cat", "r");
    ASSERT_NE(late.EchoOf(id), nullptr) << "the late joiner gets the object";
    // Only the buffered call is replayed; "passing" had been sent to those in the room at that
    // moment, before cat joined.
    EXPECT_EQ(late.EchoOf(id)->What(), (std::vector<std::string>{"kept"}));

    ASSERT_TRUE(a->Net().Destroy(*a->Object(id)));
    Advance(0.2);
    EXPECT_EQ(late.Object(id), nullptr);
    EXPECT_EQ(network.Host().Rooms().at(0).bufferedCalls, 0u);
    Peer& later = Joining("dan", "r");
    EXPECT_EQ(later.Object(id), nullptr);
    // A leftover buffered call would show up here, because a peer logs an error for a call to a
    // view it does not hold.
    EXPECT_EQ(later.Errors(), 0u) << "no call for a gone object reaches the later joiner";
}

TEST_F(Messaging, BadInputIsLoggedOnceAndDroppedAndNothingElseIsLost) {
    a = &Hosting("ann", Named("r"));
    b = &Joining("bob", "r");
    const int id = SharedBox();
    auto& view = ViewOf(*a, id);
    // Bypasses the host: bob receives the bytes as if the host had sent them. toHost does the
    // reverse, and the host treats the message as bob's, who neither owns the box nor is the
    // master client.
    auto toB = [&](net::down::RemoteCall call) { network.InjectToPeer(*b->service, net::Encode(net::DownMessage(call))); };
    auto toHost = [&](net::UpMessage m) { network.InjectToHost(*b->service, net::Encode(m)); };
    Peer& stranger = AddPeer("eve");  // attached, never connected

    // The line is only a part of the expected log text. The injections are stored as functions so
    // that each runs in its own round of the loop below.
    struct Case {
        const char* name;
        std::function<void()> inject;
        Peer* logs;  ///< whose log has the line; nullptr: the host's
        const char* line;
    };
    const std::vector<Case> cases = {
        {"bytes that do not decode, to the host", [&] { network.InjectToHost(*b->service, {0xc1, 0x00}); }, nullptr,
         "does not decode"},
        {"bytes that do not decode, to a peer", [&] { network.InjectToPeer(*b->service, {0x93, 0x01}); }, b,
         "does not decode"},
        {"a call to an unknown view", [&] { toB({1, 4242, "RPC_Note", {NetworkValue::String("x")}}); }, b,
         "unknown view 4242"},
        {"an unknown remote-call name", [&] { toB({1, id, "RPC_Nope", {}}); }, b, "no component accepts"},
        {"a call with the wrong argument types", [&] { toB({1, id, "RPC_Note", {NetworkValue::Int32(5)}}); }, b,
         "RPC_Note(i32)"},
        {"a wrong-typed call, on its sender", [&] { view.CallRemote("RPC_Note", RemoteTarget::All, 5); }, a,
         "RPC_Note(i32)"},
        {"an unknown name, on its sender", [&] { view.CallRemote("RPC_Nope", RemoteTarget::All); }, a,
         "no component accepts"},
        {"a call to an unknown view, at the host",
         [&] { toHost(net::up::RemoteCall{4242, "RPC_Note", net::CallTarget::All, 0, {NetworkValue::String("x")}}); },
         nullptr, "unknown view 4242"},
        {"a call to a player not in the room, at the host",
         [&] { toHost(net::up::RemoteCall{id, "RPC_Note", net::CallTarget::Player, 9, {NetworkValue::String("x")}}); },
         nullptr, "to actor 9, not in the room"},
        {"a call to view 1000, the first past the scene's, at the host",
         [&] { toHost(net::up::RemoteCall{1000, "RPC_Note", net::CallTarget::All, 0, {NetworkValue::String("x")}}); },
         nullptr, "unknown view 1000"},
        {"a destroy by a peer that may not", [&] { toHost(net::up::Despawn{id}); }, nullptr, "only its owner"},
        {"a spawn outside the sender's numbers", [&] { toHost(net::up::Spawn{1005, "Box", false, {}, {}}); }, nullptr,
         "outside the sender's view numbers"},
        {"joining a lobby while in a room", [&] { toHost(net::up::JoinLobby{""}); }, nullptr,
         "joining a lobby while in a room"},
        {"a scene load from a peer that is not the master client", [&] { toHost(net::up::LoadScene{2}); }, nullptr,
         "not the master client"},
        {"a wrong-typed call to one player, on its sender",
         [&] { view.CallRemoteTo("RPC_Note", b->Net().LocalPlayer(), 6); }, a, "RPC_Note(i32)"},
        {"an event code below 0, on its sender", [&] { a->Net().RaiseEvent(-1, {}); }, a, "code -1 is not 0 to 255"},
        {"a call without a view, at the host",
         [&] { toHost(net::up::RemoteCall{0, "RPC_Note", net::CallTarget::All, 0, {NetworkValue::String("x")}}); },
         nullptr, "a remote call without a view or a name"},
        {"an event code below 0, at the host", [&] { toHost(net::up::RaiseEvent{-1, {}, EventReceivers::All}); },
         nullptr, "event code -1 is not 0 to 255"},
        {"a team code past a byte, at the host", [&] { toHost(net::up::SetTeam{256}); }, nullptr,
         "team code 256 is not 0 to 255"},
        {"making a player who is not in the room master, at the host", [&] { toHost(net::up::SetMaster{9, 1}); },
         nullptr, "making actor 9 master: not in the room"},
        {"a message before the connection's hello", [&] {
             // Uses eve's service, since toHost would send as bob, who is already connected.
             network.InjectToHost(*stranger.service, net::Encode(net::UpMessage(net::up::RaiseEvent{1, {}, EventReceivers::All})));
         },
         nullptr, "a message before the connection's hello"},
    };
    // Announced before anything is injected, as an error line that was not expected fails the
    // test.
    for (const auto& test : cases) errors.Expect(test.line);
    // The host undoes a refused destroy or spawn on its sender, which bob never really did here.
    errors.Expect("spawn of view " + std::to_string(id) + ", which exists here");
    // The refused destroy sends bob a spawn of the box he still holds, and the refused spawn sends
    // him a despawn of view 1005, which he never had. Both leave an extra error in his log.
    errors.Expect("despawn of unknown view 1005");
    int round = 0;
    for (const auto& test : cases) {
        auto& log = test.logs ? test.logs->engine->Log() : network.HostLog();
        // Counted before and after because cases share lines: ann's log gets "RPC_Note(i32)" from
        // two of them, so it goes from 0 to 1 and later from 1 to 2.
        const std::size_t before = log.Count(Level::Error, test.line);
        test.inject();
        const std::string after = "after " + std::to_string(++round);
        view.CallRemote("RPC_Note", RemoteTarget::All, after);
        Advance(0.2);
        EXPECT_EQ(log.Count(Level::Error, test.line), before + 1) << test.name;
        ASSERT_NE(b->EchoOf(id), nullptr) << test.name;
        EXPECT_EQ(b->EchoOf(id)->What().back(), after) << test.name << ": a later call still arrives";
        // Each round adds exactly one good note, so after round 5 bob must have 5. A bad call that
        // ran would make the list longer.
        EXPECT_EQ(b->EchoOf(id)->What().size(), static_cast<std::size_t>(round)) << test.name << ": nothing bad ran";
    }
    EXPECT_NE(a->Object(id), nullptr) << "the refused destroy destroyed nothing";
    // What its sender refused never left it: bob logged only the calls injected to him.
    EXPECT_EQ(b->Errors("RPC_Note(i32)"), 1u);
    EXPECT_EQ(b->Errors("no component accepts"), 1u);
    // No peer here was given a first scene, so -1 is the index from before the refused load.
    EXPECT_EQ(a->engine->Scenes().ActiveSceneIndex(), -1) << "the refused scene load loaded nothing";
}

}  // namespace
