/*
 * Checks that a settings file gives back what was set, with its type, and that damage to it costs
 * as little as possible. Tests plant text at the fixture's path or save through one FileSettings,
 * then open another on the same path, so that what they read comes from the disk. One bad entry is
 * dropped alone, while a file that is bad as a whole is kept under a .corrupt name before a new
 * one takes its place. The recording log counts the error lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Engine.h"
#include "engine/FileSettings.h"
#include "engine/RecordingLog.h"

namespace {

namespace fs = std::filesystem;

struct SettingsFixture : ::testing::Test {
    // The process id and test name keep runs going on at the same time out of each other's folder.
    // The field file is built from dir, so it must stay declared after it.
    fs::path dir = fs::temp_directory_path() / ("chase-settings-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "profile.json";
    engine::RecordingLog log;
    // Clears leftovers of a run that died before TearDown. The folder is not created here: tests
    // that plant a file make it themselves, and the others leave that to the settings.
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
    // A read with the wrong type gives the caller's default; -1 differs from the stored values, so
    // it can only be that default.
    EXPECT_EQ(s.GetInt("UserName", -1), -1) << "a text is not read as a number";
    EXPECT_EQ(s.GetFloat("gameOpenCounter", -1), -1) << "a whole number is not read as a float";
    EXPECT_EQ(s.GetInt("volume", -1), -1) << "nor a float as a whole number";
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
    // The save that follows meets the leftover .new file and has to replace it, not fail on it or
    // add to it.
    s.SetInt("kept", 2);
    s.Save();
    EXPECT_EQ(engine::FileSettings(file, &log).GetInt("kept"), 2);
}

// A file written by hand (or by another version): the good entries around one bad one.
std::string FileWith(const std::string& badEntry, int format = 1) {
    // The bad entry goes in as it is, so it must be valid JSON by itself or the whole file would
    // be unreadable. It sits between two good entries to show that reading goes on past it.
    return "{\"format\":" + std::to_string(format) +
           ",\"values\":{\"UserName\":{\"type\":\"string\",\"value\":\"Ann\"},\"bad\":" + badEntry +
           ",\"gameOpenCounter\":{\"type\":\"int\",\"value\":3}}}";
}

TEST_F(SettingsFixture, ABadEntryIsDroppedAloneWithOneErrorLine) {
    // 2147483648 and -2147483649 lie one past either end of a 32-bit int, and 1e300 fits a double
    // but not a float, whose largest value is about 3.4e38.
    const struct {
        const char* why;
        std::string entry;
    } cases[] = {
        {"a text where a number belongs", R"({"type":"int","value":"seven"})"},
        {"a fraction for a whole number", R"({"type":"int","value":1.5})"},
        {"a whole number above the range", R"({"type":"int","value":2147483648})"},
        {"a whole number below the range", R"({"type":"int","value":-2147483649})"},
        {"a number beyond the float range", R"({"type":"float","value":1e300})"},
        {"a number for a text", R"({"type":"string","value":7})"},
        {"a type this version does not know", R"({"type":"bool","value":true})"},
        {"no value", R"({"type":"int"})"},
        {"no type", R"({"value":1})"},
        {"not a typed entry", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(file) << FileWith(c.entry);
        engine::RecordingLog entryLog;
        engine::FileSettings s(file, &entryLog);
        EXPECT_FALSE(s.HasKey("bad"));
        EXPECT_EQ(s.GetString("UserName"), "Ann") << "the stored name is kept";
        EXPECT_EQ(s.GetInt("gameOpenCounter"), 3);
        EXPECT_EQ(entryLog.Total(engine::RecordingLog::Level::Error), 1u);
        EXPECT_EQ(entryLog.Count(engine::RecordingLog::Level::Error, "\"bad\""), 1u) << "the line names the entry";
        EXPECT_FALSE(fs::exists(fs::path(file).concat(".corrupt"))) << "the file itself is readable";
    }
}

TEST_F(SettingsFixture, NumbersAtTheEdgesOfTheirRangesAreKept) {
    fs::create_directories(dir);
    // The value of big is the largest float written out as a double, so it must not be taken as
    // too large, and whole shows that a float entry may be written without a fraction.
    std::ofstream(file) << R"({"format":1,"values":{"low":{"type":"int","value":-2147483648},)"
                        << R"("high":{"type":"int","value":2147483647},"big":{"type":"float","value":3.4028234663852886e38},)"
                        << R"("whole":{"type":"float","value":2}}})";
    engine::FileSettings s(file, &log);
    EXPECT_EQ(s.GetInt("low"), std::numeric_limits<int>::min());
    EXPECT_EQ(s.GetInt("high"), std::numeric_limits<int>::max());
    EXPECT_EQ(s.GetFloat("big"), std::numeric_limits<float>::max());
    EXPECT_EQ(s.GetFloat("whole"), 2.0f);
    EXPECT_EQ(log.Total(engine::RecordingLog::Level::Error), 0u);
}

TEST_F(SettingsFixture, AFileThatCannotBeReadIsSetAsideWholeWithOneErrorLine) {
    // The second case holds only sound entries, so its format number alone condemns it; said is
    // the part of the error line expected for each case.
    const struct {
        const char* why;
        std::string text;
        const char* said;
    } cases[] = {
        {"not JSON", "not json at all", "unreadable"},
        {"a format from another version", FileWith(R"({"type":"int","value":1})", 2), "format 2"},
        {"no format", R"({"values":{"UserName":{"type":"string","value":"Ann"}}})", "unreadable"},
        {"no table of values", R"({"format":1,"values":[1,2]})", "unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(file) << c.text;
        engine::RecordingLog fileLog;
        {
            engine::FileSettings s(file, &fileLog);
            // Two of the texts hold a well-formed UserName, which must not be picked out of a file
            // that is rejected as a whole.
            EXPECT_FALSE(s.HasKey("UserName"));
            s.SetInt("fresh", 1);
            s.Save();
        }
        EXPECT_EQ(fileLog.Total(engine::RecordingLog::Level::Error), 1u);
        EXPECT_EQ(fileLog.Count(engine::RecordingLog::Level::Error, c.said), 1u);
        std::ifstream kept(fs::path(file).concat(".corrupt"));
        std::stringstream text;
        text << kept.rdbuf();
        EXPECT_EQ(text.str(), c.text) << "kept aside as it was";
        EXPECT_EQ(engine::FileSettings(file, &fileLog).GetInt("fresh"), 1) << "a new file in its place";
    }
}

TEST_F(SettingsFixture, EachCorruptFileIsKeptUnderItsOwnName) {
    fs::create_directories(dir);
    const std::string texts[] = {"first broken", "second broken", "third broken"};
    for (const auto& text : texts) {
        std::ofstream(file) << text;
        // Opening and closing is enough: no Save is called, yet each broken text must be set aside
        // before the next pass overwrites the file.
        engine::FileSettings s(file, &log);
    }
    EXPECT_EQ(log.Count(engine::RecordingLog::Level::Error, "unreadable"), 3u);
    const char* names[] = {".corrupt", ".corrupt.1", ".corrupt.2"};
    for (int i = 0; i < 3; ++i) {
        std::ifstream kept(fs::path(file).concat(names[i]));
        std::stringstream text;
        text << kept.rdbuf();
        EXPECT_EQ(text.str(), texts[i]) << names[i];
    }
}

TEST_F(SettingsFixture, ACorruptFileThatCannotBeSetAsideIsNeverWrittenOver) {
    fs::create_directories(dir);
    std::ofstream(fs::path(file).concat(".corrupt")) << "kept";
    // Together with plain .corrupt this fills 1000 names, up to .corrupt.999, which leaves the
    // settings no name to use.
    for (int n = 1; n < 1000; ++n) std::ofstream(fs::path(file).concat(".corrupt." + std::to_string(n))) << "kept";
    std::ofstream(file) << "broken again";
    {
        engine::FileSettings s(file, &log);
        s.SetString("UserName", "Ann");
        // With nowhere to put the broken file, this save must write nothing, and must do so
        // without a further error line, as the total of one below shows.
        s.Save();
        EXPECT_EQ(s.GetString("UserName"), "Ann") << "kept in memory for this run";
    }
    EXPECT_EQ(log.Count(engine::RecordingLog::Level::Error, "could not be kept aside"), 1u);
    EXPECT_EQ(log.Total(engine::RecordingLog::Level::Error), 1u);
    std::ifstream left(file);
    std::stringstream text;
    text << left.rdbuf();
    EXPECT_EQ(text.str(), "broken again");
}

TEST_F(SettingsFixture, MemoryOnlyWhenNoFile) {
    // An empty path means there is no file: Save has nothing to write to, and the fixture's
    // folder, removed in SetUp, must not appear.
    engine::FileSettings s({}, &log);
    s.SetInt("a", 1);
    s.Save();
    EXPECT_EQ(s.GetInt("a"), 1);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(SettingsFixture, AWriteThatFailedIsTriedAgainAtTheNextSave) {
    // A plain file where the settings' folder should be: nothing can be written under it.
    fs::create_directories(dir);
    const fs::path blocker = dir / "profile";
    std::ofstream(blocker) << "not a folder";
    const fs::path inside = blocker / "settings.json";
    engine::FileSettings s(inside, &log);
    s.SetInt("gameOpenCounter", 2);
    s.SaveIfChanged();
    EXPECT_EQ(log.Count(engine::RecordingLog::Level::Error, "could not write"), 1u);
    fs::remove(blocker);
    s.SaveIfChanged();  // nothing changed since, but the change is still unwritten
    EXPECT_EQ(engine::FileSettings(inside, &log).GetInt("gameOpenCounter"), 2);
    EXPECT_EQ(log.Count(engine::RecordingLog::Level::Error), 1u);
}

// A value set during a frame reaches the file when the frame ends, without anyone saving it.
TEST_F(SettingsFixture, TheEngineWritesChangedSettingsAsTheFrameEnds) {
    engine::EngineConfig config;
    config.settingsFile = file;
    engine::Engine eng(config);
    eng.Settings().SetInt("gameOpenCounter", 4);
    eng.Frame(1.0f / 60);
    // A separate reader is opened while the engine still runs, so the value was written by the
    // frame and not at shutdown.
    EXPECT_EQ(engine::FileSettings(file, &log).GetInt("gameOpenCounter"), 4);
    eng.Settings().SetInt("gameOpenCounter", 5);  // the next open
    eng.Frame(1.0f / 60);
    EXPECT_EQ(engine::FileSettings(file, &log).GetInt("gameOpenCounter"), 5) << "a new value for a kept key too";
    eng.Settings().DeleteKey("gameOpenCounter");
    eng.Frame(1.0f / 60);
    EXPECT_FALSE(engine::FileSettings(file, &log).HasKey("gameOpenCounter")) << "a deleted key is a change too";
    eng.Settings().SetString("UserName", "Ann");
    // UserName has to reach the file first; otherwise its absence after DeleteAll would prove
    // nothing.
    eng.Frame(1.0f / 60);
    eng.Settings().DeleteAll();
    eng.Frame(1.0f / 60);
    EXPECT_FALSE(engine::FileSettings(file, &log).HasKey("UserName")) << "and so is deleting them all";
}

}  // namespace
