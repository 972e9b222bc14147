#pragma once
// `chase sim`: plays whole matches of bots and idle players on the loopback network in virtual
// time and prints them, or one JSON summary per match with --json.

#include <cstdint>
#include <string>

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
    std::uint64_t seed_ = 1;
    int peers_ = 1;
    double latencyMs_ = 30;
    double jitterMs_ = 0;
    std::string traceFile_;
    bool json_ = false;
    int matches_ = 1;
    std::string colour_ = "auto";
};

}  // namespace app
