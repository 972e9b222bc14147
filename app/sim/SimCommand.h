#pragma once
// `chase sim`: plays whole matches of autopilot players (idle ones with --idle) and bots on the
// loopback network in virtual time and prints them, or one JSON summary per match with --json;
// with --log-level, every peer's and the room host's log lines as well, which the game itself
// silences once a match runs.
// Players may leave or crash at set match times; --set changes the room's match settings.
// Several matches run on --jobs threads and print in seed order, each exactly as it would alone,
// then a table of results.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace app {

class SimCommand {
public:
    /// Adds the `sim` subcommand and its options to `cli`.
    explicit SimCommand(CLI::App& cli);
    /// Whether the command line chose this command.
    bool Chosen() const;
    /// Runs the chosen matches; returns the process's exit status.
    int Run();

private:
    CLI::App* command_ = nullptr;
    std::string seed_ = "1";  ///< checked as a whole number when parsed, converted when run
    int peers_ = 1;
    double latencyMs_ = 30;
    double jitterMs_ = 0;
    std::string traceFile_;
    bool json_ = false;
    bool idle_ = false;
    bool touch_ = false;
    int matches_ = 1;
    int jobs_ = 1;
    std::vector<std::string> leaves_;   ///< ACTOR@SECONDS, checked when parsed
    std::vector<std::string> crashes_;  ///< ACTOR@SECONDS, checked when parsed
    std::vector<std::string> sets_;     ///< KEY=VALUE, checked when parsed
    std::string colour_ = "auto";
    std::string logLevel_;
    std::string logFile_;
};

}  // namespace app
