// The `chase` command.

#include "app/CommandLine.h"
#include "content/bake/BakedNavMesh.h"

int main(int argc, char** argv) {
    // The build made the default map's navigation mesh: no run needs to make it again.
    content::OfferBuiltDefaultNavMesh();
    return app::RunCommandLine(argc, argv);
}
