#pragma once
// One file an engine service keeps on the device (a save file, a cache, a service's memory).
// A write goes to a new file that is flushed to the disk and then renamed over the old one, so a
// crash in the middle of it leaves the previous file whole. A profile thrown away with its run
// (a simulation's) skips the flush: nothing needs to outlive a crash there, and a flush waits on
// the disk, many milliseconds when it is busy. A write is whole or nothing by the rename either
// way. A file that cannot be understood is reported once and left where it is; the first write
// after that moves it aside (SetAsideCorrupt) instead of destroying it.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Logger.h"

namespace engine {

/// Writes the whole text to `path` and, with `flush`, flushes it to the disk before returning;
/// false when the device refuses any part of it.
bool WriteDurably(const std::filesystem::path& path, const std::string& text, bool flush = true);

/// Moves the file at `path` aside as "<path>.corrupt" (".corrupt.1", ".corrupt.2", ... when
/// taken: never over an earlier copy, since each may be the only trace of what was lost). The
/// name it now has, or none when no name is free or the device refuses the move.
std::optional<std::filesystem::path> SetAsideCorrupt(const std::filesystem::path& path);

class DeviceFile {
public:
    /// `path` empty: nothing is kept on the device. `what` names the file in log lines. `flush`
    /// false: writes are not flushed to the disk (see above).
    DeviceFile(std::filesystem::path path, platform::Logger* log, std::string what, bool flush = true);

    bool OnDevice() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }
    /// The file's text; none when there is no file (or nothing is kept on the device). A file
    /// that exists but cannot be read is reported as unreadable.
    std::optional<std::string> Read();
    /// The text read could not be understood: one error line; the file stays until the next write.
    void Unreadable(const std::string& why);
    /// Replaces the file by `text`; false, with one error line, when the device refuses.
    bool Write(const std::string& text);
    /// Removes the file; a set-aside copy stays.
    void Remove();

private:
    std::filesystem::path path_;
    platform::Logger* log_;
    std::string what_;
    bool flush_;
    bool unreadable_ = false;
};

}  // namespace engine
