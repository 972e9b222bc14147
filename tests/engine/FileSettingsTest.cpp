#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/FileSettings.h"
#include "engine/RecordingLog.h"

namespace {

namespace fs = std::filesystem;

struct SettingsFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("chase-settings-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "profile.json";
    engine::RecordingLog log;
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SettingsFixture, ValuesSurviveAReopenWithTheirTypes) {
    {
        engine::FileSettings s(file, &log);
        s.SetInt("gameOpenCounter", 3);
        s.SetFloat("volume", 0.25f);
        s.SetString("UserName", "Ann");
        s.SetString("gone", "x");
        s.DeleteKey("gone");
        s.Save();
    }
    engine::FileSettings s(file, &log);
    EXPECT_EQ(s.GetInt("gameOpenCounter"), 3);
    EXPECT_FLOAT_EQ(s.GetFloat("volume"), 0.25f);
    EXPECT_EQ(s.GetString("UserName"), "Ann");
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_EQ(s.GetInt("missing", 42), 42);
    EXPECT_EQ(s.GetInt("UserName", -1), -1) << "a text is not read as a number";
}

TEST_F(SettingsFixture, AWriteCutOffHalfwayLeavesThePreviousFileWhole) {
    {
        engine::FileSettings s(file, &log);
        s.SetInt("kept", 1);
        s.Save();
    }
    // A crash during the next write leaves a partial new file beside the old one.
    std::ofstream(fs::path(file).concat(".new")) << "{\"format\":1,\"values\":{\"kept\":{\"ty";
    engine::FileSettings s(file, &log);
    EXPECT_EQ(s.GetInt("kept"), 1);
    s.SetInt("kept", 2);
    s.Save();
    EXPECT_EQ(engine::FileSettings(file, &log).GetInt("kept"), 2);
}

TEST_F(SettingsFixture, UnreadableFileIsSetAsideNotOverwritten) {
    fs::create_directories(dir);
    std::ofstream(file) << "not json at all";
    engine::FileSettings s(file, &log);
    EXPECT_FALSE(s.HasKey("anything"));
    EXPECT_EQ(log.Count(engine::RecordingLog::Level::Error, "unreadable"), 1u);
    EXPECT_TRUE(fs::exists(fs::path(file).concat(".corrupt")));
}

TEST_F(SettingsFixture, MemoryOnlyWhenNoFile) {
    engine::FileSettings s({}, &log);
    s.SetInt("a", 1);
    s.Save();
    EXPECT_EQ(s.GetInt("a"), 1);
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
