/*
 * Keeps named save files, each a set of text entries under keys, in memory and on the device.
 * Every operation goes through Find, which checks the name, loads the file on first use and
 * afterwards returns the same entry from files_. Reads are answered from memory; SaveText rewrites
 * the whole file and changes memory only if that succeeds.
 */
#include "engine/FileSaveStore.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {
constexpr int kFormatVersion = 1;
// Long enough for any name a game gives its saves, short enough for every file system.
constexpr std::size_t kMaxNameLength = 64;

// A plain name maps to one file in the saves folder and can never reach outside it.
bool IsPlainName(std::string_view name) {
    // Refusing a leading dot rules out "..", and the characters allowed below include no slash, so
    // "a/b" fails while "slot 1" becomes "slot 1.json".
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

FileSaveStore::FileSaveStore(std::filesystem::path profileFolder, platform::Logger* log, bool flush)
    : folder_(std::move(profileFolder)), log_(log), flush_(flush) {}

std::filesystem::path FileSaveStore::PathOf(std::string_view file) const {
    // DeviceFile takes an empty path to mean memory only: its Write then succeeds without touching
    // the disk.
    if (folder_.empty()) return {};
    return folder_ / "saves" / (std::string(file) + ".json");
}

// Returns null only for a refused name. A missing or unreadable file gives an empty entry, which
// is kept, so the disk is not read again for that name.
FileSaveStore::Open* FileSaveStore::Find(std::string_view file, std::string_view operation) {
    if (!IsPlainName(file)) {
        if (log_) log_->Error(std::string(operation) + ": \"" + std::string(file) + "\" is not a save file name");
        return nullptr;
    }
    if (auto it = files_.find(file); it != files_.end()) return it->second.get();
    auto open = std::make_unique<Open>(Open{DeviceFile(PathOf(file), log_, "save file \"" + std::string(file) + "\"", flush_), {}});
    if (auto text = open->device.Read()) {
        try {
            auto doc = nlohmann::json::parse(*text);
            for (const auto& [key, value] : doc.at("entries").items())
                open->entries[key] = value.get<std::string>();
        } catch (const std::exception& e) {
            // Entries read before the bad one are dropped as well, so a damaged file counts as
            // empty rather than half loaded.
            open->entries.clear();
            open->device.Unreadable(e.what());
        }
    }
    return files_.emplace(std::string(file), std::move(open)).first->second.get();
}

bool FileSaveStore::KeyExists(std::string_view file, std::string_view key) {
    Open* open = Find(file, "key exists");
    return open && open->entries.find(key) != open->entries.end();
}

std::string FileSaveStore::LoadText(std::string_view file, std::string_view key, std::string_view fallback) {
    Open* open = Find(file, "load text");
    if (!open) return std::string(fallback);
    auto it = open->entries.find(key);
    return it == open->entries.end() ? std::string(fallback) : it->second;
}

bool FileSaveStore::SaveText(std::string_view file, std::string_view key, std::string_view text) {
    Open* open = Find(file, "save text");
    if (!open) return false;
    // Working on a copy leaves the entries in memory as they were when encoding or writing fails.
    auto entries = open->entries;
    entries[std::string(key)] = std::string(text);
    std::string encoded;
    try {
        encoded = nlohmann::json{{"format", kFormatVersion}, {"entries", entries}}.dump(1);
    } catch (const nlohmann::json::type_error&) {
        if (log_) log_->Error("save text: the key or text for \"" + std::string(file) + "\" is not valid UTF-8; nothing saved");
        return false;
    }
    if (!open->device.Write(encoded)) return false;
    open->entries = std::move(entries);
    return true;
}

void FileSaveStore::DeleteFile(std::string_view file) {
    Open* open = Find(file, "delete file");
    if (!open) return;
    open->device.Remove();
    // The emptied entry stays in files_, so a later SaveText starts a new file with just its own
    // key.
    open->entries.clear();
}

}  // namespace engine
