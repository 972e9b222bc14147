// Whether a device's writes to its profile wait for the disk. A file whose pending copy is a
// link to /dev/null shows it: the write itself goes through, but /dev/null cannot be flushed, so
// a write that flushes fails and one that does not succeeds.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/DeviceServices.h"
#include "engine/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::RecordingLog;

struct Owner : platform::Component {};

struct Writer {
    const char* name;
    const char* file;  // in the profile folder
    std::function<void(engine::DeviceServices&)> write;
};

const Writer kWriters[] = {
    {"save file", "saves/Probe.json", [](engine::DeviceServices& s) { s.saves.SaveText("Probe", "k", "v"); }},
    {"consent record", "consent.json",
     [](engine::DeviceServices& s) {
         auto owner = std::make_shared<Owner>();
         s.consent.Show({}, *owner, [] {});
         s.consent.Close(true);
     }},
};

TEST(ProfileFlush, TheEnginesSettingReachesEveryWriterOfTheProfile) {
    for (const Writer& writer : kWriters) {
        for (bool flush : {true, false}) {
            SCOPED_TRACE(std::string(writer.name) + (flush ? ", flushed" : ", not flushed"));
            testsupport::TempDir profile;
            const fs::path file = profile.Path() / writer.file;
            fs::create_directories(file.parent_path());
            fs::create_symlink("/dev/null", fs::path(file).concat(".new"));
            engine::EngineConfig config;
            config.profileFolder = profile.Path();
            config.flushProfileWrites = flush;
            RecordingLog log;
            engine::DeviceServices services(config, log, {});
            writer.write(services);
            EXPECT_EQ(log.Count(RecordingLog::Level::Error, "could not write"), flush ? 1u : 0u);
        }
    }
}

TEST(ProfileFlush, AnUnflushedWriteIsReadBackWhole) {
    testsupport::TempDir profile;
    engine::EngineConfig config;
    config.profileFolder = profile.Path();
    config.flushProfileWrites = false;
    RecordingLog log;
    {
        engine::DeviceServices services(config, log, {});
        ASSERT_TRUE(services.saves.SaveText("Probe", "k", "first"));
        ASSERT_TRUE(services.saves.SaveText("Probe", "k", "second"));
    }
    engine::DeviceServices again(config, log, {});
    EXPECT_EQ(again.saves.LoadText("Probe", "k"), "second");
    EXPECT_FALSE(fs::exists(profile.Path() / "saves" / "Probe.json.new"));
    EXPECT_EQ(log.Count(RecordingLog::Level::Error), 0u);
}

}  // namespace
