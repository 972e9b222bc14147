#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/TempDir.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome Chase(std::vector<std::string> args) {
    args.insert(args.begin(), "chase");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = app::RunCommandLine(static_cast<int>(argv.size()), argv.data());
    Outcome run{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return run;
}

TEST(CommandLine, ABadCommandLineIsOneLineOnStderrAndStatusTwo) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"fly"},
        {"sim", "--peers", "0"},
        {"sim", "--peers", "9"},
        {"sim", "--peers", "many"},
        {"sim", "--latency", "-5"},
        {"sim", "--seed"},
        {"sim", "--color", "pink"},
        {"sim", "--matches", "0"},
        {"sim", "--unknown"},
        {"sim", "--trace", "/nonexistent-folder/trace.jsonl"},
    };
    for (const auto& args : bad) {
        const Outcome run = Chase(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_TRUE(run.out.empty()) << shown;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << run.err;
    }
}

TEST(CommandLine, HelpListsTheOptionsAndSucceeds) {
    const Outcome run = Chase({"sim", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--seed", "--peers", "--latency", "--jitter", "--trace", "--json"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(CommandLine, JsonPrintsOneSummaryObjectPerMatchAndTheTraceFileFills) {
    const testsupport::TempDir dir;
    const auto trace = dir.File("trace.jsonl");
    const Outcome run = Chase({"sim", "--seed", "2", "--json", "--matches", "2", "--trace", trace.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::vector<nlohmann::json> summaries;
    while (std::getline(lines, line)) summaries.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(summaries.size(), 2u) << run.out;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const auto& s = summaries[i];
        EXPECT_EQ(s.at("seed"), 2 + i);
        EXPECT_EQ(s.at("winner"), 1);
        EXPECT_EQ(s.at("reason"), "clock");
        for (const char* field : {"match_seconds", "captures", "releases", "keys", "items", "wall_seconds"})
            EXPECT_TRUE(s.at(field).is_number()) << field;
    }
    std::ifstream file(trace);
    std::size_t traced = 0;
    while (std::getline(file, line)) {
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        ++traced;
    }
    EXPECT_GT(traced, 10u);
}

}  // namespace
