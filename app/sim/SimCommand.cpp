#include "app/sim/SimCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include "app/sim/MatchSimulation.h"
#include "app/sim/TerminalReport.h"
#include "content/MatchScene.h"
#include "net/TraceWriter.h"

namespace app {

namespace {
// The room's creator fixes the start a start wait after its match scene begins (the scene's
// SecondsBeforeStart, 20 s by default). A joiner's request and the room's answer each cross the link, and the creator's
// estimate of the server's clock is off by up to a jitter: all of it must fit in the wait with
// room to spare, or the match starts without the slowest players. A quarter of the wait is the
// most latency plus jitter the simulation takes, in milliseconds.
constexpr double kLargestLinkDelayMs = content::MatchSceneValues{}.secondsBeforeStart * 1000 / 4;

std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

CLI::Validator Seed() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (ParseSeed(text)) return {};
            return "'" + text + "' is not a whole number from 0 to " +
                   std::to_string(std::numeric_limits<std::uint64_t>::max());
        },
        "0 to 2^64-1");
}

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

using LogLevel = engine::RecordingLog::Level;
}  // namespace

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
    command_->add_option("--matches", matches_, "How many matches to play, one after another")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()))
        ->capture_default_str();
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

int SimCommand::Run() {
    const std::uint64_t firstSeed = *ParseSeed(seed_);
    if (latencyMs_ + jitterMs_ > kLargestLinkDelayMs) {
        std::cerr << "chase sim: --latency plus --jitter is at most " << kLargestLinkDelayMs
                  << " ms: on a slower link the players cannot all join before the match starts\n";
        return 2;
    }
    if (static_cast<std::uint64_t>(matches_ - 1) > std::numeric_limits<std::uint64_t>::max() - firstSeed) {
        std::cerr << "chase sim: --matches " << matches_ << " from --seed " << firstSeed
                  << " goes past the largest seed, " << std::numeric_limits<std::uint64_t>::max() << '\n';
        return 2;
    }

    std::ofstream traceFile;
    std::unique_ptr<net::TraceWriter> trace;
    if (!traceFile_.empty()) {
        traceFile.open(traceFile_, std::ios::out | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "chase sim: --trace: cannot open " << traceFile_ << " for writing\n";
            return 2;
        }
        trace = std::make_unique<net::TraceWriter>(traceFile);
    }
    std::ofstream logFile;
    if (!logFile_.empty()) {
        logFile.open(logFile_, std::ios::out | std::ios::trunc);
        if (!logFile) {
            std::cerr << "chase sim: --log: cannot open " << logFile_ << " for writing\n";
            return 2;
        }
    }
    const bool logShown = !logLevel_.empty() || !logFile_.empty();
    const LogLevel logFrom = logLevel_ == "error" ? LogLevel::Error : LogLevel::Info;

    const bool stdoutIsTerminal = isatty(fileno(stdout)) != 0;
    const bool stderrIsTerminal = isatty(fileno(stderr)) != 0;
    TerminalReport::Style style;
    style.lines = !json_;
    style.colour = colour_ == "always" || (colour_ == "auto" && stdoutIsTerminal && !std::getenv("NO_COLOR"));
    // The progress line goes where a person watches: stdout unless stdout carries JSON.
    style.progress = json_ ? stderrIsTerminal : stdoutIsTerminal;
    std::ostream& progressOut = json_ ? std::cerr : std::cout;

    // Nothing the run wrote may be lost without the exit status saying so.
    auto failedWrite = [&]() -> std::optional<std::string> {
        if (traceFile.is_open() && !traceFile) return "--trace: cannot write to " + traceFile_;
        if (logFile.is_open() && !logFile) return "--log: cannot write to " + logFile_;
        if (!std::cout.flush()) return "cannot write to stdout";
        return std::nullopt;
    };

    const auto catalog = content::MakeGameCatalog(content::DefaultMap());
    SimulationSettings settings;
    settings.peers = peers_;
    settings.latencySeconds = latencyMs_ / 1000.0;
    settings.jitterSeconds = jitterMs_ / 1000.0;
    settings.trace = trace.get();
    for (int match = 0; match < matches_; ++match) {
        settings.seed = firstSeed + static_cast<std::uint64_t>(match);
        TerminalReport report(std::cout, progressOut, style);
        if (logShown) {
            settings.log = [&](const std::string& who, const engine::RecordingLog::Line& line) {
                if (line.level < logFrom) return;
                const std::string shown = "[" + who + "] " + line.text;
                // Flushed per line, so that a log shows everything up to a crash.
                if (logFile.is_open()) logFile << shown << '\n' << std::flush;
                else report.Aside(std::cerr, shown);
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
    }
    return 0;
}

}  // namespace app
