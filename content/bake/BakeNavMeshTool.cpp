// Run by the build: plays nothing, only loads the match scene on the default map, which builds
// its navigation mesh, and writes the build packed to the file named on the command line. The
// program links the pack in (BakedNavMesh.h), so that it need not build the mesh when it runs.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "content/MatchScene.h"
#include "engine/Engine.h"
#include "engine/navigation/NavMeshBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT\n";
        return 2;
    }
    try {
        std::error_code error;
        // A device profile of its own, next to the output, gone afterwards.
        const auto profiles = std::filesystem::path(argv[1]).parent_path() / "navmesh-bake-profile";
        engine::EngineConfig config = content::GameEngineConfig(content::MakeGameCatalog(content::DefaultMap()), 1);
        config.profileFolder = profiles;
        {
            engine::Engine engine(config);
            platform::CurrentEngineScope current(engine);
            engine.LoadSceneNow(content::kMatchScene);
        }
        std::filesystem::remove_all(profiles, error);
        const std::vector<unsigned char> pack = engine::PackBakedNavMeshes();
        const std::filesystem::path output = argv[1];
        const std::filesystem::path pending = output.string() + ".part";
        {
            std::ofstream file(pending, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
            file.close();
            if (!file) throw std::runtime_error("cannot write " + pending.string());
        }
        std::filesystem::rename(pending, output);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << '\n';
        return 1;
    }
}
