/*
 * Reads, replaces and removes one text file so that a failed write leaves the earlier content in
 * place. Write sends the text through WriteDurably to a neighbouring file and renames that over
 * the real one. Unreadable sets a flag, and the next Write then has SetAsideCorrupt move the bad
 * file away first.
 */
#include "engine/DeviceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace engine {

bool WriteDurably(const std::filesystem::path& path, const std::string& text, bool flush) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const char* data = text.data();
    std::size_t left = text.size();
    // write may take only part of the text: of 10 bytes it may accept 6, and then data moves on by
    // 6 and the loop offers the remaining 4. Empty text skips the loop and leaves an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The result is held here because close must run even when fsync failed, or the descriptor
    // would leak.
    bool ok = !flush || ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

DeviceFile::DeviceFile(std::filesystem::path path, platform::Logger* log, std::string what, bool flush)
    : path_(std::move(path)), log_(log), what_(std::move(what)), flush_(flush) {}

std::optional<std::string> DeviceFile::Read() {
    if (path_.empty()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        Unreadable("it cannot be opened");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::filesystem::path> SetAsideCorrupt(const std::filesystem::path& path) {
    constexpr int kMaxCopies = 1000;  // kept beside one file before the next is refused
    std::error_code ec;
    for (int n = 0; n < kMaxCopies; ++n) {
        auto aside = path;
        aside += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        // A name whose check fails counts as taken, because rename would silently replace a file
        // already there.
        if (std::filesystem::exists(aside, ec) || ec) continue;
        std::filesystem::rename(path, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

void DeviceFile::Unreadable(const std::string& why) {
    unreadable_ = true;
    if (log_)
        log_->Error(what_ + " " + path_.string() + " is unreadable (" + why +
                    "); reading it as empty and keeping it until a value is saved");
}

bool DeviceFile::Write(const std::string& text) {
    if (path_.empty()) return true;
    std::error_code ec;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    if (unreadable_) {
        // On failure the flag stays set, so the next Write tries the move again.
        const auto aside = SetAsideCorrupt(path_);
        if (!aside) {
            if (log_) log_->Error("could not set " + path_.string() + " aside before writing " + what_ + " over it");
            return false;
        }
        if (log_) log_->Info("the unreadable " + what_ + " is kept as " + aside->string());
        unreadable_ = false;
    }
    auto fresh = path_;
    fresh += ".new";
    // rename reports through ec, so the comma expression yields ec as the condition; it runs only
    // once the whole text is written.
    if (!WriteDurably(fresh, text, flush_) || (std::filesystem::rename(fresh, path_, ec), ec)) {
        std::filesystem::remove(fresh, ec);
        if (log_) log_->Error("could not write " + what_ + " to " + path_.string());
        return false;
    }
    return true;
}

void DeviceFile::Remove() {
    unreadable_ = false;
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace engine
