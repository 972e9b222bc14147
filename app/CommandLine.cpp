#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/sim/SimCommand.h"

namespace app {

int RunCommandLine(int argc, const char* const* argv) {
    CLI::App cli("chase: the game logic of an online chase-and-escape game, headless", "chase");
    cli.set_version_flag("--version", "chase 0.0.1");
    // At most one; that there is none is told after the parse, so that an unknown option is
    // named instead of hidden behind the missing subcommand.
    cli.require_subcommand(0, 1);
    SimCommand sim(cli);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end the run well; anything else is a bad command line.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return cli.exit(e);
        std::cerr << "chase: " << e.what() << " (see chase --help)\n";
        return 2;
    }
    if (sim.Chosen()) return sim.Run();
    std::cerr << "chase: a subcommand is required: sim (see chase --help)\n";
    return 2;
}

}  // namespace app
