/*
 * Provides the `sim` subcommand, from its options to the printed results. The constructor binds
 * the options to members, with validators built on the same parsers that the run later uses to
 * read the text. The run turns the members into simulation settings, refuses combinations that
 * cannot work, and opens the output files. A single match is then shown live; several are played
 * by worker threads into buffers, which the main thread prints in seed order. Workers and main
 * thread share the next index, the stop flag and the result slots under one mutex.
 */
#include "app/sim/SimCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include "app/autopilot/Autopilot.h"
#include "app/sim/MatchSimulation.h"
#include "app/sim/ResultsTable.h"
#include "app/sim/TerminalReport.h"
#include "content/MatchScene.h"
#include "content/ShippedRemoteSettings.h"
#include "net/TraceWriter.h"

namespace app {

namespace {
// The room's creator fixes the start a start wait after its match scene begins (the scene's
// SecondsBeforeStart, 20 s by default). A joiner's request and the room's answer each cross the link, and the creator's
// estimate of the server's clock is off by up to a jitter: all of it must fit in the wait with
// room to spare, or the match starts without the slowest players. A quarter of the wait is the
// most latency plus jitter the simulation takes, in milliseconds.
constexpr double kLargestLinkDelayMs = content::MatchSceneValues{}.secondsBeforeStart * 1000 / 4;

// The whole text must be digits: from_chars takes no sign or leading space for an unsigned type,
// "12x" leaves `stop` short of the end, and 2^64 is reported as out of range.
std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// For CLI11 an empty string from the check means the text is accepted; anything else is the error
// shown.
CLI::Validator Seed() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (ParseSeed(text)) return {};
            return "'" + text + "' is not a whole number from 0 to " +
                   std::to_string(std::numeric_limits<std::uint64_t>::max());
        },
        "0 to 2^64-1");
}

// Bounds one option on its own; Run checks the sum of latency and jitter. With a start wait of 20
// s the limit is 20 * 1000 / 4 = 5000 ms.
CLI::Validator Milliseconds() {
    const std::string largest = std::to_string(static_cast<int>(kLargestLinkDelayMs));
    return CLI::Validator(
        [largest](std::string& text) -> std::string {
            double value = 0;
            // Asked as "inside the range", never as "not outside it": a NaN is neither.
            if (CLI::detail::lexical_cast(text, value) && value >= 0 && value <= kLargestLinkDelayMs) return {};
            return "'" + text + "' is not a number of milliseconds from 0 to " + largest;
        },
        "0 to " + largest);
}

// A plain decimal number, all of the text; no NaN, no infinity.
std::optional<double> ParseNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars reads "inf" and "nan" as valid numbers, so the isfinite test is what keeps them
    // out.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<Departure> ParseDeparture(const std::string& text) {
    const auto at = text.find('@');
    if (at == std::string::npos) return std::nullopt;
    int actor = 0;
    const std::string actorText = text.substr(0, at);
    const auto [stop, error] = std::from_chars(actorText.data(), actorText.data() + actorText.size(), actor);
    if (actorText.empty() || error != std::errc() || stop != actorText.data() + actorText.size()) return std::nullopt;
    const auto seconds = ParseNumber(text.substr(at + 1));
    // 8 is the largest room; whether the actor exists in the room of this run depends on --peers,
    // which Run compares once the options are parsed.
    if (actor < 1 || actor > 8 || !seconds || *seconds < 0) return std::nullopt;
    return Departure{actor, *seconds};
}

CLI::Validator DepartureCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (ParseDeparture(text)) return {};
            return "'" + text + "' is not ACTOR@SECONDS: a player 1 to 8, '@', seconds of match time from 0";
        },
        "ACTOR@SECONDS");
}

// The match settings a room carries, by the name a designer knows them by.
constexpr const char* kSettingKeys[] = {"enemySpeed", "enemyAiSpeed", "playerSpeed", "playerAiSpeed", "TimeToStart"};

// Returns a pointer into the given `room`, or null for an unknown key, so one lookup serves both
// to check a key and to write its value. Keys are case-sensitive. A new setting needs a branch
// here and an entry in kSettingKeys, which feeds the error message.
float* SettingField(start::MatchRoomSettings& room, const std::string& key) {
    if (key == "enemySpeed") return &room.enemySpeed;
    if (key == "enemyAiSpeed") return &room.enemyAiSpeed;
    if (key == "playerSpeed") return &room.playerSpeed;
    if (key == "playerAiSpeed") return &room.playerAiSpeed;
    if (key == "TimeToStart") return &room.TimeToStart;
    return nullptr;
}

// Speeds in units per second and a time in seconds: none of them below 0, and each must fit a
// 32-bit float, which is how the room carries it.
std::optional<std::pair<std::string, float>> ParseSetting(const std::string& text) {
    const auto eq = text.find('=');
    if (eq == std::string::npos) return std::nullopt;
    // Only there to ask SettingField whether the key exists; its values are not used.
    start::MatchRoomSettings probe;
    const std::string key = text.substr(0, eq);
    const auto value = ParseNumber(text.substr(eq + 1));
    // The upper bound is tested while the value is still a double: 1e39 exceeds the largest float,
    // about 3.4e38, and converting it would be undefined behaviour.
    if (!SettingField(probe, key) || !value || *value < 0 || *value > std::numeric_limits<float>::max()) return std::nullopt;
    return std::pair{key, static_cast<float>(*value)};
}

CLI::Validator SettingCheck() {
    std::string keys;
    // The joined list is captured by value below, since the validator is called after this
    // function has returned.
    for (const char* key : kSettingKeys) keys += (keys.empty() ? "" : ", ") + std::string(key);
    return CLI::Validator(
        [keys](std::string& text) -> std::string {
            if (ParseSetting(text)) return {};
            return "'" + text + "' is not KEY=VALUE with KEY one of " + keys + " and VALUE a number from 0";
        },
        "KEY=VALUE");
}

using LogLevel = engine::RecordingLog::Level;

// What one match of several leaves to print, kept until the matches before it are printed.
struct MatchOutput {
    // Set when the match was played to its end; otherwise `error` holds the message of the
    // SimulationError. The text buffers are filled in both cases.
    std::optional<MatchSummary> summary;
    std::string error;
    std::string lines, trace, log;
};
}  // namespace

// CLI11 keeps references to the members and writes them while parsing, so this object must stay at
// the same address until then.
SimCommand::SimCommand(CLI::App& cli) {
    command_ = cli.add_subcommand("sim", "Play whole matches headless, in virtual time, on the default map");
    command_->add_option("--seed", seed_, "Seed of the first match; further matches count up from it")
        ->type_name("N")
        ->check(Seed())
        ->capture_default_str();
    command_->add_option("--peers", peers_, "Players in the room, who join before the start (the rest are bots)")
        ->check(CLI::Range(1, 8))
        ->capture_default_str();
    command_->add_option("--latency", latencyMs_,
                         "One-way network delay, milliseconds; with --jitter at most " +
                             std::to_string(static_cast<int>(kLargestLinkDelayMs)))
        ->check(Milliseconds())
        ->capture_default_str();
    command_->add_option("--jitter", jitterMs_, "Further random delay per message, up to this many milliseconds")
        ->check(Milliseconds())
        ->capture_default_str();
    command_->add_option("--trace", traceFile_, "Write every message the room host passes to FILE, one JSON line each")
        ->type_name("FILE");
    command_->add_option("--matches", matches_, "How many matches to play, with seeds counting up from --seed")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()))
        ->capture_default_str();
    command_->add_option("--jobs", jobs_, "Matches played at once, each on a thread of its own; the output is the same")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    // The check runs on each value by itself, so rules that span several departures are left to
    // Run.
    command_->add_option("--leave", leaves_,
                         "Player ACTOR (1 the room's creator) quits through the match's quit button SECONDS into "
                         "the match; repeatable")
        ->type_name("ACTOR@SECONDS")
        ->check(DepartureCheck());
    command_->add_option("--crash", crashes_,
                         "Player ACTOR's app dies SECONDS into the match: it stops answering, and the room lets it "
                         "go after its time-out; repeatable")
        ->type_name("ACTOR@SECONDS")
        ->check(DepartureCheck());
    command_->add_option("--set", sets_,
                         "A match setting of the room: enemySpeed, enemyAiSpeed, playerSpeed, playerAiSpeed "
                         "(units per second) or TimeToStart (seconds); repeatable")
        ->type_name("KEY=VALUE")
        ->check(SettingCheck());
    command_->add_flag("--idle", idle_, "Players give no input (only the start screen's); by default an autopilot plays each");
    command_->add_flag("--touch", touch_,
                       "Players play on touch screens: the autopilot throws and swings with the on-screen buttons");
    command_->add_flag("--json", json_, "Print one JSON summary object per match and nothing else on stdout");
    command_->add_option("--color", colour_, "Terminal colours for the game's rich text")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->capture_default_str();
    command_->add_option("--log-level", logLevel_,
                         "Show every peer's and the room host's log lines at this level or above (none by default)")
        ->check(CLI::IsMember({"info", "error"}));
    command_->add_option("--log", logFile_, "Write the log lines to FILE instead of stderr (level info unless given)")
        ->type_name("FILE");
}

bool SimCommand::Chosen() const { return command_->parsed(); }

// Returns 0 when the matches were played and their output written, 1 when a match or a write
// failed, and 2 when the options do not go together or an output file cannot be opened.
int SimCommand::Run() {
    const std::uint64_t firstSeed = *ParseSeed(seed_);
    // 3000 ms of latency and 3000 ms of jitter each pass their validator, yet their sum is above a
    // limit of 5000 ms.
    if (latencyMs_ + jitterMs_ > kLargestLinkDelayMs) {
        std::cerr << "chase sim: --latency plus --jitter is at most " << kLargestLinkDelayMs
                  << " ms: on a slower link the players cannot all join before the match starts\n";
        return 2;
    }
    // The last seed is firstSeed + matches - 1. Comparing with the room left above firstSeed
    // avoids an addition that could wrap: from the largest seed one match passes (0 > 0 is false),
    // two do not (1 > 0).
    if (static_cast<std::uint64_t>(matches_ - 1) > std::numeric_limits<std::uint64_t>::max() - firstSeed) {
        std::cerr << "chase sim: --matches " << matches_ << " from --seed " << firstSeed
                  << " goes past the largest seed, " << std::numeric_limits<std::uint64_t>::max() << '\n';
        return 2;
    }

    SimulationSettings settings;
    // The match settings players' devices fetch, which a designer's --set then overrides.
    settings.room = content::ShippedMatchSettings();
    settings.peers = peers_;
    // With --idle the hook stays empty and no autopilot is attached. The touch flag is captured by
    // value, so the copies of the settings made for each match do not refer back to this object.
    if (!idle_)
        settings.onMatchScene = [touch = touch_](engine::Engine& engine, int) {
            AutopilotOptions options;
            options.touchScreen = touch;
            AttachAutopilot(engine, options);
        };
    settings.latencySeconds = latencyMs_ / 1000.0;
    settings.jitterSeconds = jitterMs_ / 1000.0;
    // Applied in the order of the list, so of two values for the same key the later one stays. The
    // validator has already refused text that ParseSetting cannot read or whose key has no field.
    for (const auto& text : sets_) {
        const auto [key, value] = *ParseSetting(text);
        *SettingField(settings.room, key) = value;
    }
    {
        // One set serves both options, so a player named in --leave and again in --crash is
        // refused as well as one named twice in the same option.
        std::set<int> going;
        for (const auto& [option, texts, list] :
             {std::tuple{"--leave", &leaves_, &settings.leaves}, std::tuple{"--crash", &crashes_, &settings.crashes}})
            for (const auto& text : *texts) {
                const Departure d = *ParseDeparture(text);
                if (d.actor > peers_) {
                    std::cerr << "chase sim: " << option << " " << text << ": there is no player " << d.actor
                              << " in a room of --peers " << peers_ << '\n';
                    return 2;
                }
                if (!going.insert(d.actor).second) {
                    std::cerr << "chase sim: " << option << " " << text << ": player " << d.actor
                              << " already leaves or crashes\n";
                    return 2;
                }
                list->push_back(d);
            }
        // The set holds distinct actors from 1 to the number of peers, so equal sizes mean that
        // nobody stays. With --peers 1, a single departure is enough.
        if (static_cast<int>(going.size()) == peers_) {
            std::cerr << "chase sim: --leave and --crash take every player away: one must stay to see the end\n";
            return 2;
        }
    }
    // MatchSimulation throws std::invalid_argument for the same problems, which the handlers for
    // SimulationError below would not catch; asking first turns them into a message and exit
    // status 2.
    if (const std::string problem = Problem(settings); !problem.empty()) {
        std::cerr << "chase sim: " << problem << '\n';
        return 2;
    }

    std::ofstream traceFile;
    // Opening truncates an existing file, so it comes after the checks on the settings: a mistyped
    // option does not cost the user an earlier trace.
    if (!traceFile_.empty()) {
        traceFile.open(traceFile_, std::ios::out | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "chase sim: --trace: cannot open " << traceFile_ << " for writing\n";
            return 2;
        }
    }
    std::ofstream logFile;
    if (!logFile_.empty()) {
        logFile.open(logFile_, std::ios::out | std::ios::trunc);
        if (!logFile) {
            std::cerr << "chase sim: --log: cannot open " << logFile_ << " for writing\n";
            return 2;
        }
    }
    // Either option turns the log on. With --log alone the level text is empty, which the next
    // line reads as Info.
    const bool logShown = !logLevel_.empty() || !logFile_.empty();
    const LogLevel logFrom = logLevel_ == "error" ? LogLevel::Error : LogLevel::Info;

    const bool stdoutIsTerminal = isatty(fileno(stdout)) != 0;
    const bool stderrIsTerminal = isatty(fileno(stderr)) != 0;
    TerminalReport::Style style;
    style.lines = !json_;
    // "always" applies even when stdout is a pipe or NO_COLOR is set; "auto" needs a terminal and
    // no such variable.
    style.colour = colour_ == "always" || (colour_ == "auto" && stdoutIsTerminal && !std::getenv("NO_COLOR"));
    // The progress line goes where a person watches: stdout unless stdout carries JSON.
    style.progress = json_ ? stderrIsTerminal : stdoutIsTerminal;
    std::ostream& progressOut = json_ ? std::cerr : std::cout;

    // Nothing the run wrote may be lost without the exit status saying so.
    auto failedWrite = [&]() -> std::optional<std::string> {
        // A stream that has failed stays failed, so one test covers earlier writes too. Stdout is
        // flushed first because buffered text can still fail on its way out.
        if (traceFile.is_open() && !traceFile) return "--trace: cannot write to " + traceFile_;
        if (logFile.is_open() && !logFile) return "--log: cannot write to " + logFile_;
        if (!std::cout.flush()) return "cannot write to stdout";
        return std::nullopt;
    };
    auto logLine = [&](std::ostream& to, const std::string& who, const engine::RecordingLog::Line& line) {
        // Relies on the levels being ordered by severity, with Info below Error.
        if (line.level < logFrom) return;
        to << "[" << who << "] " << line.text << '\n';
    };

    // Built once and shared by the matches, across threads too; each simulation holds it through a
    // pointer to const.
    const auto catalog = content::MakeGameCatalog(content::DefaultMap());

    if (matches_ == 1) {
        // One match is shown as it goes.
        std::unique_ptr<net::TraceWriter> trace;
        // Without a trace file the pointer stays null, and the simulation then installs no trace.
        if (traceFile.is_open()) trace = std::make_unique<net::TraceWriter>(traceFile);
        settings.trace = trace.get();
        settings.seed = firstSeed;
        TerminalReport report(std::cout, progressOut, style);
        if (logShown) {
            settings.log = [&](const std::string& who, const engine::RecordingLog::Line& line) {
                std::ostringstream shown;
                logLine(shown, who, line);
                // logLine wrote nothing, so the line was below the chosen level. Past this point
                // the text ends in a newline, which the substr for Aside cuts off.
                if (shown.str().empty()) return;
                // Flushed per line, so that a log shows everything up to a crash.
                if (logFile.is_open()) logFile << shown.str() << std::flush;
                else report.Aside(std::cerr, shown.str().substr(0, shown.str().size() - 1));
            };
        }
        try {
            const MatchSummary summary = MatchSimulation(settings, catalog).Run(report);
            report.Finish(summary);
            if (json_) std::cout << ToJsonLine(summary) << '\n' << std::flush;
        } catch (const SimulationError& e) {
            std::cerr << "chase sim: seed " << settings.seed << ": " << e.what() << '\n';
            return 1;
        }
        if (const auto failure = failedWrite()) {
            std::cerr << "chase sim: " << *failure << '\n';
            return 1;
        }
        return 0;
    }

    // Several matches: each is played into its own buffers and printed, in seed order, once the
    // matches before it are printed, so the output does not depend on --jobs.
    std::vector<MatchOutput> outputs(static_cast<std::size_t>(matches_));
    // vector<bool> packs its elements into shared words, so even different indexes must not be
    // touched by two threads without the mutex.
    std::vector<bool> finished(outputs.size(), false);
    std::mutex mutex;
    std::condition_variable changed;
    // The first index no worker has claimed yet. Claims go strictly upwards, which the handling of
    // a stop below depends on.
    std::size_t next = 0;
    bool stop = false;
    TerminalReport::Style bufferedStyle = style;
    // The reports write into buffers here, where a progress line would end up among the printed
    // text; the main thread shows a count of finished matches instead.
    bufferedStyle.progress = false;
    // Runs on a worker without holding the mutex, so that matches overlap; what it writes to is
    // local to the call. The streams and the trace writer are declared ahead of the simulation
    // that uses them and so outlive it.
    auto play = [&](std::size_t k) {
        MatchOutput out;
        std::ostringstream lines, traced, logged;
        net::TraceWriter trace(traced);
        SimulationSettings mine = settings;
        // Cannot wrap, since Run has refused a count that goes past the largest seed.
        mine.seed = firstSeed + k;
        mine.trace = traceFile.is_open() ? &trace : nullptr;
        if (logShown)
            mine.log = [&](const std::string& who, const engine::RecordingLog::Line& line) { logLine(logged, who, line); };
        TerminalReport report(lines, lines, bufferedStyle);
        try {
            out.summary = MatchSimulation(mine, catalog).Run(report);
            report.Finish(*out.summary);
        } catch (const SimulationError& e) {
            // The buffers are still handed over after this, so what the match showed before it
            // failed gets printed ahead of the error.
            out.error = e.what();
        }
        out.lines = lines.str();
        out.trace = traced.str();
        out.log = logged.str();
        return out;
    };
    auto worker = [&] {
        for (;;) {
            std::size_t k;
            {
                // The lock covers only the claim. Held while playing, it would make the matches
                // run one after another.
                std::lock_guard lock(mutex);
                if (stop || next >= outputs.size()) return;
                k = next++;
            }
            MatchOutput out = play(k);
            std::lock_guard lock(mutex);
            // Stops new claims only; matches already claimed play on. If index 5 fails while 3 and
            // 4 are running, those two are still printed before the error of 5, as they would be
            // with one job.
            if (!out.error.empty()) stop = true;
            outputs[k] = std::move(out);
            finished[k] = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // No more threads than matches: 3 matches with --jobs 8 start 3 threads.
    for (int j = 0; j < std::min(jobs_, matches_); ++j) threads.emplace_back(worker);

    std::vector<MatchSummary> summaries;
    std::optional<std::string> failure;
    for (std::size_t k = 0; k < outputs.size() && !failure; ++k) {
        MatchOutput out;
        {
            std::unique_lock lock(mutex);
            // A claimed match is worth waiting for even after a stop, since its worker will still
            // fill the slot. An index nobody claimed would never be filled, and without the second
            // test the wait for it would not end.
            changed.wait(lock, [&] { return finished[k] || (stop && k >= next); });
            if (!finished[k]) break;
            // Moving the texts out lets them be freed at the end of this round, so printed matches
            // do not pile up in memory.
            out = std::move(outputs[k]);
        }
        // Returns to the start of the line and erases it, so that the match's text does not run on
        // from the progress count.
        if (style.progress) progressOut << "\r\x1b[K" << std::flush;
        if (!out.log.empty()) {
            if (logFile.is_open()) logFile << out.log << std::flush;
            else std::cerr << out.log << std::flush;
        }
        if (traceFile.is_open()) {
            // Where each match begins, so a reader can cut the file by seed.
            traceFile << R"({"kind":"match","seed":)" << firstSeed + k << "}\n" << out.trace << std::flush;
        }
        std::cout << out.lines;
        // The worker has set `stop` already in this case, so leaving the loop is enough here.
        if (!out.error.empty()) {
            std::cerr << "chase sim: seed " << firstSeed + k << ": " << out.error << '\n';
            failure = out.error;
            break;
        }
        summaries.push_back(*out.summary);
        if (json_) std::cout << ToJsonLine(*out.summary) << '\n';
        std::cout << std::flush;
        if (const auto bad = failedWrite()) {
            std::cerr << "chase sim: " << *bad << '\n';
            failure = *bad;
            // Here no match has failed, so the workers would go on claiming; the flag is theirs to
            // read as well and needs the lock.
            std::lock_guard lock(mutex);
            stop = true;
            break;
        }
        if (style.progress)
            progressOut << "matches " << k + 1 << "/" << matches_ << " done" << std::flush;
    }
    // Also reached after a failure: destroying a joinable std::thread ends the program, and the
    // workers use locals of this function. The matches still in play are waited for.
    for (auto& thread : threads) thread.join();
    if (style.progress) progressOut << "\r\x1b[K" << std::flush;
    // No table after a failure, as it would cover only the matches before it.
    if (failure) return 1;
    if (!json_) std::cout << '\n' << ResultsTable(summaries) << std::flush;
    // The table is written after the last check in the loop, so its own write needs another one.
    if (const auto bad = failedWrite()) {
        std::cerr << "chase sim: " << *bad << '\n';
        return 1;
    }
    return 0;
}

}  // namespace app
