#pragma once
// A folder of the test's own, removed after it, and small file helpers.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace starttest {

namespace fs = std::filesystem;

/// A folder unique to this run (see testsupport::TempDir); `path` names it.
struct TempFolder {
    testsupport::TempDir dir;
    fs::path path = dir.Path();
};

inline void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace starttest
