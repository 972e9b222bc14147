// The save files of a device profile: what a game reads back is what the disk holds, whatever
// went wrong on the way there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/FileSaveStore.h"
#include "engine/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::RecordingLog;

// FileOf spells out the layout the store is expected to use, such as saves/Settings.json under the
// profile folder, so that tests can plant or inspect files without going through the store. If the
// layout changes, this has to follow.
struct SaveStoreFixture : ::testing::Test {
    testsupport::TempDir profile;
    RecordingLog log;
    fs::path FileOf(const char* name) const { return profile.Path() / "saves" / (std::string(name) + ".json"); }
};

// The pending copy's path is blocked twice because a failed save has two things to undo: a changed
// value must fall back to Ann, and a key that was new must vanish again.
TEST_F(SaveStoreFixture, ASaveThatFailsLeavesTheOldTextInMemoryAsOnDisk) {
    engine::FileSaveStore saves(profile.Path(), &log);
    ASSERT_TRUE(saves.SaveText("Settings", "UserName", "Ann"));
    // The pending copy is a link to /dev/null, which cannot be flushed: the next write fails.
    fs::create_symlink("/dev/null", fs::path(FileOf("Settings")).concat(".new"));
    EXPECT_FALSE(saves.SaveText("Settings", "UserName", "Bob"));
    EXPECT_EQ(log.Count(RecordingLog::Level::Error, "could not write"), 1u);
    EXPECT_EQ(saves.LoadText("Settings", "UserName"), "Ann");
    // create_symlink throws when the path already exists, so this line also proves that the failed
    // write cleared its pending copy.
    fs::create_symlink("/dev/null", fs::path(FileOf("Settings")).concat(".new"));  // a failed write removes it
    EXPECT_FALSE(saves.SaveText("Settings", "Other", "x"));
    EXPECT_FALSE(saves.KeyExists("Settings", "Other"));
    // A second store over the same folder has only the disk to go by, so this shows that the file
    // still holds Ann, not just the first store's memory.
    EXPECT_EQ(engine::FileSaveStore(profile.Path(), &log).LoadText("Settings", "UserName"), "Ann");
}

TEST_F(SaveStoreFixture, AnUnreadableFileIsReadAsEmptyAndKeptAsideWhenWrittenOver) {
    fs::create_directories(FileOf("Settings").parent_path());
    std::ofstream(FileOf("Settings")) << "{\"format\":1,\"entr";
    engine::FileSaveStore saves(profile.Path(), &log);
    EXPECT_FALSE(saves.KeyExists("Settings", "UserName"));
    EXPECT_EQ(log.Count(RecordingLog::Level::Error, "unreadable"), 1u);
    ASSERT_TRUE(saves.SaveText("Settings", "UserName", "Ann"));
    // concat adds to the name without a separator, giving Settings.json.corrupt beside the new
    // Settings.json.
    std::ifstream aside(fs::path(FileOf("Settings")).concat(".corrupt"));
    ASSERT_TRUE(aside) << "the only copy of what was lost is kept";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{\"format\":1,\"entr");
    EXPECT_EQ(engine::FileSaveStore(profile.Path(), &log).LoadText("Settings", "UserName"), "Ann");
    EXPECT_EQ(log.Count(RecordingLog::Level::Error), 1u);
}

// A file damaged again after its first damaged copy was set aside keeps both copies.
TEST_F(SaveStoreFixture, EachUnreadableFileWrittenOverIsKeptUnderItsOwnName) {
    fs::create_directories(FileOf("Settings").parent_path());
    const std::string broken[] = {"first broken", "second broken"};
    for (const auto& text : broken) {
        // The second pass truncates the sound file that the first one saved, so the store meets a
        // damaged file while .corrupt is already taken and has to move on to .corrupt.1.
        std::ofstream(FileOf("Settings")) << text;
        engine::FileSaveStore saves(profile.Path(), &log);
        ASSERT_TRUE(saves.SaveText("Settings", "UserName", "Ann"));
    }
    const char* names[] = {".corrupt", ".corrupt.1"};
    for (int i = 0; i < 2; ++i) {
        std::ifstream kept(fs::path(FileOf("Settings")).concat(names[i]));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken[i]) << names[i];
    }
    EXPECT_EQ(engine::FileSaveStore(profile.Path(), &log).LoadText("Settings", "UserName"), "Ann");
}

TEST_F(SaveStoreFixture, ADeletedFileIsGoneFromTheDiskToo) {
    {
        engine::FileSaveStore saves(profile.Path(), &log);
        ASSERT_TRUE(saves.SaveText("Heist", "level", "3"));
        saves.DeleteFile("Heist");
        EXPECT_FALSE(saves.KeyExists("Heist", "level"));
    }
    EXPECT_FALSE(fs::exists(FileOf("Heist")));
    EXPECT_FALSE(engine::FileSaveStore(profile.Path(), &log).KeyExists("Heist", "level"));
}

TEST_F(SaveStoreFixture, ANameThatIsNotAPlainFileNameIsRefused) {
    engine::FileSaveStore saves(profile.Path(), &log);
    std::size_t refused = 0;
    for (const char* name : {"", ".hidden", "..", "../outside", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(saves.SaveText(name, "k", "v"));
        // The log is shared by the whole loop, so the count must grow by exactly one per name,
        // from 1 to 6; gtest evaluates the increment once.
        EXPECT_EQ(log.Count(RecordingLog::Level::Error, "is not a save file name"), ++refused);
    }
    EXPECT_FALSE(fs::exists(profile.Path().parent_path() / "outside.json"));
    EXPECT_TRUE(saves.SaveText("Camp 2_b-c.d", "k", "v")) << "letters, digits, spaces, _ - and . are plain";
    EXPECT_TRUE(saves.SaveText(std::string(64, 'n'), "k", "v")) << "64 characters are the longest name";
    EXPECT_FALSE(saves.SaveText(std::string(65, 'n'), "k", "v"));
    // Six refusals in the loop plus the 65-character name make 7, so the two accepted names logged
    // no refusal.
    EXPECT_EQ(log.Count(RecordingLog::Level::Error, "is not a save file name"), refused + 1);
}

// A game deletes an old save it cannot read, then saves afresh: nothing is left to set aside.
TEST_F(SaveStoreFixture, AnUnreadableFileDeletedAndSavedAgainIsWrittenCleanly) {
    fs::create_directories(FileOf("Camp").parent_path());
    std::ofstream(FileOf("Camp")) << "not json";
    engine::FileSaveStore saves(profile.Path(), &log);
    EXPECT_FALSE(saves.KeyExists("Camp", "level"));
    // After the read above, the store has met the damaged file. Deleting it must clear that state
    // too, or the save below could try to set aside a file that is gone.
    saves.DeleteFile("Camp");
    EXPECT_TRUE(saves.SaveText("Camp", "level", "1"));
    EXPECT_EQ(engine::FileSaveStore(profile.Path(), &log).LoadText("Camp", "level"), "1");
    EXPECT_EQ(log.Count(RecordingLog::Level::Error), 1u) << "only the unreadable file was reported";
}

}  // namespace
