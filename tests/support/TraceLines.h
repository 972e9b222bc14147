#pragma once
// The network trace as the tests read it back: one JSON object per line.
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<nlohmann::json> TraceLines(const std::string& trace) {
    std::vector<nlohmann::json> out;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

}  // namespace testsupport
