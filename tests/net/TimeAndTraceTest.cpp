#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "net/TraceWriter.h"
#include "tests/net/LoopbackFixture.h"

namespace {

using namespace nettest;
using platform::RemoteTarget;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The line with its time replaced by T, for exact comparison.
std::string Untimed(std::string line) {
    const std::string key = "\"t\":";
    auto start = line.find(key);
    if (start == std::string::npos) return line;
    start += key.size();
    auto end = line.find_first_of(",}", start);
    return line.replace(start, end - start, "T");
}

net::LoopbackConfig Jittery(std::uint64_t seed, double clockOffset = 0) {
    net::LoopbackConfig config;
    config.seed = seed;
    config.link = {0.05, 0.02};
    config.serverClockOffset = clockOffset;
    return config;
}

class ServerTime : public LoopbackTest {
protected:
    ServerTime() : LoopbackTest(Jittery(3, 1000)) {}
};

TEST_F(ServerTime, PeersAgreeOnTheHostsClockWithinTheLatency) {
    Peer& a = Connected("ann");
    Advance(3.7);
    Peer& b = Connected("bob");
    b.Net().RefreshServerTime();
    Advance(5.0);
    const double truth = network.Now() + 1000;
    const double latency = 0.05 + 0.02;
    for (Peer* p : {&a, &b}) {
        EXPECT_NEAR(p->Net().ServerTime(), truth, latency) << p->name;
        EXPECT_GE(p->Net().Ping(), 100) << p->name << ": at least the round trip";
        EXPECT_LE(p->Net().Ping(), 160) << p->name;
    }
    EXPECT_NEAR(a.Net().ServerTime(), b.Net().ServerTime(), latency);
    // It runs with the clock between samples.
    const double before = a.Net().ServerTime();
    Advance(1.0);
    EXPECT_NEAR(a.Net().ServerTime() - before, 1.0, 0.02);
    a.Net().Disconnect();
    EXPECT_EQ(a.Net().ServerTime(), 0.0) << "unknown again without a connection";
}

// Between the asks a game makes, the peer asks for the host's clock by itself every two
// seconds, so its ping follows the link: not at every frame, and not less often.
TEST(ServerTimeAcrossLinks, ThePeerAsksForTheHostsClockEveryTwoSeconds) {
    net::LoopbackConfig config;
    config.link = {0.01, 0};
    LoopbackWorld world(config);
    Peer& a = world.Connected("ann");  // its hello, at time 0, asked the first time
    world.network.SetLink(*a.service, {0.2, 0});
    world.Advance(1.9 - world.runner.Now());
    EXPECT_LT(a.Net().Ping(), 100) << "asked again before two seconds";
    world.Advance(0.6);
    EXPECT_NEAR(a.Net().Ping(), 400, 30) << "not asked again at two seconds";
}

TEST(ServerTimeAcrossLinks, EveryPeerIsWithinHalfItsRoundTripOfTheHostsClock) {
    struct Case {
        net::LinkSettings link;
        double clockOffset;
    };
    // A link slower one way is where the bound is tight: the estimate can only assume the middle.
    const std::vector<Case> cases = {
        {{0.05, 0.02}, 1000},
        {{0.2, 0}, -50},
        {{0.01, 0.1}, 12345.5},
        {{0.2, 0, 0.01}, 300},
        {{0.01, 0, 0.2}, 300},
    };
    for (const auto& test : cases) {
        net::LoopbackConfig config;
        config.seed = 9;
        config.link = test.link;
        config.serverClockOffset = test.clockOffset;
        LoopbackWorld world(config);
        std::vector<Peer*> peers;
        for (const char* name : {"ann", "bob", "cat"}) {
            peers.push_back(&world.Connected(name));
            world.Advance(0.9);
        }
        world.Advance(5.0);
        for (Peer* p : peers) {
            const double error = p->Net().ServerTime() - (world.network.Now() + test.clockOffset);
            const double halfRoundTrip = p->Net().Ping() / 2000.0 + 0.0005;  // Ping is in whole milliseconds
            EXPECT_LE(std::abs(error), halfRoundTrip)
                << p->name << " on a link of " << test.link.latency << " s up, "
                << test.link.downLatency.value_or(test.link.latency) << " s down, " << test.link.jitter << " s jitter";
        }
    }
}

// The estimate keeps the sample with the shortest round trip: a later, slower one can only be
// read as if the host had answered halfway, which a lopsided link makes wrong.
TEST(ServerTimeAcrossLinks, ASlowSpellOnTheLinkDoesNotSpoilTheClockAlreadyKnown) {
    net::LoopbackConfig config;
    config.link = {0.01, 0};
    config.serverClockOffset = 500;
    LoopbackWorld world(config);
    Peer& a = world.Connected("ann");
    world.Advance(3.0);
    world.network.SetLink(*a.service, {0.6, 0, 0.01});  // slow upwards only
    world.Advance(5.0);  // the peer asks again by itself every few seconds
    EXPECT_NEAR(a.Net().Ping(), 610, 20) << "the latest round trip: 0.6 s up, 0.01 s down";
    EXPECT_NEAR(a.Net().ServerTime(), world.network.Now() + 500, 0.011);
}

using Trace = LoopbackTest;

TEST_F(Trace, EachMessageThatPassesIsOneJsonLineWithTheTypesOfItsValues) {
    std::ostringstream out;
    net::TraceWriter trace(out);
    network.SetTrace(&trace);
    auto options = Named("r");
    options.properties = {{"TimeToStart", NetworkValue::Float32(30)}};
    Peer& a = Hosting("ann", options);
    Peer& b = Joining("bob", "r");
    a.Net().RaiseEvent(0, {NetworkValue::Int32(2), NetworkValue::Int32(898)});
    a.Net().Room().SetProperties({{"st", NetworkValue::Float64(23.1)}});
    auto key = a.Net().InstantiateRoomObject("Box", {4, 0, 9}, {});
    key->GetComponent<platform::NetworkView>()->CallRemote("RPC_Note", RemoteTarget::All, "x");
    a.Net().RaiseEvent(7, {}, platform::EventReceivers::Others);
    key->GetComponent<platform::NetworkView>()->CallRemoteTo("RPC_Note", b.Net().LocalPlayer(), "y");
    a.Net().Room().SetVisible(false);  // names only the flag it changes
    Advance(0.2);
    a.Net().LeaveRoom();
    Advance(0.2);

    std::vector<std::string> untimed;
    for (const auto& line : Lines(out.str())) untimed.push_back(Untimed(line));
    const std::vector<std::string> expected = {
        R"({"t":T,"from":1,"kind":"create","room":"r","visible":true,"open":true,"max_players":0,"lobby":"","expected_users":[],"props":{"TimeToStart":30.0},"types":{"TimeToStart":"f32"}})",
        R"({"t":T,"from":1,"kind":"join","actor":1,"nick":"ann####1"})",
        R"({"t":T,"from":2,"kind":"join","actor":2,"nick":"bob####1"})",
        R"({"t":T,"from":1,"kind":"event","code":0,"payload":[2,898],"types":["i32","i32"]})",
        R"({"t":T,"from":1,"kind":"props","set":{"st":23.1},"types":{"st":"f64"}})",
        R"({"t":T,"from":1,"kind":"spawn","template":"Box","view":1001,"room_owned":true,"pos":[4,0,9],"rot":[0,0,0,1]})",
        R"({"t":T,"from":1,"kind":"rpc","view":1001,"name":"RPC_Note","target":"all","args":["x"],"types":["str"]})",
        R"({"t":T,"from":1,"kind":"event","code":7,"payload":[],"types":[],"receivers":"others"})",
        R"({"t":T,"from":1,"kind":"rpc","view":1001,"name":"RPC_Note","target":"player","to":2,"args":["y"],"types":["str"]})",
        R"({"t":T,"from":1,"kind":"room","visible":false})",
        R"({"t":T,"from":1,"kind":"leave","actor":1})",
        R"({"t":T,"kind":"master","actor":2})",
    };
    EXPECT_EQ(untimed, expected);
    EXPECT_EQ(trace.LinesWritten(), expected.size()) << "transform updates stay out unless asked for";
    // Times are the host's, in order.
    double last = 0;
    for (const auto& line : Lines(out.str())) {
        double t = nlohmann::json::parse(line).at("t").get<double>();
        EXPECT_GE(t, last);
        last = t;
    }
}

// The kinds and fields the first session does not show: who asked for a master client change
// and who the host moved it to itself, teams, scene loads, destroys by a player and by a
// departure, a player's own spawn, the kept and the master client's calls, an event to the
// master client, and a room made with seats, a lobby and an expected user.
TEST_F(Trace, EveryKindOfLineNamesItsSenderWhereThereIsOneAndItsOwnFields) {
    std::ostringstream out;
    net::TraceWriter trace(out);
    network.SetTrace(&trace);
    platform::RoomOptions options = Named("r");
    options.maxPlayers = 4;
    options.lobby = "L";
    options.expectedUsers = {"pal"};
    Peer& a = Hosting("ann", options);
    Peer& b = Joining("bob", "r");
    a.Net().Room().SetProperties({{"st", NetworkValue::Float64(1234.56789012345)}});  // more than a float holds
    Advance(0.2);
    b.Net().Teams().JoinTeam(1);
    auto box = b.Net().Instantiate("Box", {0.5f, 0, 0}, {});
    auto& view = *box->GetComponent<platform::NetworkView>();
    view.CallRemote("RPC_Note", RemoteTarget::AllBuffered, "k");
    view.CallRemote("RPC_Note", RemoteTarget::MasterClient, "m");
    b.Net().RaiseEvent(3, {}, platform::EventReceivers::MasterClient);
    Advance(0.2);
    a.Net().SetMasterClient(*a.Net().Room().FindPlayer(b.Actor()));
    Advance(0.2);
    b.Net().Destroy(*box);
    b.Net().Instantiate("Box", {}, {0, 1, 0, 0});
    Advance(0.2);
    b.Net().LeaveRoom();
    Advance(0.3);
    a.Net().SetAutomaticallySyncScene(true);
    a.Net().LoadScene(1);
    Advance(0.2);
    network.SetTrace(nullptr);

    std::vector<std::string> untimed;
    for (const auto& line : Lines(out.str())) untimed.push_back(Untimed(line));
    const std::vector<std::string> expected = {
        R"({"t":T,"from":1,"kind":"create","room":"r","visible":true,"open":true,"max_players":4,"lobby":"L","expected_users":["pal"],"props":{},"types":{}})",
        R"({"t":T,"from":1,"kind":"join","actor":1,"nick":"ann####1"})",
        R"({"t":T,"from":2,"kind":"join","actor":2,"nick":"bob####1"})",
        R"({"t":T,"from":1,"kind":"props","set":{"st":1234.56789012345},"types":{"st":"f64"}})",
        R"({"t":T,"from":2,"kind":"team","actor":2,"code":1})",
        R"({"t":T,"from":2,"kind":"spawn","template":"Box","view":2001,"room_owned":false,"pos":[0.5,0,0],"rot":[0,0,0,1]})",
        R"({"t":T,"from":2,"kind":"rpc","view":2001,"name":"RPC_Note","target":"all_buffered","args":["k"],"types":["str"]})",
        R"({"t":T,"from":2,"kind":"rpc","view":2001,"name":"RPC_Note","target":"master","args":["m"],"types":["str"]})",
        R"({"t":T,"from":2,"kind":"event","code":3,"payload":[],"types":[],"receivers":"master"})",
        R"({"t":T,"from":1,"kind":"master","actor":2})",
        R"({"t":T,"from":2,"kind":"despawn","view":2001})",
        R"({"t":T,"from":2,"kind":"spawn","template":"Box","view":2002,"room_owned":false,"pos":[0,0,0],"rot":[0,1,0,0]})",
        R"({"t":T,"kind":"despawn","view":2002})",
        R"({"t":T,"from":2,"kind":"leave","actor":2})",
        R"({"t":T,"kind":"master","actor":1})",
        R"({"t":T,"from":1,"kind":"scene","index":1})",
    };
    EXPECT_EQ(untimed, expected);
}

// A line's time is the host's when the message reached it, to the microsecond: with ann's
// frames at whole sixtieths of a second and a link of 25 ms, each line is 25 ms past one of them.
TEST(TraceTimes, ALineIsTimedAtItsMessagesArrivalToTheMicrosecond) {
    net::LoopbackConfig config;
    config.link = {0.025, 0};
    LoopbackWorld world(config);
    Peer& a = world.Hosting("ann", Named("r"));  // the first peer: its frames start at time 0
    std::ostringstream out;
    net::TraceWriter trace(out);
    world.network.SetTrace(&trace);
    for (int i = 0; i < 6; ++i) {
        a.Net().RaiseEvent(1, {});
        world.Advance(1.0 / 60);
    }
    world.Advance(0.2);
    world.network.SetTrace(nullptr);
    std::vector<double> frames;  // each line's time less the link's latency, in ann's frames
    for (const auto& line : Lines(out.str()))
        frames.push_back((nlohmann::json::parse(line).at("t").get<double>() - 0.025) * 60);
    ASSERT_EQ(frames.size(), 6u);
    for (double f : frames) EXPECT_NEAR(f, std::round(f), 1e-4) << "sent at a frame, 25 ms on its way";
    EXPECT_GE(frames.back() - frames.front(), 2.5) << "sent over several frames";
}

TEST_F(Trace, AFileTraceCanIncludeTransformUpdates) {
    const auto path = std::filesystem::temp_directory_path() / "chase_trace_test.jsonl";
    {
        net::TraceWriter trace(path);
        trace.SetIncludeSync(true);
        network.SetTrace(&trace);
        Peer& a = Hosting("ann", Named("r"));
        Joining("bob", "r");
        auto box = a.Net().Instantiate("Box", {}, {});
        box->SetPosition({1, 0, 0});
        Advance(0.3);
        box->SetPosition({5, 0, 0});
        box->GetComponent<platform::TransformSync>()->Teleport();
        Advance(0.3);
        network.SetTrace(nullptr);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    int moves = 0, teleports = 0;
    for (const auto& line : Lines(text.str())) {
        auto json = nlohmann::json::parse(line);  // every line is JSON
        if (json.at("kind") == "sync") {
            EXPECT_EQ(json.at("view"), 1001);
            const bool teleport = json.at("teleport");
            (teleport ? teleports : moves) += 1;
            if (teleport) {
                EXPECT_EQ(json.at("pos"), nlohmann::json::array({5, 0, 0}));
            }
        }
    }
    EXPECT_GE(moves, 1);
    EXPECT_EQ(teleports, 1) << "the teleport, and only it, says so";
    std::filesystem::remove(path);
    EXPECT_THROW(net::TraceWriter(std::filesystem::path("/no/such/folder/trace.jsonl")), std::runtime_error);
}

/// A jittery little session; what the host passed, as its trace.
std::string Session(std::uint64_t seed) {
    LoopbackWorld world(Jittery(seed));
    std::ostringstream out;
    net::TraceWriter trace(out);
    trace.SetIncludeSync(true);
    world.network.SetTrace(&trace);
    Peer& a = world.Hosting("ann", Named("r"));
    Peer& b = world.Joining("bob", "r");
    Peer& c = world.Joining("cat", "r");
    auto box = a.Net().Instantiate("Box", {}, {});
    for (int i = 0; i < 20; ++i) {
        box->SetPosition({static_cast<float>(i), 0, 0});
        b.Net().RaiseEvent(1, {NetworkValue::Int32(i)});
        c.Net().Room().SetProperties({{"n", NetworkValue::Int32(i)}});
        world.Advance(0.05);
    }
    world.Advance(0.5);
    world.network.SetTrace(nullptr);
    return out.str();
}

TEST(Determinism, TheSameSeedGivesTheSameSessionAndAnotherSeedAnother) {
    const std::string first = Session(11);
    EXPECT_EQ(first, Session(11));
    EXPECT_NE(first, Session(12));
    EXPECT_GT(Lines(first).size(), 40u) << "the session passes its events and properties";
}

}  // namespace
