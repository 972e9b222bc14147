#pragma once
// Stored settings of one device profile, kept in one JSON file. Changes are written at the end
// of the frame they were made in (or on Save) by writing a new file and renaming it over the
// old one, so a crash in the middle of a write leaves the previous file whole.

#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "platform/Logger.h"
#include "platform/StoredSettings.h"

namespace engine {

class FileSettings : public platform::StoredSettings {
public:
    /// `file` empty: kept in memory only. An entry that cannot be read (wrong type, out of
    /// range) is dropped with one error line and the others are kept. A file that cannot be read
    /// at all, or has a format this version does not know, is set aside with one error line as
    /// "<file>.corrupt" (".corrupt.1", ".corrupt.2", ... when taken; never over an earlier copy),
    /// and the settings start empty.
    FileSettings(std::filesystem::path file, platform::Logger* log);

    int GetInt(std::string_view key, int fallback = 0) const override;
    float GetFloat(std::string_view key, float fallback = 0) const override;
    std::string GetString(std::string_view key, std::string_view fallback = "") const override;
    void SetInt(std::string_view key, int value) override { Put(key, value); }
    void SetFloat(std::string_view key, float value) override { Put(key, value); }
    void SetString(std::string_view key, std::string_view value) override { Put(key, std::string(value)); }
    bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override;

    /// Writes when something changed since the last write.
    void SaveIfChanged() {
        if (dirty_) Save();
    }
    const std::filesystem::path& File() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;
    void Put(std::string_view key, Value value);
    void Load();
    /// Moves the file aside under a free name and starts empty; `why` completes the error line.
    void SetAside(const std::string& why);

    std::filesystem::path file_;
    platform::Logger* log_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    /// False when a corrupt file could not be moved aside: it is then never written over.
    bool writable_ = true;
};

}  // namespace engine
