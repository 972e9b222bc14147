#include "app/sim/SimCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/sim/MatchSimulation.h"
#include "app/sim/TerminalReport.h"
#include "content/MatchScene.h"
#include "net/TraceWriter.h"

namespace app {

SimCommand::SimCommand(CLI::App& cli) {
    command_ = cli.add_subcommand("sim", "Play whole matches headless, in virtual time, on the default map");
    command_->add_option("--seed", seed_, "Seed of the first match; further matches count up from it")
        ->capture_default_str();
    command_->add_option("--peers", peers_, "Players in the room, who join before the start (the rest are bots)")
        ->check(CLI::Range(1, 8))
        ->capture_default_str();
    command_->add_option("--latency", latencyMs_, "One-way network delay, milliseconds")
        ->check(CLI::Range(0.0, 10000.0))
        ->capture_default_str();
    command_->add_option("--jitter", jitterMs_, "Further random delay per message, up to this many milliseconds")
        ->check(CLI::Range(0.0, 10000.0))
        ->capture_default_str();
    command_->add_option("--trace", traceFile_, "Write every message the room host passes to FILE, one JSON line each")
        ->type_name("FILE");
    command_->add_option("--matches", matches_, "How many matches to play, one after another")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command_->add_flag("--json", json_, "Print one JSON summary object per match and nothing else on stdout");
    command_->add_option("--color", colour_, "Terminal colours for the game's rich text")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->capture_default_str();
}

bool SimCommand::Chosen() const { return command_->parsed(); }

int SimCommand::Run() {
    std::unique_ptr<net::TraceWriter> trace;
    if (!traceFile_.empty()) {
        try {
            trace = std::make_unique<net::TraceWriter>(std::filesystem::path(traceFile_));
        } catch (const std::exception& e) {
            std::cerr << "chase sim: --trace: " << e.what() << '\n';
            return 2;
        }
    }

    const bool stdoutIsTerminal = isatty(fileno(stdout)) != 0;
    const bool stderrIsTerminal = isatty(fileno(stderr)) != 0;
    TerminalReport::Style style;
    style.lines = !json_;
    style.colour = colour_ == "always" || (colour_ == "auto" && stdoutIsTerminal && !std::getenv("NO_COLOR"));
    // The progress line goes where a person watches: stdout unless stdout carries JSON.
    style.progress = json_ ? stderrIsTerminal : stdoutIsTerminal;
    std::ostream& progressOut = json_ ? std::cerr : std::cout;

    const auto catalog = content::MakeGameCatalog(content::DefaultMap());
    SimulationSettings settings;
    settings.peers = peers_;
    settings.latencySeconds = latencyMs_ / 1000.0;
    settings.jitterSeconds = jitterMs_ / 1000.0;
    settings.trace = trace.get();
    for (int match = 0; match < matches_; ++match) {
        settings.seed = seed_ + static_cast<std::uint64_t>(match);
        TerminalReport report(std::cout, progressOut, style);
        try {
            const MatchSummary summary = MatchSimulation(settings, catalog).Run(report);
            report.Finish(summary);
            if (json_) std::cout << ToJsonLine(summary) << '\n' << std::flush;
        } catch (const SimulationError& e) {
            std::cerr << "chase sim: seed " << settings.seed << ": " << e.what() << '\n';
            return 1;
        }
    }
    return 0;
}

}  // namespace app
