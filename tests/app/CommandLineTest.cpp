#include "app/CommandLine.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/ShippedRemoteSettings.h"
#include "tests/support/TempDir.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome Chase(std::vector<std::string> args) {
    args.insert(args.begin(), "chase");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = app::RunCommandLine(static_cast<int>(argv.size()), argv.data());
    Outcome run{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return run;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command as its own process, its stdout going to `stdoutPath`: what a shell's redirection
// does to the process is the point of these runs.
Outcome ChaseProcess(std::vector<std::string> args, const std::filesystem::path& stdoutPath,
                     const testsupport::TempDir& dir) {
    args.insert(args.begin(), CHASE_COMMAND);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto errPath = dir.File("stderr.txt");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return {-1, "", "cannot start " + std::string(argv[0])};
    int wait = 0;
    waitpid(pid, &wait, 0);
    const int status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return {status, std::filesystem::is_regular_file(stdoutPath) ? ReadFile(stdoutPath) : "", ReadFile(errPath)};
}

TEST(CommandLine, AFailedWriteIsOneLineOnStderrAndStatusOne) {
    const testsupport::TempDir dir;
    const auto normalOut = dir.File("stdout.txt");
    struct Case {
        std::vector<std::string> args;
        std::filesystem::path stdoutPath;
        std::string mentions;
    };
    // Seed 23 plays one of the shortest matches of the default game; the write fails all the same.
    const std::vector<Case> cases = {
        {{"sim", "--seed", "23", "--trace", "/dev/full"}, normalOut, "--trace"},
        {{"sim", "--seed", "23", "--log-level", "info", "--log", "/dev/full"}, normalOut, "--log"},
        {{"sim", "--seed", "23"}, "/dev/full", "stdout"},
        {{"sim", "--seed", "23", "--json"}, "/dev/full", "stdout"},
    };
    for (const auto& [args, stdoutPath, mentions] : cases) {
        const Outcome run = ChaseProcess(args, stdoutPath, dir);
        std::string shown;
        for (const auto& a : args) shown += "'" + a + "' ";
        shown += "> " + stdoutPath.string() + " ";
        EXPECT_EQ(run.status, 1) << shown << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << run.err;
        EXPECT_NE(run.err.find(mentions), std::string::npos) << shown << run.err;
    }
}

TEST(CommandLine, ABadCommandLineIsOneLineOnStderrAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;  ///< what the line must name, so that the reader sees what to change
    };
    const std::vector<Case> bad = {
        {{}, "subcommand"},
        {{"fly"}, "fly"},
        {{"--bogus"}, "--bogus"},
        {{"sim", "--peers", "0"}, "--peers"},
        {{"sim", "--peers", "9"}, "--peers"},
        {{"sim", "--peers", "many"}, "--peers"},
        {{"sim", "--latency", "-5"}, "--latency"},
        {{"sim", "--latency", "nan"}, "--latency"},
        {{"sim", "--jitter", "nan"}, "--jitter"},
        // Beyond this the joining players cannot be in the room before the match starts.
        {{"sim", "--latency", "5001"}, "--latency"},
        {{"sim", "--latency", "2500", "--jitter", "2501"}, "--jitter"},
        {{"sim", "--seed"}, "--seed"},
        {{"sim", "--seed", "-1"}, "-1"},
        {{"sim", "--seed", "99999999999999999999"}, "99999999999999999999"},
        {{"sim", "--seed", ""}, "--seed"},
        {{"sim", "--seed", "7x"}, "7x"},
        // The last match's seed would wrap round to 0.
        {{"sim", "--seed", "18446744073709551615", "--matches", "2"}, "--matches"},
        {{"sim", "--color", "pink"}, "pink"},
        {{"sim", "--matches", "0"}, "--matches"},
        {{"sim", "--matches", "-3"}, "--matches"},
        {{"sim", "--unknown"}, "--unknown"},
        {{"sim", "--trace", "/nonexistent-folder/trace.jsonl"}, "/nonexistent-folder/trace.jsonl"},
        {{"sim", "--log-level", "debug"}, "debug"},
        {{"sim", "--log", "/nonexistent-folder/sim.log"}, "/nonexistent-folder/sim.log"},
        {{"sim", "--leave", "1"}, "--leave"},
        {{"sim", "--leave", "0@5"}, "0@5"},
        {{"sim", "--leave", "9@5"}, "9@5"},
        {{"sim", "--leave", "x@5"}, "x@5"},
        {{"sim", "--leave", "1@-2"}, "1@-2"},
        {{"sim", "--leave", "1@nan"}, "1@nan"},
        {{"sim", "--leave", "1@"}, "--leave"},
        // Players beyond the room, twice the same player, nobody left to see the end.
        {{"sim", "--peers", "2", "--leave", "3@5"}, "--leave"},
        {{"sim", "--peers", "3", "--leave", "2@5", "--crash", "2@9"}, "--crash"},
        {{"sim", "--leave", "1@5"}, "--leave"},
        {{"sim", "--crash", "2@x"}, "2@x"},
        {{"sim", "--crash", "5@1", "--peers", "4"}, "--crash"},
        {{"sim", "--set", "enemySpeed"}, "--set"},
        {{"sim", "--set", "speed=3"}, "speed=3"},
        {{"sim", "--set", "enemyspeed=3"}, "enemyspeed=3"},
        {{"sim", "--set", "enemySpeed=-1"}, "enemySpeed=-1"},
        {{"sim", "--set", "TimeToStart=inf"}, "TimeToStart=inf"},
        {{"sim", "--set", "playerSpeed=1e60"}, "playerSpeed=1e60"},
        {{"sim", "--set", "playerAiSpeed=fast"}, "playerAiSpeed=fast"},
        {{"sim", "--jobs", "0"}, "--jobs"},
        {{"sim", "--jobs", "-1"}, "--jobs"},
        {{"sim", "--jobs", "two"}, "--jobs"},
    };
    for (const auto& [args, mentions] : bad) {
        const Outcome run = Chase(args);
        std::string shown;
        for (const auto& a : args) shown += "'" + a + "' ";
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_TRUE(run.out.empty()) << shown;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << run.err;
        EXPECT_NE(run.err.find(mentions), std::string::npos) << shown << run.err;
        // One line a person reads at a glance, not a bound hundreds of digits long.
        EXPECT_LT(run.err.size(), 200u) << shown << run.err;
    }
}

// The one JSON summary line of each match a run printed.
std::vector<nlohmann::json> Summaries(const std::string& out) {
    std::vector<nlohmann::json> summaries;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) summaries.push_back(nlohmann::json::parse(line));
    return summaries;
}

// Every option at the edge of what it takes, a few to a run: each run plays whole matches, and
// the sanitizer build plays them many times slower.
TEST(CommandLine, EachOptionsBoundsAreTakenAndPlayed) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::uint64_t> seeds;  ///< of the matches played, in order
    };
    const std::vector<Case> good = {
        // The last two seeds there are, on as many cores as the command takes, with the
        // latency and jitter at their joint bound and match settings at 0.
        {{"--seed", "18446744073709551614", "--matches", "2", "--jobs", "256", "--latency", "2500", "--jitter", "2500",
          "--set", "TimeToStart=0", "--set", "enemyAiSpeed=0"},
         {18446744073709551614ull, 18446744073709551615ull}},
        // The room's last players may go, at the very end of the countdown, if another one stays.
        {{"--seed", "0", "--latency", "5000", "--peers", "3", "--leave", "2@0", "--crash", "3@0"}, {0}},
        {{"--latency", "0", "--jitter", "5000", "--peers", "8", "--idle", "--leave", "8@5", "--crash", "7@5"}, {1}},
    };
    for (const auto& [args, seeds] : good) {
        std::vector<std::string> all = {"sim", "--json"};
        all.insert(all.end(), args.begin(), args.end());
        std::string shown;
        for (const auto& a : args) shown += "'" + a + "' ";
        const Outcome run = Chase(all);
        EXPECT_EQ(run.status, 0) << shown << run.err;
        EXPECT_EQ(run.err, "") << shown;
        std::vector<std::uint64_t> played;
        for (const auto& summary : Summaries(run.out)) played.push_back(summary.at("seed"));
        EXPECT_EQ(played, seeds) << shown << run.out;
    }
}

// The room a player creates carries the match settings the shipped remote settings publish,
// each of them overridden by its own --set.
TEST(CommandLine, TheRoomCarriesTheShippedMatchSettingsWithEachSetInItsPlace) {
    const testsupport::TempDir dir;
    const auto roomOf = [&](std::vector<std::string> sets) {
        const auto trace = dir.File("trace.jsonl");
        std::vector<std::string> args = {"sim", "--json", "--trace", trace.string()};
        args.insert(args.end(), sets.begin(), sets.end());
        const Outcome run = Chase(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::istringstream lines(ReadFile(trace));
        std::string line;
        std::vector<nlohmann::json> created;
        while (std::getline(lines, line))
            if (const auto j = nlohmann::json::parse(line); j.at("kind") == "create") created.push_back(j.at("props"));
        EXPECT_EQ(created.size(), 1u);
        return created.empty() ? nlohmann::json() : created.front();
    };
    const start::MatchRoomSettings shipped = content::ShippedMatchSettings();
    EXPECT_EQ(roomOf({}), (nlohmann::json{{"enemySpeed", shipped.enemySpeed},
                                          {"enemyAiSpeed", shipped.enemyAiSpeed},
                                          {"playerSpeed", shipped.playerSpeed},
                                          {"playerAiSpeed", shipped.playerAiSpeed},
                                          {"TimeToStart", shipped.TimeToStart}}));
    EXPECT_EQ(roomOf({"--set", "enemySpeed=6.25", "--set", "enemyAiSpeed=2.75", "--set", "playerSpeed=3.25", "--set",
                      "playerAiSpeed=1.5", "--set", "TimeToStart=12"}),
              (nlohmann::json{{"enemySpeed", 6.25}, {"enemyAiSpeed", 2.75}, {"playerSpeed", 3.25},
                              {"playerAiSpeed", 1.5}, {"TimeToStart", 12}}));
    // One set leaves the others as shipped.
    const auto one = roomOf({"--set", "playerSpeed=4.5"});
    EXPECT_EQ(one.value("playerSpeed", 0.0), 4.5) << one;
    EXPECT_EQ(one.value("enemySpeed", 0.0), shipped.enemySpeed) << one;
}

TEST(CommandLine, TheLogShowsEveryPeersLinesFromTheChosenLevelWhereAsked) {
    const testsupport::TempDir dir;
    const auto file = dir.File("sim.log").string();
    struct Case {
        std::vector<std::string> options;
        bool toFile;       ///< the log is looked for in the file, else on stderr
        bool infoShown;    ///< the match's phase lines, written after the match silenced the log
    };
    // Each is a whole match; without --log-level and --log no log is shown (see the JSON test).
    const std::vector<Case> cases = {
        {{"--log-level", "info"}, false, true},
        {{"--log-level", "error", "--log", file}, true, false},
        {{"--log", file}, true, true},
    };
    for (const auto& [options, toFile, infoShown] : cases) {
        std::vector<std::string> args = {"sim", "--peers", "2", "--json"};
        args.insert(args.end(), options.begin(), options.end());
        std::filesystem::remove(file);
        const Outcome run = Chase(args);
        std::string shown;
        for (const auto& a : options) shown += "'" + a + "' ";
        ASSERT_EQ(run.status, 0) << shown << run.err;
        const std::string log = toFile ? ReadFile(file) : run.err;
        for (const char* peer : {"[p1] ", "[p2] "}) {
            // The master client passes through its own phase before the countdown; the other does not.
            const bool found = std::regex_search(log, std::regex("\\" + std::string(peer, 3) + "\\] match phase [A-Za-z]+ -> Countdown\n"));
            EXPECT_EQ(found, infoShown) << shown << peer << "\n" << log;
        }
        // At error level a match without errors logs only the start screen's matchmaking: the
        // first player finds no room and creates one, and each names the room it joined.
        if (!infoShown) {
            EXPECT_EQ(log, "[p1] No room to join randomly. Creating\n[p1] room-1\n[p2] room-1\n") << shown;
        }
        if (toFile) {
            EXPECT_EQ(run.err, "") << shown;
        }
    }
}

// Several matches log as one match does, each match's lines whole and in seed order, to the
// file or to stderr, whatever the number of jobs.
TEST(CommandLine, SeveralMatchesLogEveryMatchWhereAsked) {
    const testsupport::TempDir dir;
    const auto file = dir.File("sim.log").string();
    // At error level a match without errors logs only the start screen's matchmaking.
    const std::string oneMatch = "[p1] No room to join randomly. Creating\n[p1] room-1\n[p2] room-1\n";
    for (const bool toFile : {true, false}) {
        std::vector<std::string> args = {"sim",  "--peers", "2", "--json", "--matches", "2", "--jobs", "2",
                                         "--log-level", "error"};
        if (toFile) args.insert(args.end(), {"--log", file});
        const Outcome run = Chase(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(toFile ? ReadFile(file) : run.err, oneMatch + oneMatch) << (toFile ? "--log" : "stderr");
        if (toFile) {
            EXPECT_EQ(run.err, "");
        }
    }
}

// The game's rich text keeps its colours only where asked: always with --color always, never
// with --color never, and by default only on a terminal, which a captured stdout is not.
TEST(CommandLine, TheGamesColoursReachTheOutputOnlyWhereAsked) {
    // Seed 23's short match has notices and feed lines that name players in colour.
    for (const auto& [colour, coloured] : {std::pair{"always", true}, std::pair{"never", false}, std::pair{"auto", false}}) {
        const Outcome run = Chase({"sim", "--seed", "23", "--color", colour});
        ASSERT_EQ(run.status, 0) << colour << run.err;
        EXPECT_NE(run.out.find("feed   "), std::string::npos) << colour << run.out;
        EXPECT_EQ(run.out.find("\x1b[38;2;255;0;0m") != std::string::npos, coloured) << colour << run.out;
        if (!coloured) {
            EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << colour << run.out;
        }
    }
}

TEST(CommandLine, HelpListsTheOptionsAndSucceeds) {
    const Outcome run = Chase({"sim", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--seed", "--peers", "--latency", "--jitter", "--trace", "--json", "--log-level", "--log "})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(CommandLine, JsonPrintsOneSummaryObjectPerMatchAndTheTraceFileFills) {
    const testsupport::TempDir dir;
    const auto trace = dir.File("trace.jsonl");
    const Outcome run = Chase({"sim", "--seed", "2", "--json", "--matches", "2", "--trace", trace.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // No log is shown unless asked for, and a match without errors has nothing else to say there.
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    std::string line;
    std::vector<nlohmann::json> summaries;
    while (std::getline(lines, line)) summaries.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(summaries.size(), 2u) << run.out;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const auto& s = summaries[i];
        EXPECT_EQ(s.at("seed"), 2 + i);
        const std::string reason = s.at("reason");
        EXPECT_TRUE(reason == "clock" || reason == "captures" || reason == "escape" || reason == "departure") << reason;
        // The enemy side wins by the clock or by captures; the survivors by an escape.
        if (reason == "clock" || reason == "captures") {
            EXPECT_EQ(s.at("winner"), 1) << reason;
        }
        if (reason == "escape") {
            EXPECT_EQ(s.at("winner"), 0) << reason;
        }
        for (const char* field : {"match_seconds", "captures", "releases", "keys", "items", "wall_seconds"})
            EXPECT_TRUE(s.at(field).is_number()) << field;
    }
    std::ifstream file(trace);
    std::size_t traced = 0;
    while (std::getline(file, line)) {
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        ++traced;
    }
    EXPECT_GT(traced, 10u);
}

TEST(CommandLine, SeveralMatchesPrintTheSameWhateverTheNumberOfJobs) {
    const testsupport::TempDir dir;
    struct Run {
        std::vector<std::string> json;  ///< without wall_seconds, the one thing that varies
        std::string trace;
    };
    auto play = [&](const std::string& jobs) {
        const auto trace = dir.File("trace-" + jobs + ".jsonl");
        const Outcome run = Chase({"sim", "--seed", "3", "--matches", "3", "--jobs", jobs, "--json", "--trace",
                                   trace.string(), "--set", "enemyAiSpeed=5"});
        EXPECT_EQ(run.status, 0) << run.err;
        Run out;
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            auto j = nlohmann::json::parse(line);
            j.erase("wall_seconds");
            out.json.push_back(j.dump());
        }
        out.trace = ReadFile(trace);
        return out;
    };
    const Run one = play("1"), three = play("3");
    ASSERT_EQ(one.json.size(), 3u);
    EXPECT_EQ(one.json, three.json);
    EXPECT_EQ(one.trace, three.trace);
    // In seed order, in the output and in the trace, which marks where each match begins.
    std::vector<std::uint64_t> printed, marked;
    for (const auto& line : one.json) printed.push_back(nlohmann::json::parse(line).at("seed"));
    std::istringstream traced(one.trace);
    std::string line;
    while (std::getline(traced, line))
        if (const auto j = nlohmann::json::parse(line); j.at("kind") == "match") marked.push_back(j.at("seed"));
    EXPECT_EQ(printed, (std::vector<std::uint64_t>{3, 4, 5}));
    EXPECT_EQ(marked, printed);
    // Each mark is followed by its own match's lines, all of them, as a run of that seed alone
    // traces it: a reader who cuts the file at the marks gets each match whole.
    const auto alone = dir.File("trace-alone.jsonl");
    ASSERT_EQ(Chase({"sim", "--seed", "4", "--json", "--trace", alone.string(), "--set", "enemyAiSpeed=5"}).status, 0);
    const std::string mark4 = "{\"kind\":\"match\",\"seed\":4}\n", mark5 = "{\"kind\":\"match\",\"seed\":5}\n";
    EXPECT_EQ(one.trace.rfind("{\"kind\":\"match\",\"seed\":3}\n", 0), 0u) << "the file does not begin with the first mark";
    const auto from = one.trace.find(mark4), to = one.trace.find(mark5);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    EXPECT_TRUE(one.trace.substr(from + mark4.size(), to - from - mark4.size()) == ReadFile(alone))
        << "the lines after seed 4's mark are not its match";
}

TEST(CommandLine, SeveralMatchesEndWithATableOfResults) {
    // The table sums what the matches' own summaries say: play the same seeds for their JSON.
    const Outcome summaries = Chase({"sim", "--seed", "1", "--matches", "2", "--json"});
    ASSERT_EQ(summaries.status, 0) << summaries.err;
    const std::vector<std::string> reasons = {"clock", "captures", "escape", "departure"};
    int wins[2][4] = {};
    double seconds = 0;
    std::istringstream lines(summaries.out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto s = nlohmann::json::parse(line);
        const auto reason = std::find(reasons.begin(), reasons.end(), s.at("reason").get<std::string>());
        ASSERT_NE(reason, reasons.end()) << line;
        ++wins[s.at("winner").get<int>()][reason - reasons.begin()];
        seconds += s.at("match_seconds").get<double>();
    }
    const auto row = [&](const char* side, const int (&counts)[4]) {
        std::string pattern = std::string("\n") + side;
        int total = 0;
        for (int c : counts) {
            pattern += " +" + std::to_string(c);
            total += c;
        }
        return pattern + " +0 +" + std::to_string(total) + "\n";
    };

    const Outcome run = Chase({"sim", "--seed", "1", "--matches", "2", "--jobs", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Printed to no terminal: no progress line rewrites itself into the output.
    EXPECT_EQ(run.out.find_first_of("\r\x1b"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 matches, seeds 1 to 2"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(row("survivors", wins[0])))) << row("survivors", wins[0]) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(row("enemy side", wins[1])))) << row("enemy side", wins[1]) << run.out;
    char mean[64];
    std::snprintf(mean, sizeof mean, "mean match length %.1f s", seconds / 2);
    EXPECT_NE(run.out.find(mean), std::string::npos) << mean << "\n" << run.out;
}

// What --leave and --crash ask for reaches the room as each says: a player who quits goes at its
// time after the countdown, one whose app dies falls silent then and is let go after the room's
// 10-second time-out.
TEST(CommandLine, ALeaveGoesAtItsTimeAndACrashTenSecondsAfterItsOwn) {
    const testsupport::TempDir dir;
    const auto trace = dir.File("trace.jsonl");
    const Outcome run = Chase({"sim", "--json", "--idle", "--peers", "3", "--leave", "2@4", "--crash", "3@6", "--trace",
                               trace.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    double start = -1;
    std::map<int, double> left, lastFrom;  // actor -> when the room let it go; when it last sent something
    std::istringstream lines(ReadFile(trace));
    std::string line;
    while (std::getline(lines, line)) {
        const auto j = nlohmann::json::parse(line);
        const double t = j.at("t");
        if (start < 0 && j.at("kind") == "event" && j.at("code") == 0) start = t;
        if (j.at("kind") == "leave" && !left.contains(j.at("actor"))) left[j.at("actor")] = t;
        if (j.contains("from") && j.at("kind") != "leave" && !left.contains(j.at("from"))) lastFrom[j.at("from")] = t;
    }
    ASSERT_GT(start, 0);
    constexpr double kCountdown = 3;
    ASSERT_TRUE(left.contains(2) && left.contains(3)) << "the room let only " << left.size() << " go";
    EXPECT_NEAR(left[2], start + kCountdown + 4, 0.5);
    EXPECT_NEAR(left[3], start + kCountdown + 6 + 10, 0.5);
    // The crashed app said nothing after its crash, not even goodbye.
    EXPECT_LT(lastFrom[3], start + kCountdown + 6 + 0.1);
}

}  // namespace
