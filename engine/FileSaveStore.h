#pragma once
// The save-file library on a headless device: each save file is one JSON file in the profile's
// "saves" folder, read on first use and written through on every change (see DeviceFile).

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/DeviceFile.h"
#include "platform/Logger.h"
#include "platform/SaveFiles.h"

namespace engine {

class FileSaveStore : public platform::SaveFiles {
public:
    /// `profileFolder` empty: the files are kept in memory only.
    /// `flush` false: writes are not flushed to the disk (see DeviceFile).
    FileSaveStore(std::filesystem::path profileFolder, platform::Logger* log, bool flush = true);

    bool KeyExists(std::string_view file, std::string_view key) override;
    std::string LoadText(std::string_view file, std::string_view key, std::string_view fallback = "") override;
    bool SaveText(std::string_view file, std::string_view key, std::string_view text) override;
    void DeleteFile(std::string_view file) override;

    /// Where the save file named `file` lives on the device; empty in memory.
    std::filesystem::path PathOf(std::string_view file) const;

private:
    struct Open {
        DeviceFile device;
        std::map<std::string, std::string, std::less<>> entries;
    };
    /// The file, read from the device on first use; nullptr (with an error line) for a bad name.
    Open* Find(std::string_view file, std::string_view operation);

    std::filesystem::path folder_;
    platform::Logger* log_;
    bool flush_;
    std::map<std::string, std::unique_ptr<Open>, std::less<>> files_;
};

}  // namespace engine
