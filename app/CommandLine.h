#pragma once
// The `chase` command line: its subcommands, options, help, and exit statuses (0 done, 1 the run
// failed, 2 a bad command line, reported in one line on stderr).

namespace app {

int RunCommandLine(int argc, const char* const* argv);

}  // namespace app
