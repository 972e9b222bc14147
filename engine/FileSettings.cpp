#include "engine/FileSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Logger.h"

namespace engine {

namespace {
constexpr int kFormatVersion = 1;

// Writes the whole text to `path` and flushes it to the disk before returning.
bool WriteDurably(const std::filesystem::path& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}
}  // namespace

FileSettings::FileSettings(std::filesystem::path file, platform::Logger* log)
    : file_(std::move(file)), log_(log) {
    if (!file_.empty()) Load();
}

void FileSettings::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    try {
        auto doc = nlohmann::json::parse(text.str());
        for (const auto& [key, entry] : doc.at("values").items()) {
            const std::string& type = entry.at("type").get_ref<const std::string&>();
            if (type == "int") values_[key] = entry.at("value").get<int>();
            else if (type == "float") values_[key] = entry.at("value").get<float>();
            else if (type == "string") values_[key] = entry.at("value").get<std::string>();
        }
    } catch (const std::exception& e) {
        values_.clear();
        auto aside = file_;
        aside += ".corrupt";
        std::filesystem::rename(file_, aside, ec);
        if (log_) log_->Error("stored settings in " + file_.string() + " are unreadable (" + e.what() +
                              "); kept as " + aside.string() + ", starting empty");
    }
}

int FileSettings::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

float FileSettings::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string FileSettings::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

void FileSettings::Put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    dirty_ = true;
}

void FileSettings::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void FileSettings::DeleteAll() {
    values_.clear();
    dirty_ = true;
}

void FileSettings::Save() {
    dirty_ = false;
    if (file_.empty()) return;
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                const char* type = std::is_same_v<V, int> ? "int" : std::is_same_v<V, float> ? "float" : "string";
                values[key] = {{"type", type}, {"value", v}};
            },
            value);
    }
    nlohmann::json doc = {{"format", kFormatVersion}, {"values", values}};
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    auto fresh = file_;
    fresh += ".new";
    if (!WriteDurably(fresh, doc.dump(1)) || (std::filesystem::rename(fresh, file_, ec), ec)) {
        dirty_ = true;  // try again at the next save
        if (log_) log_->Error("could not write stored settings to " + file_.string());
    }
}

}  // namespace engine
