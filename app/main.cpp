// The `chase` command.

#include "app/CommandLine.h"

int main(int argc, char** argv) { return app::RunCommandLine(argc, argv); }
