#pragma once
// An engine with nothing of the game in it, for tests of the engine's own rules: the test fills
// `catalog` with its scenes and templates, then boots.
//
//   struct MyTest : ::testing::Test, testsupport::BareEngine {};
//   TEST_F(MyTest, ...) { catalog->AddScene(...); Boot(); eng->Frame(1.0f / 60); }

#include <memory>

#include "engine/Engine.h"

namespace testsupport {

struct BareEngine {
    std::shared_ptr<engine::Catalog> catalog = std::make_shared<engine::Catalog>();
    std::unique_ptr<engine::Engine> eng;

    /// Makes the engine from what `catalog` holds now.
    void Boot() {
        engine::EngineConfig config;
        config.catalog = catalog;
        eng = std::make_unique<engine::Engine>(config);
    }
};

}  // namespace testsupport
